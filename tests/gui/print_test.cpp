// File > Print: the rows onto pages, the columns' widths, wrapped cells, and
// the printed list read back from its PDF (pdftotext): every row, the titles
// on every page, the heading, "Page N of M"; the selected rows alone; Cancel
// leaves no file.

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "app/ControlIds.h"
#include "GuiFixture.h"
#include "results/Exports.h"
#include "results/PrintLayout.h"
#include "results/PrintSearch.h"
#include "results/ResultList.h"

using namespace quorvale;
using namespace quorvale::testing;

namespace {

using Heights = QList<qreal>;
using Pages = QList<QPair<int, int>>;

// The text of a PDF; empty when pdftotext is missing or fails.
QString pdfText(const QString& path) {
    // The dash as the second argument sends pdftotext's output to its standard output instead of a
    // file. waitForFinished() also returns false when the program could not be started, so a
    // missing tool and one that runs longer than a minute end in the same empty text, and the
    // checks on the text then fail.
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// Asks pdftotext for its version, which needs no PDF. The exit status is looked at as well as the
// exit code, because the code means nothing after a crash. The tests that read a PDF back call
// this first and skip themselves when it answers false.
bool hasPdftotext() {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-v")});
    return pdftotext.waitForFinished(10000) && pdftotext.exitStatus() == QProcess::NormalExit &&
           pdftotext.exitCode() == 0;
}

// A name of thirty words: far wider than its column, within the 255 bytes a cell holds.
QString longName() {
    // Thirty words of six characters and 29 blanks make 209 bytes, which leaves the name uncut in
    // the list. The numbers are padded to two digits so that no word is part of another: an
    // unpadded "word1" would also be found in "word10", and a lost word could go unnoticed.
    QStringList words;
    for (int word = 1; word <= 30; ++word) {
        words << QStringLiteral("word%1").arg(word, 2, 10, QLatin1Char('0'));
    }
    return words.join(' ');
}

}  // namespace

// program_, directory_ and dialogs_ come from the fixture. The tests take three levels: the layout
// functions alone, printList() driven directly with a progress that cancels, and the Print command
// as the user gives it, with dialogs_ standing in for the real dialogs and taking the path to
// print to.
class PrintTest : public QObject, private ProgramFixture {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and, for a data-driven one, after each row, also
    // when the test failed or skipped itself. The layout tests start no program, so it must cope
    // with that too.
    void cleanup() { endProgram(); }

    // Each expected pair is a half-open range of rows: {0, 6} holds rows 0 to 5. With the measures
    // used here the first page has 100 - 20 - 10 - 10 = 60 for rows and a later one 80. An empty
    // list still gives one page, the range {0, 0}.
    void rowsGoOntoPages_data() {
        QTest::addColumn<Heights>("heights");
        QTest::addColumn<Pages>("pages");
        // A page 100 high: the heading 20 on the first, titles 10 and footer 10 on every one.
        QTest::newRow("no rows") << Heights{} << Pages{{0, 0}};
        // Round brackets make six rows of height 10; with braces it would be two rows, 6 and 10
        // high. Six tens fill the 60 of the first page to the last unit, so a row that fits
        // exactly must not be pushed on.
        QTest::newRow("one page, exactly full") << Heights(6, 10) << Pages{{0, 6}};
        // Six rows fit on the first page, then 80 / 10 = 8 on each later one: 6, 14, 22, and the
        // last three end at 25.
        QTest::newRow("the heading takes room on the first page only")
            << Heights(25, 10) << Pages{{0, 6}, {6, 14}, {14, 22}, {22, 25}};
        // 30 + 30 fills the first page's 60, 30 + 50 fills the second's 80, and the last row goes
        // onto a third.
        QTest::newRow("rows of their own heights") << Heights{30, 30, 30, 50, 30} << Pages{{0, 2}, {2, 4}, {4, 5}};
        // The row of 200 fits no page, yet it must be placed, or the layout would never get past
        // it. It gets a page to itself, and the row after it starts a new one.
        QTest::newRow("a row higher than a page stands alone")
            << Heights{10, 200, 10} << Pages{{0, 1}, {1, 2}, {2, 3}};
        // The high row goes onto the first page itself; no empty page with only a heading comes
        // before it.
        QTest::newRow("first row higher than a page") << Heights{200, 10} << Pages{{0, 1}, {1, 2}};
    }
    void rowsGoOntoPages() {
        QFETCH(Heights, heights);
        QFETCH(Pages, pages);
        const std::vector<qreal> rowHeights(heights.begin(), heights.end());
        Pages laidOut;
        // The four measures are the page's height, the heading, the titles and the footer, in this
        // order. The expected ranges hold for these numbers only.
        for (const PageRows& page : paginate(rowHeights, {100, 20, 10, 10})) {
            laidOut.append({page.first, page.end});
        }
        QCOMPARE(laidOut, pages);
    }

