// Save search in its three formats: the file type chosen or the name's
// extension picks the format; the workbook and the csv read back (openpyxl,
// Python's csv module) as the list shows its rows, under the columns' titles
// in their display order; the delimited text keeps its bytes; Cancel leaves
// the file as it was.

#include <filesystem>
#include <optional>

#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "app/ControlIds.h"
#include "GuiFixture.h"
#include "results/Exports.h"
#include "results/ProgressWindow.h"
#include "results/ResultList.h"

using namespace quorvale;
using namespace quorvale::testing;

namespace {

using Cells = std::array<std::string, resultCellCount>;
using Table = QList<QStringList>;

// windows-1252 rows: letters outside ASCII, empty cells, a comma and quotes,
// texts a spreadsheet would read as a number or a formula.
const std::vector<Cells> rows = {
    {"010-1", "Ren\xe9 M\xfcller", "Z\xfcrich",
     "Stra\xdf"
     "e",
     "3a", "1002AB"},
    {"010-2", "Smith, \"Bob\"", "Zeta", "", "", "0012"},
    {"010-3", "=1+1", "", "Line", "007", ""},
};

// The display order the tests' settings give: the postal code first.
const std::vector<std::string> displayOrder = {"5", "0", "1", "2", "3", "4"};
const std::array<int, resultCellCount> shownCells = {5, 0, 1, 2, 3, 4};

// What the list shows: the titles in display order, then every row decoded.
Table shownTable() {
    Table table;
    QStringList header;
    for (const int cell : shownCells) {
        header << configuredTitles()[cell];
    }
    table << header;
    for (const Cells& cells : rows) {
        QStringList row;
        for (const int cell : shownCells) {
            row << QString::fromLatin1(cells[static_cast<std::size_t>(cell)]);
        }
        table << row;
    }
    return table;
}

// Reads a csv file or a workbook back: a line per row, each cell in
// hexadecimal UTF-8; a workbook's cells lead with their type and whether
// they are bold ("sb:"), and a first line tells its frozen panes and filter.
constexpr const char* readBackScript = R"(
import csv, sys
kind, path = sys.argv[1], sys.argv[2]
hexed = lambda text: str(text).encode('utf-8').hex()
if kind == 'csv':
    with open(path, newline='', encoding='utf-8') as f:
        for row in csv.reader(f, strict=True):
            print(' '.join(':' + hexed(cell) for cell in row))
else:
    import openpyxl
    sheet = openpyxl.load_workbook(open(path, 'rb')).worksheets[0]  # whatever the name's extension
    print('panes', sheet.freeze_panes, 'filter', sheet.auto_filter.ref, 'sheets', len(sheet.parent.worksheets))
    for row in sheet.iter_rows():
        print(' '.join(('e' if c.value is None else c.data_type) + ('b' if c.font.b else '-') + ':' +
                       hexed('' if c.value is None else c.value) for c in row))
)";

struct ReadBack {
    QString sheet;      // the workbook's panes and filter
    QStringList kinds;  // per row, each cell's type and boldness
    Table cells;
};

// The python3 that has openpyxl, if any.
QString pythonWithOpenpyxl() {
    for (const char* python : {"/usr/bin/python3", "/usr/local/bin/python3"}) {
        if (QProcess::execute(QString::fromLatin1(python), {"-c", "import openpyxl"}) == 0) {
            return QString::fromLatin1(python);
        }
    }
    return {};
}

std::optional<ReadBack> readBack(const QString& kind, const std::string& path) {
    static const QString pythonPath = pythonWithOpenpyxl();
    QProcess python;
    python.start(pythonPath.isEmpty() ? QStringLiteral("python3") : pythonPath,
                 {QStringLiteral("-c"), QString::fromLatin1(readBackScript), kind, QString::fromStdString(path)});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return std::nullopt;
    }
    ReadBack result;
    for (const QString& line : QString::fromLatin1(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("panes"))) {
            result.sheet = line;
            continue;
        }
        QStringList kinds;
        QStringList cells;
        for (const QString& cell : line.split(' ')) {
            const qsizetype colon = cell.indexOf(':');
            kinds << cell.left(colon);
            cells << QString::fromUtf8(QByteArray::fromHex(cell.mid(colon + 1).toLatin1()));
        }
        result.kinds << kinds.join(' ');
        result.cells << cells;
    }
    return result;
}

bool hasOpenpyxl() { return !pythonWithOpenpyxl().isEmpty(); }

QStringList filesIn(const std::filesystem::path& folder) {
    QStringList names;
    for (const std::string& name : namesIn(folder)) {
        names << QString::fromStdString(name);
    }
    return names;
}

}  // namespace

