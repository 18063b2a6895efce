/*
 * Fills the settings from a config.xml and reports why a file could not be used. The overload
 * taking a directory leads to readSettingsFile, which loads the document, runs the look-ups on it
 * and then turns the loader's state into messages. The look-ups write only the fields whose keys
 * are found, so the caller should pass in settings that are still empty.
 */
#include <optional>
#include <string>
#include <string_view>

#include "config/AppSettings.h"
#include "config/XmlConfig.h"

namespace quorvale {

namespace {

// An encoding name as the file gives it, shown safely in a message.
std::string printableName(std::string_view name) {
    std::string shown;
    for (const char c : name.substr(0, 40)) {
        shown += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return shown;
}

}  // namespace

SettingsProblems readSettings(const std::string& programDirectory, AppSettings& settings) {
    return readSettingsFile(programDirectory + "/config.xml", settings);
}

SettingsProblems readSettingsFile(const std::string& configPath, AppSettings& settings) {
    XmlConfig config;
    // Whether the file was there or not, the look-ups follow: a key that is
    // not found leaves its field as it was.
    config.load(configPath);
    readSettings(config, settings);
    SettingsProblems problems;
    // At most one of the two problems is set: an encoding that cannot be decoded stops the load
    // before parsing, where faults are found. A file that is missing or cannot be read sets
    // neither.
    if (!config.undecodedEncoding().empty()) {
        problems.undecodable = "The settings in " + configPath + " are not used: the encoding it declares, \"" +
                               printableName(config.undecodedEncoding()) +
                               "\", is not a single-byte code page known here. Save the file as UTF-8 or declare "
                               "such a code page (ISO-8859-2, windows-1250, ...).";
    }
    if (const std::optional<XmlFault>& fault = config.fault()) {
        problems.notWellFormed = configPath + ":" + std::to_string(fault->line) + ":" +
                                 std::to_string(fault->column) + ": not well-formed XML (" + fault->description +
                                 "); going on with empty settings";
    }
    return problems;
}

// Key paths are compared with element names letter by letter, so a changed spelling here would
// leave the values in existing files unread.
void readSettings(const XmlConfig& config, AppSettings& settings) {
    config.lookup("quorvale/export/file/seperator", settings.fileSeparator, separatorLimit);
    config.lookup("quorvale/export/clipboard/seperator", settings.clipboardSeparator, separatorLimit);
    config.lookup("quorvale/data/location/town.txt", settings.townFile, pathLimit);
    config.lookup("quorvale/data/location/street.txt", settings.streetFile, pathLimit);
    config.lookup("quorvale/data/location/subscriber.txt", settings.subscriberFile, pathLimit);
    // Elements count from 1 and the array from 0: column1 fills columns[0], column6 fills
    // columns[5]. Size and index stay text here; columnDisplayOrder converts the index when it is
    // needed.
    for (int number = 1; number <= resultCellCount; ++number) {
        const std::string column = "quorvale/interface/listview/column" + std::to_string(number);
        ColumnSettings& settingsOfColumn = settings.columns[static_cast<std::size_t>(number - 1)];
        config.lookup(column + "/name", settingsOfColumn.name, columnNameLimit);
        config.lookup(column + "/size", settingsOfColumn.size, columnNumberLimit);
        config.lookup(column + "/index", settingsOfColumn.index, columnNumberLimit);
    }
    config.lookup("quorvale/data/codepage", settings.dataCodepage, codepageLimit);
    config.lookup("quorvale/phone/country-code", settings.countryCode, countryCodeLimit);
}

}  // namespace quorvale