    // The printed widths share out a line of 1000. Widths of 100 and 300 make 400, so the columns
    // get a quarter and three quarters of it. When all widths are 0 there is no proportion to
    // follow and the line is split evenly.
    void columnWidthsFollowTheList_data() {
        QTest::addColumn<QList<int>>("listWidths");
        QTest::addColumn<QList<qreal>>("printed");
        QTest::newRow("in proportion") << QList<int>{100, 300} << QList<qreal>{250, 750};
        QTest::newRow("none given: equal") << QList<int>{0, 0, 0, 0} << QList<qreal>{250, 250, 250, 250};
        // The hidden column is given a twentieth before the widths are scaled to the line.
        QTest::newRow("a hidden column is printed")
            << QList<int>{0, 100} << QList<qreal>{1000.0 / 21, 1000.0 * 20 / 21};
    }
    void columnWidthsFollowTheList() {
        QFETCH(QList<int>, listWidths);
        QFETCH(QList<qreal>, printed);
        const std::vector<int> widths(listWidths.begin(), listWidths.end());
        const std::vector<qreal> result = printedColumnWidths(widths, 1000);
        // The sizes are compared first, as the loop below reads the result at each expected index.
        QCOMPARE(static_cast<qsizetype>(result.size()), printed.size());
        for (qsizetype column = 0; column < printed.size(); ++column) {
            // A tolerance, since the scaled widths are fractions such as 1000/21 that floating
            // point holds only approximately.
            QVERIFY(qAbs(result[static_cast<std::size_t>(column)] - printed[column]) < 1e-9);
        }
    }

    // A long text wraps, at word boundaries and inside a word too wide.
    void longTextsWrap() {
        // The image is the device the text is measured for. The line spacing below is taken for
        // the same font and the same device, otherwise the heights could not be compared with it.
        QImage device(400, 400, QImage::Format_RGB32);
        const QFont font;
        const qreal line = QFontMetricsF(font, &device).lineSpacing();
        // One line, whatever the rounding of its height.
        QVERIFY(qAbs(WrappedText(QStringLiteral("short"), font, &device, 200).height() - line) < 1);
        // An empty cell is as high as one line, not zero, so it cannot pull the height of its row
        // down to nothing.
        QVERIFY(qAbs(WrappedText(QString(), font, &device, 200).height() - line) < 1);
        // The name has blanks to break at; the 200 letters of the next check have none and can
        // only be broken inside the word. Both checks give a lower bound, because the exact number
        // of lines depends on the font.
        QVERIFY(WrappedText(longName(), font, &device, 200).height() >= 5 * line);
        QVERIFY(WrappedText(QString(200, 'x'), font, &device, 100).height() >= 3 * line);
    }

