#pragma once
// The one set-up of a test's data directory: the three data files (towns,
// streets, subscribers) in a temporary folder with a config.xml, as the
// tests of quorvale-find and of the window need it, in one of two layouts:
// the files under names of their own and settings that name them by path,
// or a program directory, where the program looks for them under their
// default names beside config.xml.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/TempFile.h"

namespace quorvale::testing {

struct DataFiles {
    std::string_view towns;
    std::string_view streets;
    std::string_view subscribers;
};

// The <location> element naming the three files by path.
inline std::string locationXml(const std::string& towns, const std::string& streets, const std::string& subscribers) {
    return "<location><town.txt>" + towns + "</town.txt><street.txt>" + streets + "</street.txt><subscriber.txt>" +
           subscribers + "</subscriber.txt></location>";
}

// Settings with `separator` as the file separator and `data` inside <data>.
inline std::string settingsXml(std::string_view separator, std::string_view data) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quorvale><export><file><seperator>" +
           std::string(separator) + "</seperator></file></export><data>" + std::string(data) + "</data></quorvale>\n";
}

// The program directory's layout: town.txt, street.txt and subscriber.txt
// beside `config` as config.xml (none when empty), which need not name them.
struct AsProgramDirectory {
    std::string config;
};

class DataDirectory {
public:
    // towns.dat, streets.dat and subscribers.dat, and settings.xml naming
    // them, with the file separator `separator` and `extraData` inside <data>
    // behind the location.
    explicit DataDirectory(const DataFiles& files, std::string_view separator = "", std::string_view extraData = "",
                           const std::filesystem::path& base = std::filesystem::temp_directory_path())
        : dir(base) {
        townPath = dir.write("towns.dat", files.towns);
        streetPath = dir.write("streets.dat", files.streets);
        subscriberPath = dir.write("subscribers.dat", files.subscribers);
        configPath = dir.write(
            "settings.xml",
            settingsXml(separator, locationXml(townPath, streetPath, subscriberPath) + std::string(extraData)));
    }

    DataDirectory(const DataFiles& files, const AsProgramDirectory& layout) {
        townPath = dir.write("town.txt", files.towns);
        streetPath = dir.write("street.txt", files.streets);
        subscriberPath = dir.write("subscriber.txt", files.subscribers);
        configPath = dir.file("config.xml");
        if (!layout.config.empty()) {
            dir.write("config.xml", layout.config);
        }
    }

    std::string path() const { return dir.path().string(); }

    // `arguments` behind "--config" and the settings.
    std::vector<std::string> withConfig(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"--config", configPath});
        return arguments;
    }

    TempDir dir;
    std::string townPath;
    std::string streetPath;
    std::string subscriberPath;
    std::string configPath;
};

}  // namespace quorvale::testing
