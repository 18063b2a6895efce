/*
 * Chooses one settings file and the folder that goes with it, trying the command line, the user's
 * file and the program directory in turn. The environment is passed in as a value, so the choice
 * itself reads no variables, though it does look at the file system.
 */
#include "config/SettingsLocation.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace quorvale {
namespace {

std::optional<std::string> variable(const char* name) {
    // Copied at once, since a later change of the environment may overwrite what getenv returned.
    const char* value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

bool isAbsolute(const std::optional<std::string>& path) { return path && !path->empty() && path->front() == '/'; }

// The folder part of a file's path; "." for a bare file name.
std::string folderOf(const std::string& file) {
    std::string folder = std::filesystem::path(file).parent_path().string();
    // Without the ".", appending "/town.txt" to the folder would point at the root directory.
    return folder.empty() ? std::string(".") : folder;
}

}  // namespace

SettingsEnvironment SettingsEnvironment::fromProcess() {
    return SettingsEnvironment{variable("XDG_CONFIG_HOME"), variable("HOME")};
}

std::string userSettingsFile(const SettingsEnvironment& environment) {
    std::string base;
    if (isAbsolute(environment.xdgConfigHome)) {
        base = *environment.xdgConfigHome;
    } else if (isAbsolute(environment.home)) {
        base = *environment.home + "/.config";
    } else {
        return {};
    }
    return base + "/quorvale/config.xml";
}

SettingsLocation locateSettings(const std::optional<std::string>& commandLineFile,
                                const std::string& programDirectory, const SettingsEnvironment& environment) {
    // A named file is final: when it cannot be read, the error is recorded and no other place is
    // tried.
    if (commandLineFile) {
        SettingsLocation location{*commandLineFile, folderOf(*commandLineFile), SettingsSource::commandLine, 0};
        if (::access(commandLineFile->c_str(), R_OK) != 0) {
            location.readError = errno;
        }
        return location;
    }
    const std::string userFile = userSettingsFile(environment);
    std::error_code error;
    // Existence is enough, so a user file without read permission still wins over the program
    // directory's. The error_code form does not throw, and a failed check counts as no file.
    if (!userFile.empty() && std::filesystem::exists(userFile, error)) {
        return SettingsLocation{userFile, folderOf(userFile), SettingsSource::user, 0};
    }
    return SettingsLocation{programDirectory + "/config.xml", programDirectory, SettingsSource::programDirectory, 0};
}

}  // namespace quorvale
