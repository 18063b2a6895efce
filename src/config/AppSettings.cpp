#include "config/AppSettings.h"

namespace quorvale {

std::string_view dataCodepageName(const AppSettings& settings) {
    return settings.dataCodepage.empty() ? defaultDataCodepage : std::string_view(settings.dataCodepage);
}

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

}  // namespace quorvale
