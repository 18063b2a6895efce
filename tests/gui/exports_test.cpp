// The clipboard export and the file export: the exact text and bytes they
// produce, the 5000-row limit of the clipboard, the progress positions, the
// save dialog, write failures, and both exports given while a search runs.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QtTest>

#include "app/ControlIds.h"
#include "GuiFixture.h"
#include "results/Exports.h"
#include "results/ProgressWindow.h"
#include "results/ResultList.h"
#include "results/ResultListView.h"

using namespace quorvale;
using namespace quorvale::testing;

namespace {

// Compared whole with the text of the message shown, so it has to match the program's wording
// letter for letter.
const QString limitWarning =
    QStringLiteral("Can't copy more then 5000 items to clipboard, use 'Save Search' to export more items");

// config.xml with the given separators (UTF-8) and display order.
std::string exportConfig(const std::string& fileSeparator, const std::string& clipboardSeparator,
                         const std::vector<std::string>& indexes = {"0", "1", "2", "3", "4", "5"}) {
    std::string xml = configXml(indexes);
    // A lambda returning void, because QVERIFY leaves its function with a plain return, which
    // would not compile in a function that returns a string. A failed check ends only this lambda:
    // the test is marked failed, but exportConfig goes on with the text unreplaced.
    const auto replace = [&xml](const std::string& from, const std::string& to) {
        const std::size_t at = xml.find(from);
        QVERIFY(at != std::string::npos);
        xml.replace(at, from.size(), to);
    };
    // The search text includes the enclosing element, because both separators use the same inner
    // tag and a shorter text could hit the wrong one.
    replace("<file><seperator>;</seperator></file>", "<file><seperator>" + fileSeparator + "</seperator></file>");
    replace("<clipboard><seperator>|</seperator></clipboard>",
            "<clipboard><seperator>" + clipboardSeparator + "</seperator></clipboard>");
    return xml;
}

using Cells = std::array<std::string, resultCellCount>;
// Inclusive row spans.
using Spans = QList<QPair<int, int>>;

// Four rows in windows-1252: empty cells, and letters outside ASCII.
const std::vector<Cells> smallRows = {
    {"010-1", "Anna Smith", "Zeta", "Station Road", "1", "1000AB"},
    {"010-2", "", "Zeta", "", "", "1001AB"},
    {"010-3", "Ren\xe9 M\xfcller", "Z\xfcrich",
     "Stra\xdf"
     "e",
     "3a", "1002AB"},
    {"010-4", "Bob", "", "", "4", ""},
};

// The row number goes into the first two cells, so no two rows are alike and a skipped or
// misplaced row shows up in a comparison. Row 51 becomes "020-51", "Anna Smith 51", "Town",
// "Street", "1", "1000AB", since 51 % 50 is 1.
Cells bulkRow(int row) {
    const std::string number = std::to_string(row);
    return {"020-" + number, "Anna Smith " + number, "Town", "Street", std::to_string(row % 50), "1000AB"};
}

// Puts the separator before each cell except the first. Empty cells keep theirs, so a line has
// five separators for its six cells whatever they hold, and none before the line end.
std::string joined(const Cells& cells, const std::string& separator, const std::string& lineEnd) {
    std::string line;
    for (std::size_t cell = 0; cell < cells.size(); ++cell) {
        line += (cell > 0 ? separator : std::string()) + cells[cell];
    }
    return line + lineEnd;
}

// Binary mode keeps "\r\n" and single windows-1252 bytes as they are on disk. A path that cannot
// be opened gives an empty string as well, so whether a file exists has to be checked separately.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Records what an export asks of the progress window, and shows it too.
class RecordingProgress : public ProgressWindow {
public:
    using ProgressWindow::ProgressWindow;
    void openProgress(const QString& caption) override {
        // Recorded before the base class acts, with the caption in the same entry, so one list
        // comparison covers the captions, the order of the calls and their number.
        events.append(QStringLiteral("open ") + caption);
        ProgressWindow::openProgress(caption);
    }
    void setProgress(int position) override {
        positions.append(position);
        ProgressWindow::setProgress(position);
    }
    void closeProgress() override {
        events.append(QStringLiteral("close"));
        ProgressWindow::closeProgress();
    }

    // Opening and closing are kept apart from the positions, so a test can compare the events of
    // an export without listing a position for each row.
    QStringList events;
    QList<int> positions;
};

// The soft limit on the size of files this process writes, for one scope.
class FileSizeLimit {
public:
    // Lowers only the soft limit. An unprivileged process may raise that again up to the hard
    // limit, which is what lets the destructor undo it. The old values are read first, as the
    // destructor needs them.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // EFBIG instead of the signal
        // Starts from the saved values so that the hard limit is passed back unchanged.
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back before the signal handler does. In the other order there would be a
    // moment with the low limit in force and SIGXFSZ no longer ignored, when a write past it could
    // end the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // A copy would restore the limit when it was destroyed, while the first object still relied on
    // it.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

// Dialogs are top-level widgets even when they have a parent, so the search covers the
// application's windows and not the main window's children. A dialog that is hidden but not yet
// deleted is passed over; with none visible the result is null.
QFileDialog* openFileDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// As the user types a name into the dialog's file name field.
void typeFileName(QFileDialog& dialog, const QString& name) {
    // This is the object name inside Qt's own widget dialog. A native platform dialog has no such
    // child, and the check below would fail.
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit != nullptr);
    // Without this the typed keys would be added to whatever name the field already holds.
    edit->clear();
    QTest::keyClicks(edit, name);
}

// Counts on to the end where openFileDialog stops at the first match, so a second dialog opened by
// mistake is noticed.
int visibleFileDialogs() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        count += qobject_cast<QFileDialog*>(widget) != nullptr && widget->isVisible() ? 1 : 0;
    }
    return count;
}

}  // namespace

