// Quorvale: looks up entries in a telephone directory.

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <QApplication>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/WindowSystem.h"
#include "config/ProgramDirectory.h"
#include "config/SettingsLocation.h"

namespace {

void printText(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

}  // namespace

int main(int argc, char* argv[]) {
    // Answered before the window system is opened: --help and --version need no display.
    const quorvale::WindowArguments early = quorvale::parseWindowArguments(argc, argv);
    if (early.help || early.version) {
        if (early.help) {
            printText(stdout, quorvale::windowUsageLine);
            printText(stdout, quorvale::windowHelpText);
            printText(stdout, quorvale::settingsOrderHelp);
        } else {
            printText(stdout, quorvale::windowVersionLine());
        }
        return std::fflush(stdout) == 0 ? 0 : quorvale::windowExitFailure;
    }
    if (const auto missing = quorvale::missingDisplay(quorvale::WindowSystemEnvironment::fromProcess(argc, argv))) {
        std::fprintf(stderr, "%s\n", missing->c_str());
        return quorvale::windowExitFailure;
    }
    // Only while the window system is opened.
    std::optional<quorvale::PlatformFailureGuard> platformGuard;
    platformGuard.emplace();
    QApplication application(argc, argv);
    platformGuard.reset();
    // What Qt has not taken is ours.
    const quorvale::WindowArguments arguments = quorvale::parseWindowArguments(argc, argv);
    if (!arguments.problem.empty()) {
        std::fprintf(stderr, "quorvale: %s\n", arguments.problem.c_str());
        printText(stderr, quorvale::windowUsageLine);
        return quorvale::windowExitUsage;
    }
    const std::string programDirectory = quorvale::executableDirectory(argv[0]);
    quorvale::SettingsLocation settings = quorvale::locateSettings(arguments.configFile, programDirectory,
                                                                   quorvale::SettingsEnvironment::fromProcess());
    if (settings.readError != 0) {
        std::fprintf(stderr, "quorvale: cannot read %s: %s\n", settings.file.c_str(),
                     std::strerror(settings.readError));
        return quorvale::windowExitFailure;
    }
    // The program ends when Exit or the close box says so, not when a window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    quorvale::Program program(programDirectory, std::move(settings));
    program.startUp();
    return program.run();
}
