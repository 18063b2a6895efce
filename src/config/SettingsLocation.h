#pragma once
// Which config.xml the programs read, decided once for both: the file named
// on the command line; else the user's own, $XDG_CONFIG_HOME/quorvale/config.xml
// (~/.config/quorvale/config.xml when XDG_CONFIG_HOME is not set), when it
// exists; else the one in the program directory. Data files that the settings
// do not name are looked for in the folder of the file chosen.

#include <optional>
#include <string>
#include <string_view>

namespace quorvale {

// The order above as both programs' --help says it.
inline constexpr std::string_view settingsOrderHelp =
    "The settings come from --config FILE, else from\n"
    "$XDG_CONFIG_HOME/quorvale/config.xml (~/.config/quorvale/config.xml)\n"
    "when it exists, else from config.xml in the program's folder; data files\n"
    "that they do not name are looked for in that file's folder.\n";

enum class SettingsSource { commandLine, user, programDirectory };

// What the choice depends on in the environment; fromProcess() reads it.
// An unset variable is nullopt.
struct SettingsEnvironment {
    std::optional<std::string> xdgConfigHome;
    std::optional<std::string> home;

    static SettingsEnvironment fromProcess();
};

struct SettingsLocation {
    std::string file;           // the config.xml to read
    std::string dataDirectory;  // the folder of `file`, for data files the settings do not name
    SettingsSource source = SettingsSource::programDirectory;
    // For a file named on the command line, the errno of the test that it
    // can be read, 0 when it can: named explicitly, a missing file is a
    // mistake, not an empty configuration.
    int readError = 0;
};

// The user's config.xml, whether it exists or not: under XDG_CONFIG_HOME when
// that is an absolute path, else under $HOME/.config when HOME is one; empty
// when neither is (the base directory rules ignore relative paths).
std::string userSettingsFile(const SettingsEnvironment& environment);

SettingsLocation locateSettings(const std::optional<std::string>& commandLineFile,
                                const std::string& programDirectory, const SettingsEnvironment& environment);

}  // namespace quorvale
