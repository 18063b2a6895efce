/*
 * Supplies the values the program works with where the settings leave a gap: the default code
 * page, a usable column order and the paths of the data files. Each function only reads the
 * settings and works out its answer anew at every call.
 */
#include "config/AppSettings.h"

#include "base/DecimalText.h"

namespace quorvale {

// The view may point into `settings`, so it must not outlive that object or a change to its
// dataCodepage.
std::string_view dataCodepageName(const AppSettings& settings) {
    return settings.dataCodepage.empty() ? defaultDataCodepage : std::string_view(settings.dataCodepage);
}

std::array<ResultCell, resultCellCount> columnDisplayOrder(const AppSettings& settings) {
    std::array<ResultCell, resultCellCount> order{};
    std::array<bool, resultCellCount> seen{};
    for (std::size_t place = 0; place < order.size(); ++place) {
        const int cell = readDecimalInt(settings.columns[place].index);
        // Distinct values within range fill every place exactly once, so no further check is
        // needed. Empty indexes read as 0, so the second one counts as a repeat and the whole
        // order, including places already filled, goes back to cell order.
        if (cell < 0 || cell >= resultCellCount || seen[static_cast<std::size_t>(cell)]) {
            for (std::size_t inOrder = 0; inOrder < order.size(); ++inOrder) {
                order[inOrder] = static_cast<ResultCell>(inOrder);
            }
            return order;
        }
        seen[static_cast<std::size_t>(cell)] = true;
        order[place] = static_cast<ResultCell>(cell);
    }
    return order;
}

namespace {

std::string dataFilePath(const std::string& configured, const std::string& dataDirectory,
                         std::string_view defaultName) {
    // A configured path is taken verbatim; a relative one is not joined to dataDirectory.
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