class SavedFormatsTest : public QObject, private ProgramFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        makeDirectory(subscribers(10, {"Smith"}), configXml(displayOrder));
        startProgram({.dialogs = &dialogs_});
        progress_ = std::make_unique<CancellingProgress>(window());
        for (const Cells& cells : rows) {
            ResultRow row;
            for (std::size_t cell = 0; cell < cells.size(); ++cell) {
                row.cells[cell] = cells[cell];
            }
            row.hasStreet = true;
            program_->resultList().appendRow(row);
        }
        program_->resultList().publishRows();
    }
    void cleanup() {
        progress_.reset();
        endProgram();
    }

    void theTypeOrTheExtensionPicksTheFormat_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format");
        const QString text = saveFileTypes[0];
        const QString workbook = saveFileTypes[1];
        const QString csv = saveFileTypes[2];
        const QString all = saveFileTypes[3];
        QTest::newRow("text, no extension") << text << "jansen"
                                            << "txt";
        QTest::newRow("workbook, no extension") << workbook << "jansen"
                                                << "xlsx";
        QTest::newRow("csv, no extension") << csv << "jansen"
                                           << "csv";
        QTest::newRow("all files, no extension") << all << "jansen"
                                                 << "txt";
        QTest::newRow("all files, other extension") << all << "jansen.dat"
                                                    << "txt";
        QTest::newRow("text type, .XLSX") << text << "jansen.XLSX"
                                          << "xlsx";
        QTest::newRow("workbook type, .Csv") << workbook << "jansen.Csv"
                                             << "csv";
        QTest::newRow("csv type, .txt") << csv << "jansen.txt"
                                        << "txt";
        QTest::newRow("all files, .csv") << all << "jansen.csv"
                                         << "csv";
        QTest::newRow("csv type, .xlsx") << csv << "jansen.xlsx"
                                         << "xlsx";
    }
    void theTypeOrTheExtensionPicksTheFormat() {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, format);
        if (format == QStringLiteral("xlsx") && !hasOpenpyxl()) {
            QSKIP("python3-openpyxl is not installed");
        }
        // An existing file is replaced; the name is used as typed.
        const std::string path = directory_->dir.write(name.toStdString(), "old content\n");
        dialogs_.saveAnswer = QString::fromStdString(path);
        dialogs_.saveType = type;

        saveSearchToFile(context());

        QCOMPARE(dialogs_.offeredTypes,
                 QStringList({"Delimited file (*.txt)", "Excel workbook (*.xlsx)", "CSV (*.csv)", "All files (*)"}));
        QVERIFY(dialogs_.messages.empty());
        QStringList expectedFiles = {"config.xml", "street.txt", "subscriber.txt", "town.txt", name};
        expectedFiles.sort();
        QCOMPARE(filesIn(directory_->dir.path()), expectedFiles);
        QCOMPARE(progress_->events.last(), QStringLiteral("close"));
        if (format == QStringLiteral("txt")) {
            // The bytes as ever: cells in cell order, the data's code page, CR LF.
            QCOMPARE(contentsOf(path), std::string("010-1;Ren\xe9 M\xfcller;Z\xfcrich;Stra\xdf"
                                                   "e;3a;1002AB\r\n"
                                                   "010-2;Smith, \"Bob\";Zeta;;;0012\r\n"
                                                   "010-3;=1+1;;Line;007;\r\n"));
            QCOMPARE(progress_->events.first(), QStringLiteral("open Saving search to disk..."));
            return;
        }
        QCOMPARE(progress_->events.first(), QStringLiteral("open with Cancel Saving search to disk..."));
        const std::optional<ReadBack> saved = readBack(format, path);
        QVERIFY(saved.has_value());
        QCOMPARE(saved->cells, shownTable());
        if (format == QStringLiteral("csv")) {
            QVERIFY(contentsOf(path).starts_with("Postal code,Phone,Name,Town,Street,No.\r\n"));
            return;
        }
        QCOMPARE(saved->sheet, QStringLiteral("panes A2 filter A1:F4 sheets 1"));
        // The header bold; every other cell a string (or empty), none bold.
        QCOMPARE(saved->kinds,
                 QStringList({"sb sb sb sb sb sb", "s- s- s- s- s- s-", "s- s- s- s- e- e-", "e- s- s- e- s- s-"}));
    }

    // A title holding a comma or a quote stays one csv field.
    void csvTitlesAreQuotedWhenTheyMustBe() {
        std::string config = configXml(displayOrder);
        config.replace(config.find("<name>Name</name>"), 17, "<name>Name, \"full\"</name>");
        makeDirectory(subscribers(10, {"Smith"}), config);
        startProgram({.dialogs = &dialogs_});
        const std::string path = directory_->dir.file("titles.csv");
        dialogs_.saveAnswer = QString::fromStdString(path);
        program_->dispatchCommand(saveSearchCommand);
        QCOMPARE(contentsOf(path), std::string("Postal code,Phone,\"Name, \"\"full\"\"\",Town,Street,No.\r\n"));
    }

    // Cancel ends the save and leaves the file as it was, or no file, and
    // nothing of the unfinished one.
    void cancelLeavesTheFileAsItWas_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("existsBefore");
        // Cancel pressed at the 5,000th row, or once the workbook's file has
        // been finished, after the last row.
        QTest::addColumn<bool>("whileFinished");
        QTest::newRow("new workbook") << "rows.xlsx" << false << false;
        QTest::newRow("existing workbook") << "rows.xlsx" << true << false;
        QTest::newRow("new csv") << "rows.csv" << false << false;
        QTest::newRow("existing csv") << "rows.csv" << true << false;
        QTest::newRow("new workbook, while it is finished") << "rows.xlsx" << false << true;
        QTest::newRow("existing workbook, while it is finished") << "rows.xlsx" << true << true;
    }
    void cancelLeavesTheFileAsItWas() {
        QFETCH(QString, name);
        QFETCH(bool, existsBefore);
        QFETCH(bool, whileFinished);
        ResultRow row;
        row.cells = {"020-1", "Anna Smith", "Town", "Street", "1", "1000AB"};
        row.hasStreet = true;
        for (int added = 0; added < 20000; ++added) {
            program_->resultList().appendRow(row);
        }
        program_->resultList().publishRows();
        const std::string path = directory_->dir.file(name.toStdString());
        if (existsBefore) {
            directory_->dir.write(name.toStdString(), "old content\n");
        }
        dialogs_.saveAnswer = QString::fromStdString(path);
        // One call a row, then one when the workbook is finished.
        const int cancelAt = whileFinished ? program_->resultList().rowCount() + 1 : 5000;
        progress_->cancelAt = cancelAt;

        saveSearchToFile(context());

        QCOMPARE(progress_->calls, cancelAt);
        QCOMPARE(progress_->events, QStringList({"open with Cancel Saving search to disk...", "close"}));
        QVERIFY(dialogs_.messages.empty());
        QStringList expected = {"config.xml", "street.txt", "subscriber.txt", "town.txt"};
        if (existsBefore) {
            expected << name;
            expected.sort();
            QCOMPARE(contentsOf(path), std::string("old content\n"));
        }
        QCOMPARE(filesIn(directory_->dir.path()), expected);
    }

    // The program's own progress window: modal, Cancel named;
    // pressing it stops the save.
    void theCancelButtonStopsTheSave() {
        const std::string path = directory_->dir.file("pressed.csv");
        dialogs_.saveAnswer = QString::fromStdString(path);
        ProgressWindow& progress = program_->progressWindow();
        bool pressed = false;
        QMetaObject::invokeMethod(
            this,
            [&] {
                QPushButton* cancel = progress.cancelButton();
                QVERIFY(cancel != nullptr);
                QCOMPARE(progress.window()->windowModality(), Qt::ApplicationModal);
                QCOMPARE(cancel->accessibleName(), QStringLiteral("Cancel"));
                QCOMPARE(cancel->text(), QStringLiteral("&Cancel"));
                cancel->click();
                pressed = true;
            },
            Qt::QueuedConnection);
        program_->dispatchCommand(saveSearchCommand);
        QVERIFY(pressed);
        QVERIFY(!progress.isOpen());
        QVERIFY(!std::filesystem::exists(path));
        QVERIFY(dialogs_.messages.empty());
    }

    // The real dialog: the four types, the first chosen; a name typed
    // without an extension is written as typed in the chosen type's format.
    void standardDialogOffersTheTypes() {
        StandardDialogs dialogs;
        const QString folder = QString::fromStdString(directory_->path());
        bool answered = false;
        dialogs.askForSaveFile(&window(), folder, saveFileTypes, [&](const SaveFileChoice& choice) {
            QCOMPARE(choice.path, folder + QStringLiteral("/jansen"));
            QCOMPARE(choice.nameFilter, QStringLiteral("CSV (*.csv)"));
            answered = true;
        });
        QFileDialog* dialog = dialogs.openSaveDialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->nameFilters(), saveFileTypes);
        QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("Delimited file (*.txt)"));
        QVERIFY(dialog->defaultSuffix().isEmpty());
        dialog->selectNameFilter(QStringLiteral("CSV (*.csv)"));
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit != nullptr);
        QTest::keyClicks(edit, QStringLiteral("jansen"));
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own is protected
        QTRY_VERIFY(answered);
    }

private:
    ExportContext context() {
        return {program_->resultList(),
                program_->resultListView(),
                program_->state().settings,
                program_->dataText(),
                *progress_,
                dialogs_,
                window()};
    }

    std::unique_ptr<CancellingProgress> progress_;
};

QTEST_MAIN(SavedFormatsTest)
#include "saved_formats_test.moc"
