// The two exports through the real main window on the offscreen platform,
// timed: the program starts on a given program directory, one search per
// area code fills the result list (Keep results ticked), then 5000 rows are
// copied to the clipboard, once as one block and once scattered, and every
// row is saved through the Save search command, the file dialog answered
// with OUT. Last, the saved bytes are written once more in one piece, as the
// floor under any export. The figures are printed as key=value lines.
//
//   export_bench --dir PROGRAM_DIR --out FILE --area CODE [--area CODE ...]

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

#include "app/ControlIds.h"
#include "app/Program.h"
#include "results/Exports.h"
#include "results/ResultList.h"
#include "ui/UserDialogs.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The save dialog answered with one path; a message box is printed.
class AnsweredDialogs : public quorvale::UserDialogs {
public:
    explicit AnsweredDialogs(QString path) : path_(std::move(path)) {}
    void showMessage(QWidget*, const QString& caption, const QString& text) override {
        std::fprintf(stderr, "export_bench: message \"%s\": %s\n", qPrintable(caption), qPrintable(text));
        ++messages;
    }
    quorvale::SaveFileChoice chooseSaveFile(const QString&, const QStringList& nameFilters) override {
        return {path_, nameFilters.value(0)};
    }
    void showPrintPreview(QWidget*, const QString&, const std::function<bool(QPrinter&)>&) override {
        std::fputs("export_bench: a print preview was asked for\n", stderr);
        ++messages;
    }

    int messages = 0;

private:
    QString path_;
};

int usage() {
    std::fputs("usage: export_bench --dir PROGRAM_DIR --out FILE --area CODE [--area CODE ...]\n", stderr);
    return 2;
}

// Copies the selection to the clipboard; the seconds it took, and the
// clipboard text's length in UTF-8 bytes.
double timeCopy(quorvale::Program& program, const QItemSelection& selection, qsizetype& bytes) {
    QItemSelectionModel& model = *program.window().resultView().selectionModel();
    model.select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::clipboard()->clear();
    const Clock::time_point start = Clock::now();
    program.dispatchCommand(quorvale::copySelectionCommand);
    const double seconds = secondsSince(start);
    bytes = QApplication::clipboard()->text().toUtf8().size();
    model.clearSelection();
    return seconds;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    QString directory;
    QString out;
    QStringList areas;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& option = arguments[i];
        const QString& value = arguments[i + 1];
        if (option == "--dir") {
            directory = value;
        } else if (option == "--out") {
            out = value;
        } else if (option == "--area") {
            areas.append(value);
        } else {
            return usage();
        }
    }
    if (arguments.size() % 2 == 0 || directory.isEmpty() || out.isEmpty() || areas.isEmpty()) {
        return usage();
    }

    AnsweredDialogs dialogs(out);
    quorvale::Program program(directory.toStdString(), quorvale::ProgramOptions{.dialogs = &dialogs});
    program.startUp();
    quorvale::MainWindow& window = program.window();
    window.keepResultsBox().setChecked(true);
    const Clock::time_point searchStart = Clock::now();
    for (const QString& area : areas) {
        window.areaCodeEdit().setText(area);
        program.dispatchCommand(quorvale::findButtonId);
    }
    const double searchSeconds = secondsSince(searchStart);
    quorvale::ResultList& list = program.resultList();
    const int rows = list.rowCount();
    if (rows < 10000) {
        std::fprintf(stderr, "export_bench: %d rows found; 10000 or more are needed\n", rows);
        return 1;
    }

    // 5000 rows as one block, and 5000 rows each on its own (every second row).
    constexpr int copyRows = quorvale::clipboardRowLimit;
    qsizetype blockBytes = 0;
    const double copySeconds =
        timeCopy(program, QItemSelection(list.index(0, 0), list.index(copyRows - 1, 0)), blockBytes);
    QItemSelection scattered;
    for (int row = 0; row < 2 * copyRows; row += 2) {
        scattered.select(list.index(row, 0), list.index(row, 0));
    }
    qsizetype scatteredBytes = 0;
    const double scatteredSeconds = timeCopy(program, scattered, scatteredBytes);

    // A new file, as the floor's: emptying an old one of the same size costs time of its own.
    std::error_code error;
    std::filesystem::remove(out.toStdString(), error);
    const Clock::time_point saveStart = Clock::now();
    program.dispatchCommand(quorvale::saveSearchCommand);
    const double saveSeconds = secondsSince(saveStart);
    const std::uintmax_t bytes = std::filesystem::file_size(out.toStdString(), error);
    if (error || dialogs.messages != 0) {
        std::fprintf(stderr, "export_bench: the search was not saved to %s\n", qPrintable(out));
        return 1;
    }

    // The floor: the same bytes written in one piece.
    std::string saved;
    {
        std::ifstream in(out.toStdString(), std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string floorPath = out.toStdString() + ".floor";
    const Clock::time_point writeStart = Clock::now();
    bool floorWritten = false;
    if (const int descriptor = ::open(floorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        descriptor >= 0) {
        std::size_t written = 0;
        ssize_t result = 1;
        while (written < saved.size() && result > 0) {
            result = ::write(descriptor, saved.data() + written, saved.size() - written);
            written += result > 0 ? static_cast<std::size_t>(result) : 0;
        }
        floorWritten = ::close(descriptor) == 0 && written == saved.size();
    }
    const double writeSeconds = secondsSince(writeStart);
    std::filesystem::remove(floorPath, error);
    if (!floorWritten) {
        std::fprintf(stderr, "export_bench: cannot write %s\n", floorPath.c_str());
        return 1;
    }

    std::printf("rows=%d\n", rows);
    std::printf("search_seconds=%.3f\n", searchSeconds);
    std::printf("save_seconds=%.3f\n", saveSeconds);
    std::printf("bytes=%ju\n", bytes);
    std::printf("write_bytes_seconds=%.3f\n", writeSeconds);
    std::printf("copy_rows=%d\n", copyRows);
    std::printf("copy_bytes=%lld\n", static_cast<long long>(blockBytes));
    std::printf("copy_seconds=%.4f\n", copySeconds);
    std::printf("copy_scattered_bytes=%lld\n", static_cast<long long>(scatteredBytes));
    std::printf("copy_scattered_seconds=%.4f\n", scatteredSeconds);
    return 0;
}
