/*
 * Supplies the values the rest of the program works with where a settings field was left empty: a
 * default code page name, and default data file paths built from a folder the caller passes in.
 */
#include "config/AppSettings.h"

namespace quorvale {

std::string_view dataCodepageName(const AppSettings& settings) {
    // The view may point into `settings`, so it must not outlive that object or a change of the
    // field.
    return settings.dataCodepage.empty() ? defaultDataCodepage : std::string_view(settings.dataCodepage);
}

namespace {

std::string dataFilePath(const std::string& configured, const std::string& dataDirectory,
                         std::string_view defaultName) {
    // A configured path is taken as written: a relative one is not joined to `dataDirectory`.
    if (!configured.empty()) {
        return configured;
    }
    std::string path = dataDirectory;
    path += '/';
    path += defaultName;
    return path;
}

}  // namespace

std::string townFilePath(const AppSettings& settings, const std::string& dataDirectory) {
    return dataFilePath(settings.townFile, dataDirectory, "town.txt");
}

std::string streetFilePath(const AppSettings& settings, const std::string& dataDirectory) {
    return dataFilePath(settings.streetFile, dataDirectory, "street.txt");
}

std::string subscriberFilePath(const AppSettings& settings, const std::string& dataDirectory) {
    return dataFilePath(settings.subscriberFile, dataDirectory, "subscriber.txt");
}

}  // namespace quorvale