    // The whole road: the menu's Print, the preview painting onto a PDF.
    void printedListHoldsEveryRow() {
        if (!hasPdftotext()) {
            QSKIP("pdftotext (poppler-utils) is not installed");
        }
        startWithSearch(300);
        ResultRow row;
        // Kept in a named string so that its bytes are still there when the row is appended.
        const std::string name = longName().toStdString();
        row.cells = {"099-999", name, "Town", "Street", "1", "9999ZZ"};
        row.hasStreet = true;
        // The row is appended but not published here. The count of 301 rows looked for in the
        // printed text shows that printing takes in such a row too.
        program_->resultList().appendRow(row);
        const QString pdf = QString::fromStdString(directory_->dir.file("list.pdf"));
        dialogs_.printFile = pdf;

        window().action(printCommand)->trigger();

        QCOMPARE(dialogs_.previews.size(), std::size_t(1));
        QCOMPARE(dialogs_.previews[0].owner, &window());
        QCOMPARE(dialogs_.previews[0].caption, QStringLiteral("Print preview"));
        QVERIFY(dialogs_.printed);
        const QString text = pdfText(pdf);
        // The phone numbers run from 020-100000 to 020-100299, one for each subscriber, so a row
        // lost at a page break is named by its serial in the failure message.
        for (int serial = 0; serial < 300; ++serial) {
            QVERIFY2(text.contains(QStringLiteral("020-%1").arg(100000 + serial)),
                     qPrintable(QString::number(serial)));
        }
        // The long cell whole, wrapped over lines.
        QString words = text;
        words.replace('\n', ' ');
        // The words are looked for one by one, as the lines of a wrapped cell may be mixed with
        // the text of other columns in the extracted text. The check after the loop makes sure
        // that the name did wrap: it must not stand anywhere on a single line.
        for (const QString& word : longName().split(' ')) {
            QVERIFY2(words.contains(word), qPrintable(word));
        }
        QVERIFY(!text.contains(longName()));
        QVERIFY(text.contains(QStringLiteral("Search: Surname: Smith")));
        QVERIFY(text.contains(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
        QVERIFY(text.contains(QStringLiteral("301 rows")));
        // The last column's title is printed once on every page, so counting it gives the number
        // of pages without knowing how many rows fit on one. The footers are then held against
        // that number, and there must be none for a page beyond it.
        const int pages = static_cast<int>(text.count(QStringLiteral("Postal code")));
        QVERIFY(pages >= 2);
        for (int page = 1; page <= pages; ++page) {
            QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)), qPrintable(text));
        }
        QVERIFY(!text.contains(QStringLiteral("Page %1 of").arg(pages + 1)));
    }

    void selectedRowsAlone() {
        if (!hasPdftotext()) {
            QSKIP("pdftotext (poppler-utils) is not installed");
        }
        startWithSearch(20);
        QItemSelectionModel* selection = window().resultView().selectionModel();
        // Two rows that are not neighbours, so that printing the range from the first to the last
        // selected row would be noticed.
        for (const int row : {3, 7}) {
            selection->select(program_->resultList().index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        const QString pdf = QString::fromStdString(directory_->dir.file("selected.pdf"));
        dialogs_.printFile = pdf;
        program_->dispatchCommand(printCommand);
        const QString text = pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("020-100003")));
        QVERIFY(text.contains(QStringLiteral("020-100007")));
        // All twenty numbers, 020-100000 to 020-100019, begin with this text. A count of two
        // therefore rules out every unselected row, without a check for each.
        QCOMPARE(text.count(QStringLiteral("020-1000")), 2);
        QVERIFY(text.contains(QStringLiteral("2 selected rows of 20")));
        QVERIFY(text.contains(QStringLiteral("Page 1 of 1")));
    }

    // Cancel while the rows are measured or while the pages are painted: no
    // file, nothing left beside it; a file that was there stays as it was.
    void cancelLeavesNoFile_data() {
        QTest::addColumn<int>("cancelAt");
        QTest::addColumn<bool>("existsBefore");
        QTest::newRow("measuring") << 500 << false;
        QTest::newRow("painting") << 4500 << false;
        QTest::newRow("painting, over a file") << 4500 << true;
    }
    void cancelLeavesNoFile() {
        QFETCH(int, cancelAt);
        QFETCH(bool, existsBefore);
        startWithSearch(3000);
        const std::string path = directory_->dir.file("cancelled.pdf");
        if (existsBefore) {
            directory_->dir.write("cancelled.pdf", "old content\n");
        }
        // Taken after the old file is written, so the comparison at the end covers that file and
        // would also show a temporary file left behind under another name.
        const std::vector<std::string> before = namesIn(directory_->dir.path());
        CancellingProgress progress(window());
        progress.cancelAt = cancelAt;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
        const ExportContext context{program_->resultList(),
                                    program_->resultListView(),
                                    program_->state().settings,
                                    program_->dataText(),
                                    progress,
                                    dialogs_,
                                    window()};
        const PrintedList printed =
            listToPrint(context, QStringLiteral("Surname: Smith"), QDateTime::currentDateTime());

        QString failure;
        QCOMPARE(printList(printer, printed, program_->resultList(), program_->dataText(), progress, failure),
                 PrintEnd::cancelled);
        // A cancel is not a failure: it leaves no message to show.
        QVERIFY(failure.isEmpty());

        // The work stops at the call that cancels; one more call would mean that another row was
        // handled.
        QCOMPARE(progress.calls, cancelAt);
        // One window for the whole job, from measuring to painting, and it is closed on the
        // cancelled path too.
        QCOMPARE(progress.events, QStringList({"open with Cancel Preparing the print...", "close"}));
        QCOMPARE(namesIn(directory_->dir.path()), before);
        // With no file before, the contents are expected to read as empty; the comparison of names
        // above is what proves that no empty file was made.
        QCOMPARE(contentsOf(path), std::string(existsBefore ? "old content\n" : ""));
        // The printer must come back with the caller's file name, whatever was set on it during
        // the printing.
        QCOMPARE(printer.outputFileName(), QString::fromStdString(path));
    }