// The tests come in two kinds. Those that begin with start() use dialogs_ for prepared answers and
// mostly call the export functions directly through context(), so that progress_ records the
// calls. The others set up the directory and the program themselves, to run a real search, the
// standard save dialog or both. The fixture's program, directory and dialogs are shared by the
// helpers at the end of the class.
class ExportsTest : public QObject, private ProgramFixture {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and after each data row, also when a check has
    // failed. The recording window was built on the program's main window, so it has to go before
    // the program ends.
    void cleanup() {
        progress_.reset();
        endProgram();
    }

    // In each row, "selected" holds list row numbers and "expected" the whole clipboard text.
    // Every line ends in "\n", the last one too, while the file export below ends its lines in
    // "\r\n".
    void clipboardHoldsTheSelectedRowsExactly_data() {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one character, rows apart")
            << "|" << QList<int>{0, 2}
            << QStringLiteral(
                   "010-1|Anna Smith|Zeta|Station Road|1|1000AB\n"
                   "010-3|Ren\u00e9 M\u00fcller|Z\u00fcrich|Stra\u00dfe|3a|1002AB\n");
        // With an empty separator, empty cells leave no trace: row 1 has only its first, third and
        // last cells filled and becomes "010-2Zeta1001AB".
        QTest::newRow("none, empty cells")
            << "" << QList<int>{1, 3} << QStringLiteral("010-2Zeta1001AB\n010-4Bob4\n");
        // The arrow has no byte in windows-1252: the separator is not the data's.
        QTest::newRow("three characters") << "-\u2192-" << QList<int>{1, 3}
                                          << QStringLiteral(
                                                 "010-2-\u2192--\u2192-Zeta-\u2192--\u2192--\u2192-1001AB\n"
                                                 "010-4-\u2192-Bob-\u2192--\u2192--\u2192-4-\u2192-\n");
        // An empty selection still counts as a copy: the text placed on the clipboard beforehand
        // gives way to an empty one, and the progress window is opened and closed as usual.
        QTest::newRow("nothing selected") << "|" << QList<int>{} << QString();
    }
    void clipboardHoldsTheSelectedRowsExactly() {
        QFETCH(QString, separator);
        QFETCH(QList<int>, selected);
        QFETCH(QString, expected);
        // toStdString gives UTF-8, the encoding in which the configuration text carries its
        // separators.
        start(exportConfig(";", separator.toStdString()));
        appendRows(smallRows);
        // Each call adds to the selection, so rows 0 and 2 end up selected together with row 1
        // left out between them.
        for (const int row : selected) {
            selectRows(row, row);
        }
        // A known text, so that an export that never touched the clipboard cannot pass, not even
        // in the case that expects an empty result.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        copySelectionToClipboard(context());

        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
        QVERIFY(dialogs_.messages.empty());
        QCOMPARE(progress_->events, QStringList({"open Saving selection to clipboard...", "close"}));
    }

