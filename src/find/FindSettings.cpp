#include "find/FindSettings.h"

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "base/ReadableFile.h"
#include "config/ProgramDirectory.h"
#include "config/SettingsLocation.h"
#include "find/ErrorMessages.h"
#include "search/PhoneNumber.h"

namespace quorvale {

namespace {

// 0 when the file can be opened for reading, otherwise the errno that says why
// not. A directory cannot be read as settings.
int unreadableReason(const std::string& path) {
    struct stat status {};
    int error = 0;
    const int descriptor = openForReading(path, status, error);
    if (descriptor < 0) {
        return error;
    }
    ::close(descriptor);
    return S_ISDIR(status.st_mode) ? EISDIR : 0;
}

}  // namespace

bool takeSettings(const FindOptions& options, const char* argv0, AppSettings& settings, std::string& dataDirectory,
                  std::string& settingsFile) {
    const SettingsEnvironment environment = SettingsEnvironment::fromProcess();
    const SettingsLocation location = locateSettings(options.configFile, executableDirectory(argv0), environment);
    dataDirectory = location.dataDirectory;
    settingsFile = location.file;
    // A folder can be opened but holds no settings.
    const int error = location.readError != 0 ? location.readError : unreadableReason(location.file);
    if (error == ENOENT && location.source == SettingsSource::programDirectory) {
        const std::string userFile = userSettingsFile(environment);
        printError("no settings file: " + (userFile.empty() ? "" : userFile + " and ") + location.file +
                   " do not exist and no --config was given; going on with the defaults");
        return true;
    }
    if (error != 0) {
        printError("cannot read the settings file " + location.file + ": " + describeError(error));
        return false;
    }
    // Settings that are there but cannot be decoded would send the search to
    // the default files: a mistake to mend, not an empty configuration.
    const SettingsProblems problems = readSettingsFile(location.file, settings);
    if (!problems.undecodable.empty()) {
        printError(problems.undecodable);
        return false;
    }
    if (!problems.notWellFormed.empty()) {
        printError(problems.notWellFormed);
    }
    return true;
}

bool takeCountryCode(const AppSettings& settings, const std::string& settingsFile, FindOptions& options) {
    const bool needed = options.criterion("phone") || options.queriesFile;
    if (options.parameters.countryCode || settings.countryCode.empty() || !needed) {
        return true;
    }
    if (const std::optional<std::string> fault = countryCodeFault(settings.countryCode)) {
        printError(settingsFile + ": phone/country-code " + *fault + ", not \"" + settings.countryCode + "\"");
        return false;
    }
    options.parameters.countryCode = settings.countryCode;
    return true;
}

}  // namespace quorvale
