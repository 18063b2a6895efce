#pragma once
// The window's command line: --config FILE (also --config=FILE), --help and
// --version. Qt's own options (-platform, -style and the like) are taken out
// by QApplication before the rest is read; --help and --version are answered
// before that, so that they need no display.

#include <optional>
#include <string>
#include <string_view>

namespace quorvale {

struct WindowArguments {
    std::optional<std::string> configFile;
    bool help = false;
    bool version = false;
    // The first thing wrong, empty when nothing is.
    std::string problem;
};

// Reads every argument after the program's name: --help and --version are
// seen even after a wrong one.
WindowArguments parseWindowArguments(int argc, const char* const* argv);

// The first line of --help, and of a wrong command line's message.
inline constexpr std::string_view windowUsageLine = "usage: quorvale [--config FILE]\n";

// What --version prints: "quorvale VERSION" and a line feed.
std::string windowVersionLine();

// The rest of --help.
extern const std::string_view windowHelpText;

enum WindowExitStatus : int { windowExitFailure = 1, windowExitUsage = 2 };

}  // namespace quorvale
