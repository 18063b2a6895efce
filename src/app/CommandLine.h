#pragma once
// The window's command line: --config FILE (also --config=FILE) and --help.
// Qt's own options (-platform, -style and the like) are taken out by
// QApplication before the rest is read; --help is answered before that, so
// that it needs no display.

#include <optional>
#include <string>
#include <string_view>

namespace quorvale {

struct WindowArguments {
    std::optional<std::string> configFile;
    bool help = false;
    // The first thing wrong, empty when nothing is.
    std::string problem;
};

// Reads every argument after the program's name: --help is seen even after
// a wrong one.
WindowArguments parseWindowArguments(int argc, const char* const* argv);

// The first line of --help, and of a wrong command line's message.
inline constexpr std::string_view windowUsageLine = "usage: quorvale [--config FILE]\n";

// The rest of --help.
extern const std::string_view windowHelpText;

enum WindowExitStatus : int { windowExitFailure = 1, windowExitUsage = 2 };

}  // namespace quorvale
