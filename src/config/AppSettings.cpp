#include "config/AppSettings.h"

namespace quorvale {

std::string_view dataCodepageName(const AppSettings& settings) {
    return settings.dataCodepage.empty() ? defaultDataCodepage : std::string_view(settings.dataCodepage);
}

namespace {

std::string dataFilePath(const std::string& configured, const std::string& programDirectory,
                         std::string_view defaultName) {
    if (!configured.empty()) {
        return configured;
    }
    std::string path = programDirectory;
    path += '/';
    path += defaultName;
    return path;
}

}  // namespace

std::string townFilePath(const AppSettings& settings, const std::string& programDirectory) {
    return dataFilePath(settings.townFile, programDirectory, "town.txt");
}

std::string streetFilePath(const AppSettings& settings, const std::string& programDirectory) {
    return dataFilePath(settings.streetFile, programDirectory, "street.txt");
}

std::string subscriberFilePath(const AppSettings& settings, const std::string& programDirectory) {
    return dataFilePath(settings.subscriberFile, programDirectory, "subscriber.txt");
}

}  // namespace quorvale
