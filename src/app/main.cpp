// Quorvale: looks up entries in a telephone directory.

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include <QApplication>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "config/ProgramDirectory.h"
#include "config/SettingsLocation.h"

namespace {

void printText(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

int main(int argc, char* argv[]) {
    // Answered before the window system is opened: --help needs no display.
    if (quorvale::parseWindowArguments(argc, argv).help) {
        printText(stdout, quorvale::windowUsageLine);
        printText(stdout, quorvale::windowHelpText);
        printText(stdout, quorvale::settingsOrderHelp);
        return std::fflush(stdout) == 0 ? 0 : quorvale::windowExitFailure;
    }
    QApplication application(argc, argv);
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
        std::fprintf(stderr, "quorvale: cannot read %s: %s\n", settings.file.c_str(), std::strerror(settings.readError));
        return quorvale::windowExitFailure;
    }
    // The program ends when Exit or the close box says so, not when a window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    quorvale::Program program(programDirectory, std::move(settings));
    program.startUp();
    return program.run();
}
