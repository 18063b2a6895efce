// One search through the real main window on the offscreen platform, timed:
// the program starts on a given program directory, the form is filled from
// the arguments, Find is pressed through the command table, and the figures
// are printed as key=value lines.
//
//   gui_search_bench --dir PROGRAM_DIR [--area CODE] [--number DIGITS]
//                    [--town NUMBER] [--street POSITION] [--postal CODE]
//                    [--surname TEXT] [--match ENTRY] [--first-name TEXT]
//                    [--keep] [--threads N]
//
// --area takes a phone number written whole too, split when Find is
// pressed; --match the entry of the surname's match choice ("sounds like").
// --threads: the threads of the search's ranges, 0 for the search's own
// passes examining every block (the program's default otherwise).

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "app/ControlIds.h"
#include "app/Program.h"
#include "results/ResultList.h"

namespace {

// A value of /proc/self/status in kB ("VmHWM", "VmRSS"), or -1.
long statusKilobytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stol(line.substr(key.size() + 1));
        }
    }
    return -1;
}

int usage() {
    std::fputs(
        "usage: gui_search_bench --dir PROGRAM_DIR [--area CODE] [--number DIGITS] [--town NUMBER]\n"
        "                        [--street POSITION] [--postal CODE] [--surname TEXT] [--match ENTRY]\n"
        "                        [--first-name TEXT] [--keep] [--threads N]\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    QString directory;
    QString area, number, postal, surname, match, firstName;
    int town = 0;
    int street = 0;
    bool keep = false;
    quorvale::ProgramOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        if (option == "--keep") {
            keep = true;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            return usage();
        }
        const QString value = arguments[++i];
        if (option == "--dir") {
            directory = value;
        } else if (option == "--area") {
            area = value;
        } else if (option == "--number") {
            number = value;
        } else if (option == "--town") {
            town = value.toInt();
        } else if (option == "--street") {
            street = value.toInt();
        } else if (option == "--postal") {
            postal = value;
        } else if (option == "--surname") {
            surname = value;
        } else if (option == "--match") {
            match = value;
        } else if (option == "--first-name") {
            firstName = value;
        } else if (option == "--threads") {
            options.scanRanges.threads = value.toUInt();
        } else {
            return usage();
        }
    }
    if (directory.isEmpty()) {
        return usage();
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    quorvale::Program program(directory.toStdString(), options);
    program.startUp();
    const double startupSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    quorvale::MainWindow& window = program.window();

    if (town != 0) {
        const int entry = window.townPicker().findData(town);
        if (entry < 0) {
            std::fprintf(stderr, "gui_search_bench: town %d is not in the town picker\n", town);
            return 1;
        }
        window.townPicker().setCurrentIndex(entry);  // as the user picks it: the streets follow
    }
    if (street != 0) {
        if (street >= window.streetPicker().count()) {
            std::fprintf(stderr, "gui_search_bench: no street at position %d\n", street);
            return 1;
        }
        window.streetPicker().setCurrentIndex(street);
    }
    window.areaCodeEdit().setText(area);
    window.numberEdit().setText(number);
    window.postalCodeEdit().setText(postal);
    window.surnameEdit().setText(surname);
    if (!match.isEmpty()) {
        const int entry = window.surnameMatchPicker().findText(match);
        if (entry < 0) {
            std::fprintf(stderr, "gui_search_bench: the surname's match has no entry %s\n", qPrintable(match));
            return 1;
        }
        window.surnameMatchPicker().setCurrentIndex(entry);
    }
    window.firstNameEdit().setText(firstName);
    window.keepResultsBox().setChecked(keep);
    QApplication::processEvents();
    const long baselineKilobytes = statusKilobytes("VmRSS");

    const Clock::time_point findPressed = Clock::now();
    program.dispatchCommand(quorvale::findButtonId);
    const double searchSeconds = std::chrono::duration<double>(Clock::now() - findPressed).count();

    const quorvale::SearchRunStats& stats = program.lastRunStats();
    const int rows = program.resultList().rowCount();
    std::printf("startup_seconds=%.3f\n", startupSeconds);
    std::printf("total_seconds=%.3f\n", searchSeconds);
    std::printf("rows=%d\n", rows);
    std::printf("passes=%d\n", stats.passes);
    std::printf("refreshes=%d\n", stats.refreshes);
    std::printf("longest_gap_ms=%.1f\n", std::chrono::duration<double, std::milli>(stats.longestEventGap).count());
    std::printf("baseline_rss_kb=%ld\n", baselineKilobytes);
    std::printf("peak_rss_kb=%ld\n", statusKilobytes("VmHWM"));
    std::printf("list_bytes=%zu\n", program.resultList().storageBytes());
    std::printf("status=%s\n", qPrintable(window.statusText().text()));
    return 0;
}
