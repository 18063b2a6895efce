#include <string>

#include "config/AppSettings.h"
#include "config/XmlConfig.h"

namespace quorvale {

void readSettings(const std::string& programDirectory, AppSettings& settings) {
    readSettingsFile(programDirectory + "/config.xml", settings);
}

void readSettingsFile(const std::string& configPath, AppSettings& settings) {
    XmlConfig config;
    // Whether the file was there or not, the look-ups follow: a key that is
    // not found leaves its field as it was.
    config.load(configPath);
    readSettings(config, settings);
}

void readSettings(const XmlConfig& config, AppSettings& settings) {
    config.lookup("quorvale/export/file/seperator", settings.fileSeparator, separatorLimit);
    config.lookup("quorvale/export/clipboard/seperator", settings.clipboardSeparator, separatorLimit);
    config.lookup("quorvale/data/location/town.txt", settings.townFile, pathLimit);
    config.lookup("quorvale/data/location/street.txt", settings.streetFile, pathLimit);
    config.lookup("quorvale/data/location/subscriber.txt", settings.subscriberFile, pathLimit);
    for (int number = 1; number <= resultCellCount; ++number) {
        const std::string column = "quorvale/interface/listview/column" + std::to_string(number);
        ColumnSettings& settingsOfColumn = settings.columns[static_cast<std::size_t>(number - 1)];
        config.lookup(column + "/name", settingsOfColumn.name, columnNameLimit);
        config.lookup(column + "/size", settingsOfColumn.size, columnNumberLimit);
        config.lookup(column + "/index", settingsOfColumn.index, columnNumberLimit);
    }
    config.lookup("quorvale/data/codepage", settings.dataCodepage, codepageLimit);
}

}  // namespace quorvale