    void secondCopyReplacesTheFirst() {
        start(exportConfig(";", "|"));
        appendRows(smallRows);
        selectRows(0, 0);
        copySelectionToClipboard(context());
        // ClearAndSelect drops row 0 from the selection. The text expected below is then row 3
        // alone, which shows that neither the old selection nor the old clipboard text is carried
        // over.
        selectRows(3, 3, QItemSelectionModel::ClearAndSelect);
        copySelectionToClipboard(context());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("010-4|Bob|||4|\n"));
    }

    // Whether the limit applies depends on how many rows are selected, but what is then copied
    // depends on row numbers: the selected rows among the first 5000 of the list, not the first
    // 5000 selected rows.
    void clipboardLimit_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<Spans>("spans");  // selected
        QTest::addColumn<bool>("warned");
        QTest::addColumn<Spans>("copied");
        // Both ends count, so 1000 to 5999 is 5000 rows. That is still allowed, and rows past
        // number 4999 are copied too.
        QTest::newRow("exactly 5000") << 6000 << Spans{{1000, 5999}} << false << Spans{{1000, 5999}};
        // One row more, 999 to 5999, makes 5001. Now only rows up to 4999 are copied, which is
        // 4001 rows and not 5000.
        QTest::newRow("5001") << 6000 << Spans{{999, 5999}} << true << Spans{{999, 4999}};
        QTest::newRow("6000, all") << 6000 << Spans{{0, 5999}} << true << Spans{{0, 4999}};
        Spans evenRows;
        Spans evenRowsBelow5000;
        // Rows 0, 2, 4 up to 9998 are 5000 rows, exactly at the limit, so all of them are copied
        // although half lie beyond row 4999.
        for (int row = 0; row < 10000; row += 2) {
            evenRows.append({row, row});
            if (row < 5000) {
                evenRowsBelow5000.append({row, row});
            }
        }
        QTest::newRow("10000, every second") << 10000 << evenRows << false << evenRows;
        // Adding row 9999 brings the count to 5001. The copy shrinks to the even rows below 5000,
        // which is 2500 rows.
        Spans scattered = evenRows;
        scattered.append({9999, 9999});
        QTest::newRow("10000, 5001 scattered") << 10000 << scattered << true << evenRowsBelow5000;
    }
    void clipboardLimit() {
        QFETCH(int, rows);
        QFETCH(Spans, spans);
        QFETCH(bool, warned);
        QFETCH(Spans, copied);
        start(exportConfig(";", "\t"));
        appendBulkRows(rows);
        // The spans are gathered first and applied in one call, so the view's selection changes
        // once and not up to 5001 times.
        QItemSelection selection;
        for (const auto& [top, bottom] : spans) {
            selection.select(list().index(top, 0), list().index(bottom, resultCellCount - 1));
        }
        view().selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);

        copySelectionToClipboard(context());

        std::string expected;
        // The spans run in ascending order without overlap, so the expected text is in list order
        // with each row once.
        for (const auto& [top, bottom] : copied) {
            for (int row = top; row <= bottom; ++row) {
                expected += joined(bulkRow(row), "\t", "\n");
            }
        }
        // Guards the test itself against an expected text that came out nearly empty. The smallest
        // case, 2500 lines of about 46 bytes, gives some 115000 bytes.
        QVERIFY(expected.size() > 100000);
        QCOMPARE(QGuiApplication::clipboard()->text().toStdString(), expected);
        // The warning comes on top of the copy and does not replace it: the text compared above
        // holds the rows within the limit in both cases.
        if (warned) {
            QCOMPARE(dialogs_.messages.size(), std::size_t(1));
            QCOMPARE(dialogs_.messages[0].caption, QStringLiteral("Warning"));
            QCOMPARE(dialogs_.messages[0].text, limitWarning);
            QCOMPARE(dialogs_.messages[0].owner, &program_->window());
        } else {
            QVERIFY(dialogs_.messages.empty());
        }
    }

    void progressPositions() {
        start(exportConfig(";", "|"));
        appendBulkRows(100);
        // Rows 29 and 57 are chosen for floating point: 29 ÷ 100 × 100 comes out just below 29 and
        // is cut to 28, and 57 likewise gives 56. Whole-number arithmetic would give 29 and 57, so
        // a change of formula is caught here. Rows 1 and 99 come out exact.
        for (const int row : {1, 29, 57, 99}) {
            selectRows(row, row);
        }
        copySelectionToClipboard(context());
        // Only selected rows set a position: i ÷ 100 × 100, truncated.
        QCOMPARE(progress_->positions, QList<int>({1, 28, 56, 99}));

        // Only the positions are cleared. The events are kept, so the comparison further down sees
        // both exports one after the other.
        progress_->positions.clear();
        // bulkRow numbers start at 0 again in each call, and the share is taken of the rows in the
        // list, so the 100 old rows have to go first.
        list().clearRows();
        appendBulkRows(3);
        dialogs_.saveAnswer = QString::fromStdString(directory_->dir.file("three.txt"));
        // With three rows the shares are 0, 33.3 and 66.7, cut to 0, 33 and 66. The position does
        // not reach 100, because the row number is used and not the count of rows done.
        saveSearchToFile(context());
        // Every row, selected or not.
        QCOMPARE(progress_->positions, QList<int>({0, 33, 66}));
        QCOMPARE(progress_->events, QStringList({"open Saving selection to clipboard...", "close",
                                                 "open Saving search to disk...", "close"}));

        // Over the limit the share is of the first 5000 rows.
        progress_->positions.clear();
        list().clearRows();
        appendBulkRows(5002);
        view().selectAll();
        copySelectionToClipboard(context());
        QCOMPARE(progress_->positions.size(), 5000);
        // This is the value that tells the two divisors apart: 2500 ÷ 5000 × 100 is 50, while
        // dividing by all 5002 rows would give 49.98, cut to 49. The last position would be 99
        // either way.
        QCOMPARE(progress_->positions[2500], 50);
        QCOMPARE(progress_->positions.last(), 99);
    }

    // The expected values are bytes, not text, because the file is written in the code page of the
    // data. The clipboard cases above expect Unicode text from the same rows.
    void fileHoldsEveryRowExactly_data() {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QByteArray>("expected");
        // The separator takes two bytes in the configuration's UTF-8 but one, A7, in the file. The
        // literals are split wherever a hex digit follows an escape: "\xa7" directly before
        // "1000AB" or "Anna" would otherwise be read as one longer escape.
        QTest::newRow("one character, converted to the data code page")
            << "\u00a7"
            << QByteArray(
                   "010-1\xa7"
                   "Anna Smith\xa7Zeta\xa7Station Road\xa7"
                   "1\xa7"
                   "1000AB\r\n"
                   "010-2\xa7\xa7Zeta\xa7\xa7\xa7"
                   "1001AB\r\n"
                   "010-3\xa7Ren\xe9 M\xfcller\xa7Z\xfcrich\xa7Stra\xdf"
                   "e\xa7"
                   "3a\xa7"
                   "1002AB\r\n"
                   "010-4\xa7"
                   "Bob\xa7\xa7\xa7"
                   "4\xa7\r\n");
        // Only the line end separates anything here; row 3 shrinks to "010-4Bob4" because its
        // empty cells add nothing.
        QTest::newRow("none") << ""
                              << QByteArray(
                                     "010-1Anna SmithZetaStation Road11000AB\r\n"
                                     "010-2Zeta1001AB\r\n"
                                     "010-3Ren\xe9 M\xfcllerZ\xfcrichStra\xdf"
                                     "e3a1002AB\r\n"
                                     "010-4Bob4\r\n");
        // A separator of several characters is converted as a whole: four bytes in UTF-8 become
        // three in the file. Two neighbouring empty cells show as separators back to back.
        QTest::newRow("three characters")
            << "*\u00e9*"
            << QByteArray(
                   "010-1*\xe9*Anna Smith*\xe9*Zeta*\xe9*Station Road*\xe9*1*\xe9*1000AB\r\n"
                   "010-2*\xe9**\xe9*Zeta*\xe9**\xe9**\xe9*1001AB\r\n"
                   "010-3*\xe9*Ren\xe9 M\xfcller*\xe9*Z\xfcrich*\xe9*Stra\xdf"
                   "e*\xe9*3a*\xe9*1002AB\r\n"
                   "010-4*\xe9*Bob*\xe9**\xe9**\xe9*4*\xe9*\r\n");
    }
    void fileHoldsEveryRowExactly() {
        QFETCH(QString, separator);
        QFETCH(QByteArray, expected);
        start(exportConfig(separator.toStdString(), "|"));
        appendRows(smallRows);
        // One row is selected on purpose. All four are expected in the file, so the selection must
        // not matter here.
        selectRows(1, 1);
        // An existing, longer file, named without an extension: replaced, no extension added.
        const std::string path = directory_->dir.write("export", std::string(1000, 'x'));
        dialogs_.saveAnswer = QString::fromStdString(path);

        saveSearchToFile(context());

        QCOMPARE(dialogs_.saveDialogsShown, 1);
        QCOMPARE(QByteArray::fromStdString(readFile(path)), expected);
        // The name was given without an extension, and the selected file type must not lead to a
        // second file beside it.
        QVERIFY(!std::filesystem::exists(path + ".txt"));
        QVERIFY(dialogs_.messages.empty());
        QCOMPARE(progress_->events, QStringList({"open Saving search to disk...", "close"}));
    }

    void emptyListGivesAnEmptyFile() {
        start(exportConfig(";", "|"));
        // The file starts out with content, so an export that skipped writing because there are no
        // rows would leave "old" behind and fail.
        const std::string path = directory_->dir.write("empty.txt", "old");
        dialogs_.saveAnswer = QString::fromStdString(path);
        saveSearchToFile(context());
        QCOMPARE(readFile(path), std::string());
        // Without rows there is no position to set, yet the progress window is still opened and
        // closed once.
        QCOMPARE(progress_->events, QStringList({"open Saving search to disk...", "close"}));
        QVERIFY(progress_->positions.isEmpty());
    }

    void cellsKeepTheirOrderWhateverTheDisplayOrder() {
        start(exportConfig(";", "|", {"5", "0", "1", "2", "3", "4"}));
        // Checks first that the configured order has reached the view, with column 5 in front and
        // column 0 second. If it had not, the exports below would give the expected order without
        // proving anything.
        QCOMPARE(view().horizontalHeader()->visualIndex(5), 0);
        QCOMPARE(view().horizontalHeader()->visualIndex(0), 1);
        appendRows(smallRows);
        selectRows(0, 0);
        copySelectionToClipboard(context());
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("010-1|Anna Smith|Zeta|Station Road|1|1000AB\n"));
        const std::string path = directory_->dir.file("ordered.txt");
        dialogs_.saveAnswer = QString::fromStdString(path);
        saveSearchToFile(context());
        const std::string saved = readFile(path);
        // Cuts out the first line including its "\n", so the "\r" before it is compared as well.
        // The file holds all four rows, but one is enough to show the order.
        QCOMPARE(saved.substr(0, saved.find('\n') + 1),
                 std::string("010-1;Anna Smith;Zeta;Station Road;1;1000AB\r\n"));
    }

    void cancelledDialogTouchesNothing() {
        start(exportConfig(";", "|"));
        appendRows(smallRows);
        // An empty answer stands for a cancelled dialog.
        dialogs_.saveAnswer.clear();
        saveSearchToFile(context());
        QCOMPARE(dialogs_.saveDialogsShown, 1);
        // The progress window is opened only after a file has been named, so a cancel leaves no
        // event at all.
        QVERIFY(progress_->events.isEmpty());
        QVERIFY(dialogs_.messages.empty());
        QVERIFY(!std::filesystem::exists(directory_->dir.file("export.txt")));
    }

    // The arrow can go to the clipboard, which holds Unicode, but has no byte in windows-1252, so
    // the file export cannot write it. The refusal comes before the save dialog: the user is not
    // asked for a name that could not be used.
    void separatorOutsideTheCodePageIsRefused() {
        start(exportConfig("\u2192", "|"));
        appendRows(smallRows);
        dialogs_.saveAnswer = QString::fromStdString(directory_->dir.file("arrow.txt"));
        saveSearchToFile(context());
        QCOMPARE(dialogs_.saveDialogsShown, 0);
        QCOMPARE(dialogs_.messages.size(), std::size_t(1));
        QVERIFY(dialogs_.messages[0].text.contains(QStringLiteral("windows-1252")));
        QVERIFY(!std::filesystem::exists(directory_->dir.file("arrow.txt")));
    }

    // The consequence sentence depends on how far the save got. If the file could not be opened
    // there is none. If writing failed, a file the save itself created is removed, and one that
    // existed before stays and is called incomplete.
    void writeFailuresAreReported_data() {
        QTest::addColumn<QString>("target");  // relative to the directory, or absolute
        QTest::addColumn<bool>("existsBefore");
        QTest::addColumn<rlim_t>("sizeLimit");  // 0: none
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("consequence");
        QTest::addColumn<bool>("existsAfter");
        QTest::newRow("missing folder") << "missing/out.txt" << false << rlim_t(0) << ENOENT << QString() << false;
        QTest::newRow("parent is a file")
            << "config.xml/out.txt" << false << rlim_t(0) << ENOTDIR << QString() << false;
        // /dev/full can be opened, but every write to it fails with ENOSPC. It existed before, so
        // it must not be removed.
        QTest::newRow("full disk") << "/dev/full" << true << rlim_t(0) << ENOSPC << "The file is incomplete." << true;
        // The rows come to far more than 10000 bytes, so the write stops at the limit with EFBIG.
        QTest::newRow("too large, new file")
            << "new.txt" << false << rlim_t(10000) << EFBIG << "The unfinished file has been removed." << false;
        QTest::newRow("too large, existing file")
            << "old.txt" << true << rlim_t(10000) << EFBIG << "The file is incomplete." << true;
    }
    void writeFailuresAreReported() {
        QFETCH(QString, target);
        QFETCH(bool, existsBefore);
        QFETCH(rlim_t, sizeLimit);
        QFETCH(int, error);
        QFETCH(QString, consequence);
        QFETCH(bool, existsAfter);
        start(exportConfig(";", "|"));
        appendBulkRows(2000);  // about 80 KB
        const std::string path =
            target.startsWith('/') ? target.toStdString() : directory_->dir.file(target.toStdString());
        // The device is left out, since it exists already and cannot be filled.
        if (existsBefore && !target.startsWith('/')) {
            directory_->dir.write(target.toStdString(), "old content\n");
        }
        dialogs_.saveAnswer = QString::fromStdString(path);
        {
            // The limit applies to every file this process writes, so it is held only for the save
            // and lifted before the checks. The optional lets the object exist in some cases only,
            // and emplace builds it in place because it cannot be copied.
            std::optional<FileSizeLimit> limit;
            if (sizeLimit != 0) {
                limit.emplace(sizeLimit);
            }
            saveSearchToFile(context());
        }

        QCOMPARE(dialogs_.messages.size(), std::size_t(1));
        const ShownMessage& message = dialogs_.messages[0];
        QCOMPARE(message.owner, &program_->window());
        QCOMPARE(message.caption, QStringLiteral("Quorvale"));
        // Both values go in with one arg call. With two calls in a row, a "%2" inside the path
        // would be taken for a placeholder.
        QString expected = QStringLiteral("The search could not be saved to \"%1\": %2.")
                               .arg(QString::fromStdString(path), QString::fromLocal8Bit(std::strerror(error)));
        if (!consequence.isEmpty()) {
            expected += ' ' + consequence;
        }
        QCOMPARE(message.text, expected);
        QCOMPARE(std::filesystem::exists(path), existsAfter);
        // The old file was cut down and then filled exactly up to the limit, so its size is 10000
        // and not 10000 plus the old content. The cases without a limit have no such size to
        // compare.
        if (sizeLimit != 0 && existsAfter) {
            QCOMPARE(std::filesystem::file_size(path), std::uintmax_t(sizeLimit));
        }
    }

    // Both exports given between two blocks of a search: they cover the rows
    // found so far, rows not yet shown included, and the search goes on.
    void exportsDuringASearch() {
        // Two surnames share the 3000 subscribers, and the search for one of them finds 1500. That
        // leaves enough work for the search to be still running at the turn of the export.
        makeDirectory(subscribers(3000, {"Smith", "Jones"}), exportConfig(";", "|"));
        // Small windows for many blocks; no refresh, so that found rows wait to be shown.
        startProgram({.scanWindowSize = 4096, .dialogs = &dialogs_, .refreshInterval = std::chrono::hours(1)});
        const std::string path = directory_->dir.file("during.txt");
        dialogs_.saveAnswer = QString::fromStdString(path);
        program_->window().surnameEdit().setText(QStringLiteral("Smith"));

        int turns = 0;
        int storedAtExport = 0;
        // Stays -1 if the export turn never comes, and the first check after the search then
        // fails.
        int shownBeforeExport = -1;
        QString clipboardAtExport;
        EveryTurn exportAtTurn(*program_, [&](int turn) {
            turns = turn;
            if (turn == 3) {
                // As a refresh would: the user sees the rows found so far and picks one.
                list().publishRows();
                view().selectionModel()->select(list().index(1, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
            if (turn != 6) {
                return;
            }
            // rowCount covers only the rows published to the view, storedRowCount also those found
            // since. Both are read before the exports, which may change what is shown.
            shownBeforeExport = list().rowCount();
            storedAtExport = list().storedRowCount();
            program_->window().action(copySelectionCommand)->trigger();
            // Read straight after the trigger, without waiting: the copy is finished when the
            // action returns.
            clipboardAtExport = QGuiApplication::clipboard()->text();
            program_->window().action(saveSearchCommand)->trigger();
        });
        // The checks follow without any waiting, because the click returns only when the search is
        // over.
        QTest::mouseClick(&program_->window().findButton(), Qt::LeftButton);

        // More than one row had to be shown, or there would have been no row 1 to select. Fewer
        // shown than stored proves that rows were really waiting when the exports ran.
        QVERIFY(shownBeforeExport > 1 && shownBeforeExport < storedAtExport);
        QVERIFY(turns > 6);
        QCOMPARE(list().rowCount(), 1500);
        QCOMPARE(program_->window().statusText().text(),
                 QStringLiteral("1500 records matching your search criteria"));
        // One line only, although many rows had been found: the copy keeps to the single row
        // picked at the third turn.
        QCOMPARE(clipboardAtExport, QStringLiteral("020-100002|Anna  Smith|zeta|Station Road|2|1002AB\n"));
        const std::string saved = readFile(path);
        // One line end per row, so the count must match all rows stored at that moment, those not
        // yet shown included.
        QCOMPARE(static_cast<int>(std::count(saved.begin(), saved.end(), '\n')), storedAtExport);

        // The same rows lead a save of the whole list.
        dialogs_.saveAnswer = QString::fromStdString(directory_->dir.file("after.txt"));
        program_->dispatchCommand(saveSearchCommand);
        const std::string whole = readFile(directory_->dir.file("after.txt"));
        QVERIFY(whole.size() > saved.size());
        QCOMPARE(whole.substr(0, saved.size()), saved);
        QVERIFY(dialogs_.messages.empty());
    }

    // The real save dialog: not modal, owned by the main window, one at a
    // time, no overwrite question, no extension added, .txt in any case.
    void standardSaveDialog() {
        makeDirectory(subscribers(10, {"Smith"}), exportConfig(";", "|"));
        // Two names with .txt in different case and one with another extension, to try the name
        // filter of the dialog.
        for (const char* name : {"a.txt", "B.TXT", "c.csv"}) {
            directory_->dir.write(name, "old\n");
        }
        // Before the first save the dialog opens in the working folder, so that is pointed at the
        // test directory, and put back at the end.
        const QString previousDirectory = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(directory_->path()));
        // Started without a dialogs option, unlike in start(), so the program uses its standard
        // dialogs.
        startProgram();
        program_->window().surnameEdit().setText(QStringLiteral("Smith"));
        program_->dispatchCommand(findButtonId);
        QCOMPARE(list().rowCount(), 10);

        program_->window().action(saveSearchCommand)->trigger();
        // A QPointer turns null when its dialog is destroyed, which lets the test wait for that
        // without touching a dead object.
        QPointer<QFileDialog> dialog = openFileDialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->parentWidget(), &program_->window());
        QCOMPARE(dialog->windowModality(), Qt::NonModal);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(program_->window().isEnabled());
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        QVERIFY(dialog->defaultSuffix().isEmpty());
        QCOMPARE(dialog->nameFilters(),
                 QStringList({"Delimited file (*.txt)", "Excel workbook (*.xlsx)", "CSV (*.csv)", "All files (*)"}));
        QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("Delimited file (*.txt)"));
        auto* files = dialog->findChild<QListView*>(QStringLiteral("listView"));
        QVERIFY(files != nullptr);
        // Reads the names from the model behind the list, below the folder it shows, so files
        // hidden by the name filter are missing. They are sorted because the display order is not
        // the point here.
        const auto shownNames = [files] {
            QStringList names;
            for (int row = 0; row < files->model()->rowCount(files->rootIndex()); ++row) {
                names.append(files->model()->index(row, 0, files->rootIndex()).data().toString());
            }
            names.sort();
            return names;
        };
        // Qt fills its file model in the background, so the check is repeated until the names are
        // there. The sort is case-sensitive and puts "B.TXT" first; c.csv and config.xml must not
        // appear.
        QTRY_COMPARE(shownNames(), QStringList({"B.TXT", "a.txt", "street.txt", "subscriber.txt", "town.txt"}));

        // Asked again, the open dialog comes forward.
        program_->window().action(saveSearchCommand)->trigger();
        QCOMPARE(visibleFileDialogs(), 1);
        QCOMPARE(openFileDialog(), dialog.data());

        typeFileName(*dialog, QStringLiteral("export"));
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own is protected
        // The dialog is destroyed and the file written only after accept has returned, so both are
        // waited for with the event loop running.
        QTRY_VERIFY(dialog.isNull());
        QTRY_VERIFY(std::filesystem::exists(directory_->dir.file("export")));
        const std::string saved = readFile(directory_->dir.file("export"));
        QCOMPARE(static_cast<int>(std::count(saved.begin(), saved.end(), '\n')), 10);
        QVERIFY(!std::filesystem::exists(directory_->dir.file("export.txt")));

        // An existing file, replaced without a question; a cancel writes nothing.
        program_->window().action(saveSearchCommand)->trigger();
        dialog = openFileDialog();
        QVERIFY(dialog != nullptr);
        typeFileName(*dialog, QStringLiteral("B.TXT"));
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own is protected
        // Compares with the content saved before, not just for existence, because the file was
        // there from the start with "old" in it.
        QTRY_COMPARE(readFile(directory_->dir.file("B.TXT")), saved);
        program_->window().action(saveSearchCommand)->trigger();
        dialog = openFileDialog();
        QVERIFY(dialog != nullptr);
        typeFileName(*dialog, QStringLiteral("a.txt"));
        dialog->reject();
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(readFile(directory_->dir.file("a.txt")), std::string("old\n"));
        QDir::setCurrent(previousDirectory);
    }

    // The save dialog opens in the folder of the last file saved in this
    // run: the working folder (an empty folder) before the first save; a
    // cancel or a save that failed leaves it; the next run starts afresh.
    void saveDialogOpensInTheFolderOfTheLastSavedFile() {
        start(exportConfig(";", "|"));
        appendRows(smallRows);
        // Two folders besides the program's own, so that each of the three possible starting
        // folders can be told from the others.
        const TempDir first;
        const TempDir second;
        const QString firstFolder = QString::fromStdString(first.path().string());
        const QString secondFolder = QString::fromStdString(second.path().string());
        // "answer" is the path the dialog returns, empty for a cancel. "folderOpened" is the
        // folder the dialog is asked to start in, which follows from the rows above it and not
        // from the answer beside it.
        struct Save {
            QString answer;
            QString folderOpened;
        };
        // The order matters. After b.txt the folder is the second one; c.txt fails, so d.txt still
        // starts in the second; d.txt succeeds, so the last dialog starts in the first.
        const std::vector<Save> saves = {
            {firstFolder + "/a.txt", QString()},
            {QString(), firstFolder},  // cancelled
            {secondFolder + "/b.txt", firstFolder},
            {firstFolder + "/no such folder/c.txt", secondFolder},  // cannot be written
            {firstFolder + "/d.txt", secondFolder},
            {QString(), firstFolder},
        };
        QStringList expected;
        for (const Save& save : saves) {
            dialogs_.saveAnswer = save.answer;
            program_->dispatchCommand(saveSearchCommand);
            expected << save.folderOpened;
        }
        QCOMPARE(dialogs_.saveFolders, expected);
        // The one message belongs to the save that failed. Cancels and successful saves show none.
        QCOMPARE(dialogs_.messages.size(), std::size_t(1));
        QVERIFY(std::filesystem::exists(first.path() / "a.txt"));
        QVERIFY(std::filesystem::exists(second.path() / "b.txt"));
        QVERIFY(std::filesystem::exists(first.path() / "d.txt"));

        // Nothing is kept for the next run.
        RecordingDialogs nextDialogs;
        // A second program on the same directory stands for the next run. Had the folder been
        // stored there, its dialog would open in it and not in the empty, default one.
        Program next(directory_->path(), ProgramOptions{.dialogs = &nextDialogs});
        next.startUp();
        next.dispatchCommand(saveSearchCommand);
        QCOMPARE(nextDialogs.saveFolders, QStringList{QString()});
    }

    // The real dialog opens in the working folder, then in the folder of
    // the file saved last.
    void standardSaveDialogOpensInTheFolderOfTheLastSavedFile() {
        makeDirectory(subscribers(10, {"Smith"}), exportConfig(";", "|"));
        const TempDir elsewhere;
        const QString previousDirectory = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(directory_->path()));
        startProgram();

        program_->window().action(saveSearchCommand)->trigger();
        QPointer<QFileDialog> dialog = openFileDialog();
        QVERIFY(dialog != nullptr);
        // Both sides go through QDir, so that a difference in spelling such as a trailing slash
        // does not matter.
        QCOMPARE(dialog->directory().absolutePath(), QDir(QString::fromStdString(directory_->path())).absolutePath());
        // The user goes to another folder and saves there.
        dialog->setDirectory(QString::fromStdString(elsewhere.path().string()));
        typeFileName(*dialog, QStringLiteral("saved.txt"));
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own is protected
        QTRY_VERIFY(dialog.isNull());
        QTRY_VERIFY(std::filesystem::exists(elsewhere.path() / "saved.txt"));

        program_->window().action(saveSearchCommand)->trigger();
        // This has to be a new dialog: the first is known to be destroyed, so the folder cannot
        // simply be left over from it.
        dialog = openFileDialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->directory().absolutePath(),
                 QDir(QString::fromStdString(elsewhere.path().string())).absolutePath());
        dialog->reject();
        QTRY_VERIFY(dialog.isNull());
        QDir::setCurrent(previousDirectory);
        // Qt's dialog kept nothing of its own for the next run.
        const QSettings qtSettings(QSettings::UserScope, QStringLiteral("QtProject"));
        QVERIFY2(!QFileInfo::exists(qtSettings.fileName()), qPrintable(qtSettings.fileName()));
        QVERIFY(qtSettings.value(QStringLiteral("FileDialog/lastVisited")).isNull());
    }

    void exitWithTheSaveDialogOpenEndsTheProgram() {
        makeDirectory(subscribers(10, {"Smith"}), exportConfig(";", "|"));
        startProgram();
        program_->window().action(saveSearchCommand)->trigger();
        QPointer<QFileDialog> dialog = openFileDialog();
        QVERIFY(dialog != nullptr);
        // Exit has to work with the dialog open. It hides the main window, while the dialog object
        // may live on until the program itself is destroyed.
        program_->window().action(exitCommand)->trigger();
        QVERIFY(!program_->window().isVisible());
        // It goes with the main window at shutdown.
        program_.reset();
        QVERIFY(dialog.isNull());
    }

    // The search runs on while the save dialog is open; the rows are counted
    // when the answer is taken up, at the turn after the name was confirmed.
    void searchGoesOnWhileTheSaveDialogIsOpen() {
        makeDirectory(subscribers(3000, {"Smith", "Jones"}), exportConfig(";", "|"));
        startProgram({.scanWindowSize = 4096});
        program_->window().surnameEdit().setText(QStringLiteral("Smith"));
        const QString path = QString::fromStdString(directory_->dir.file("while.txt"));

        int turns = 0;
        int turnsWithDialogOpen = 0;
        // Gets one entry per turn. The check that more than 8 turns took place also ensures that
        // the indexes used further down exist.
        std::vector<int> rowsAtTurn;
        EveryTurn saveAtTurn(*program_, [&](int turn) {
            turns = turn;
            rowsAtTurn.push_back(list().storedRowCount());
            if (turn == 2) {
                program_->window().action(saveSearchCommand)->trigger();
                QVERIFY(openFileDialog() != nullptr);
            } else if (turn > 2 && turn < 6) {
                // Counted over turns 3, 4 and 5. A result of 3 shows that the search kept taking
                // turns and that the dialog stayed open through them.
                turnsWithDialogOpen += openFileDialog() != nullptr ? 1 : 0;
            } else if (turn == 6) {
                QFileDialog* dialog = openFileDialog();
                QVERIFY(dialog != nullptr);
                typeFileName(*dialog, path);
                static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own is protected
            }
        });
        QTest::mouseClick(&program_->window().findButton(), Qt::LeftButton);

        QCOMPARE(turnsWithDialogOpen, 3);
        QVERIFY(turns > 8);
        QCOMPARE(list().rowCount(), 1500);
        const std::string saved = readFile(path.toStdString());
        const int savedRows = static_cast<int>(std::count(saved.begin(), saved.end(), '\n'));
        // The file may hold more rows than were found when the name was typed, since the search
        // runs on until the answer is taken up. The two counts bracket that moment, and fewer than
        // 1500 proves the save came before the search ended.
        QVERIFY(savedRows >= rowsAtTurn[5] && savedRows <= rowsAtTurn[7] && savedRows < 1500);

        // What was saved leads a save of the whole list.
        RecordingDialogs answer;
        answer.saveAnswer = QString::fromStdString(directory_->dir.file("whole.txt"));
        saveSearchToFile({list(), program_->resultListView(), program_->state().settings, program_->dataText(),
                          program_->progressWindow(), answer, program_->window()});
        const std::string whole = readFile(directory_->dir.file("whole.txt"));
        QCOMPARE(whole.substr(0, saved.size()), saved);
        QCOMPARE(static_cast<int>(std::count(whole.begin(), whole.end(), '\n')), 1500);
    }

