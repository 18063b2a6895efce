/*
 * Reads the argument list in one left-to-right pass into a WindowArguments, printing nothing and
 * ending nothing itself: help, version and the first problem are left for the caller to act on.
 */
#include "app/CommandLine.h"

#ifndef QUORVALE_VERSION
#error "QUORVALE_VERSION must be defined by the build"
#endif

namespace quorvale {

const std::string_view windowHelpText =
    "\n"
    "Opens the window for looking up subscribers in the telephone directory.\n"
    "\n"
    "  --config FILE  settings from FILE instead of the user's or the program's\n"
    "                 config.xml\n"
    "  --help         print this text\n"
    "  --version      print the version\n"
    "\n"
    "Qt's own options, such as -platform and -style, are taken as well.\n"
    "Exit status: 0 when the window was closed, 1 when the file named by\n"
    "--config cannot be read or there is no display to open the window on,\n"
    "2 for a wrong command line.\n";

std::string windowVersionLine() { return "quorvale " QUORVALE_VERSION "\n"; }

WindowArguments parseWindowArguments(int argc, const char* const* argv) {
    WindowArguments arguments;
    // A later problem never replaces the first: for "-x y" the text stays "unknown option -x".
    const auto wrong = [&](std::string problem) {
        if (arguments.problem.empty()) {
            arguments.problem = std::move(problem);
        }
    };
    constexpr std::string_view configEquals = "--config=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            arguments.help = true;
        } else if (argument == "--version") {
            arguments.version = true;
        } else if (argument == "--config") {
            if (i + 1 >= argc) {
                wrong("--config needs a value");
            } else {
                // Takes the next argument whatever it looks like, so "--config --help" names a
                // file "--help" and asks for no help. Of several --config the last wins.
                arguments.configFile = argv[++i];
            }
        } else if (argument.starts_with(configEquals)) {
            // "--config=" with nothing after it sets an empty name, which is not the same as
            // leaving configFile unset.
            arguments.configFile = std::string(argument.substr(configEquals.size()));
        } else if (argument.starts_with("-")) {
            wrong("unknown option " + std::string(argument));
        } else {
            wrong("unexpected argument " + std::string(argument));
        }
    }
    return arguments;
}

}  // namespace quorvale