    // Qt's own preview, cancelled while its pages are painted: it closes,
    // and the program goes on.
    void cancelClosesThePreview_data() {
        QTest::addColumn<int>("cancelAt");
        QTest::newRow("measuring") << 500;
        QTest::newRow("painting") << 4500;
    }
    void cancelClosesThePreview() {
        QFETCH(int, cancelAt);
        startWithSearch(3000);
        CancellingProgress progress(window());
        progress.cancelAt = cancelAt;
        const ExportContext context{program_->resultList(),
                                    program_->resultListView(),
                                    program_->state().settings,
                                    program_->dataText(),
                                    progress,
                                    dialogs_,
                                    window()};
        const PrintedList printed = listToPrint(context, QString(), QDateTime::currentDateTime());
        // The real dialogs here, not the fixture's dialogs_. showPrintPreview() returns only when
        // the preview is closed, so a preview that stayed open after the cancel would hang the
        // test.
        StandardDialogs dialogs;
        int paints = 0;
        dialogs.showPrintPreview(&window(), QStringLiteral("Print preview"), [&](QPrinter& printer) {
            ++paints;
            QString failure;
            // The callback answers false for a cancel alone, which is what closes the preview. A
            // failure to write would answer true.
            return printList(printer, printed, program_->resultList(), program_->dataText(), progress, failure) !=
                   PrintEnd::cancelled;
        });
        // The preview must not ask for its pages again after the cancel. The last two checks make
        // sure that no modal window is left to block the main one.
        QCOMPARE(paints, 1);
        QCOMPARE(progress.calls, cancelAt);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(window().isEnabled());
    }

    // A file that cannot be written is reported, and the preview stays open.
    void aFileThatCannotBeWrittenIsReported() {
        startWithSearch(20);
        // The directory "missing" does not exist, so opening the file fails with ENOENT. The
        // expected message takes the system's own words for that error instead of fixed ones, and
        // the last check makes sure that printing did not create the directory.
        const std::string path = directory_->dir.file("missing/list.pdf");
        dialogs_.printFile = QString::fromStdString(path);
        program_->dispatchCommand(printCommand);
        QVERIFY(dialogs_.printed);
        QCOMPARE(
            shownMessages(dialogs_, &window()),
            QStringList({QStringLiteral("Quorvale: The list could not be printed: \"%1\" could not be written: %2.")
                             .arg(QString::fromStdString(path), QString::fromLocal8Bit(std::strerror(ENOENT)))}));
        QVERIFY(!std::filesystem::exists(directory_->dir.file("missing")));
    }

    // Print is a File command with its key and its accessible name.
    void printIsInTheFileMenu() {
        makeDirectory();
        startProgram({.dialogs = &dialogs_});
        QAction* print = window().action(printCommand);
        QVERIFY(print != nullptr);
        QCOMPARE(print->text(), QStringLiteral("&Print..."));
        QCOMPARE(print->shortcut(), QKeySequence(Qt::ControlModifier | Qt::Key_P));
        window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
        window().surnameEdit().setFocus();
        QTest::keySequence(&window().surnameEdit(), QKeySequence(Qt::ControlModifier | Qt::Key_P));
        QCOMPARE(dialogs_.previews.size(), std::size_t(1));
    }

private:
    // Creates the given number of subscribers, all named Smith, and finds them through the
    // program's own search, so the list is filled as for a user. The row count is compared
    // straight after the command: the search must be finished, with its rows published, when
    // dispatchCommand() returns.
    void startWithSearch(int subscriberCount) {
        makeDirectory(subscribers(subscriberCount, {"Smith"}));
        startProgram({.dialogs = &dialogs_});
        window().surnameEdit().setText(QStringLiteral("Smith"));
        program_->dispatchCommand(findButtonId);
        QCOMPARE(program_->resultList().rowCount(), subscriberCount);
    }
};

// The .moc file included below must stay, as a class with Q_OBJECT defined in a .cpp file has its
// meta-object code there; without it the program would not link.
QTEST_MAIN(PrintTest)
#include "print_test.moc"