private:
    // The order is fixed: the program needs its directory, and the recording window needs the
    // program's main window. No search is run, so the list is empty until a test appends rows.
    void start(const std::string& config) {
        makeDirectory(subscribers(10, {"Smith"}), config);
        startProgram({.dialogs = &dialogs_});
        progress_ = std::make_unique<RecordingProgress>(program_->window());
    }

    // Needs start() to have run, since progress_ is dereferenced. Exports given through program_
    // do not pass here, so progress_ records nothing of them.
    ExportContext context() {
        return {program_->resultList(),
                program_->resultListView(),
                program_->state().settings,
                program_->dataText(),
                *progress_,
                dialogs_,
                program_->window()};
    }

    void appendRows(const std::vector<Cells>& rows) {
        for (const Cells& cells : rows) {
            ResultRow row;
            for (std::size_t cell = 0; cell < cells.size(); ++cell) {
                row.cells[cell] = cells[cell];
            }
            // Set for all rows alike, those with an empty street cell included.
            row.hasStreet = true;
            list().appendRow(row);
        }
        // Appended rows are only stored at first. Publishing makes them part of the view's rows,
        // which the tests need before they can select any, and doing it once at the end covers the
        // whole batch.
        list().publishRows();
    }

    // Rows are added behind those already in the list, but numbered from 0. bulkRow(n) therefore
    // matches list row n only if the list was empty before.
    void appendBulkRows(int count) {
        std::vector<Cells> rows;
        for (int row = 0; row < count; ++row) {
            rows.push_back(bulkRow(row));
        }
        appendRows(rows);
    }

    // Names only the first column, as the Rows flag widens the selection to whole rows. By default
    // it adds to what is selected; pass ClearAndSelect to start over.
    void selectRows(int top, int bottom, QItemSelectionModel::SelectionFlags how = QItemSelectionModel::Select) {
        view().selectionModel()->select(QItemSelection(list().index(top, 0), list().index(bottom, 0)),
                                        how | QItemSelectionModel::Rows);
    }

    ResultList& list() { return program_->resultList(); }
    QTableView& view() { return program_->window().resultView(); }

    // Null in tests that do not use start().
    std::unique_ptr<RecordingProgress> progress_;
};

// Supplies main with an application object and runs the private slots as tests. The moc output is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(ExportsTest)
#include "exports_test.moc"
