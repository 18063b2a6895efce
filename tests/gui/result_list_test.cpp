// The result list and its view: columns from the settings, stripes, selection, cells read
// back as bytes, rows reaching the view in one insertion per refresh, the keys
// that move through the rows, tooltips on cut cells.

#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTableView>
#include <QToolTip>
#include <QtTest>

#include "results/ResultList.h"
#include "results/ResultListView.h"
#include "results/ResultTableView.h"
#include "ui/DataText.h"

using namespace quorvale;

namespace {

// The texts come in as string views, so a temporary passed here lives only to the end of the
// calling statement. The tests hand the row to appendRow() in that same statement. Town, number
// and postal code are fixed, which lets a test check that the cells behind an empty street stay in
// their places.
ResultRow makeRow(std::string_view phone, std::string_view name, std::string_view street = "Station Road",
                  bool hasStreet = true) {
    ResultRow row;
    row.cells = {phone, name, "Zeta", street, "12", "1234AB"};
    row.hasStreet = hasStreet;
    return row;
}

// Sizes and indexes are texts, as the settings hold them, so that tests can pass ones that are not
// proper numbers. Mind the order: the indexes come first among the parameters but last in a
// column's braces.
AppSettings columnSettings(const std::array<const char*, 6>& indexes, const std::array<const char*, 6>& sizes) {
    AppSettings settings;
    const std::array<const char*, 6> names = {"Phone", "Name", "Town", "Street", "No.", "Postal code"};
    for (std::size_t column = 0; column < 6; ++column) {
        settings.columns[column] = {names[column], sizes[column], indexes[column]};
    }
    return settings;
}

}  // namespace

// Every test, and every row of a data-driven one, gets a new list, view and ResultListView from
// init(). Rows go in with appendRow() and can be seen by the view only after publishRows(), which
// is why nearly every test calls the two in turn.
class ResultListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        list_ = std::make_unique<ResultList>(dataText_);
        view_ = std::make_unique<ResultTableView>();
        // Built last, as it joins the other two.
        listView_ = std::make_unique<ResultListView>(*view_, *list_);
    }
    void cleanup() {
        // Taken down in the reverse order: the object that works on the view and the list goes
        // before either of them.
        listView_.reset();
        view_.reset();
        list_.reset();
    }

    void viewIsInReportStyle() {
        QVERIFY(!view_->showGrid());
        QVERIFY(!view_->verticalHeader()->isVisible());
        QCOMPARE(view_->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        QVERIFY(!view_->wordWrap());
        QCOMPARE(view_->textElideMode(), Qt::ElideRight);
        QCOMPARE(view_->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(view_->selectionMode(), QAbstractItemView::ExtendedSelection);
        // A header that cannot be clicked and sorting switched off go together: the rows stay in
        // the order in which they were appended.
        QVERIFY(!view_->horizontalHeader()->sectionsClickable());
        QVERIFY(!view_->isSortingEnabled());
    }

    // An index says which column stands at that place, not where a column goes. With 5 as the
    // first index, column 5 is shown leftmost and columns 0 to 4 follow. Read the other way round,
    // the same setting would put column 0 last.
    void columnsTakeTitlesWidthsAndOrder_data() {
        QTest::addColumn<QList<int>>("indexes");
        QTest::addColumn<QList<int>>("shownFromLeft");
        QTest::newRow("natural order") << QList<int>{0, 1, 2, 3, 4, 5} << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("postal code first") << QList<int>{5, 0, 1, 2, 3, 4} << QList<int>{5, 0, 1, 2, 3, 4};
        // Column 0 is named twice and column 5 not at all. The whole order is then dropped for the
        // natural one; the usable part is not kept.
        QTest::newRow("not a permutation") << QList<int>{0, 0, 1, 2, 3, 4} << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("out of range") << QList<int>{6, 0, 1, 2, 3, 4} << QList<int>{0, 1, 2, 3, 4, 5};
    }
    void columnsTakeTitlesWidthsAndOrder() {
        QFETCH(QList<int>, indexes);
        QFETCH(QList<int>, shownFromLeft);
        // These strings own the characters that indexPointers points to, so they must stay
        // unchanged until the settings are made.
        std::array<std::string, 6> indexTexts;
        std::array<const char*, 6> indexPointers{};
        for (std::size_t column = 0; column < 6; ++column) {
            indexTexts[column] = std::to_string(indexes[static_cast<qsizetype>(column)]);
            indexPointers[column] = indexTexts[column].c_str();
        }
        // The widths are read leniently: a leading blank and the letters after the digits are
        // passed over, so " 140px" gives 140. A text without a number and a negative one both give
        // 0, which hides the column.
        listView_->setUpColumns(columnSettings(indexPointers, {"90", " 140px", "x", "-20", "40", "70"}));
        QHeaderView* header = view_->horizontalHeader();
        for (int position = 0; position < 6; ++position) {
            // logicalIndex() turns a place on the screen into a column of the model. Titles and
            // widths below are asked for by column, so they are the same for every order.
            QCOMPARE(header->logicalIndex(position), shownFromLeft[position]);
        }
        QCOMPARE(list_->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Postal code"));
        QCOMPARE(header->sectionSize(0), 90);
        QCOMPARE(header->sectionSize(1), 140);
        QCOMPARE(header->sectionSize(2), 0);
        QCOMPARE(header->sectionSize(3), 0);
    }

    void rowsAreStripedByIndex() {
        for (int row = 0; row < 5; ++row) {
            list_->appendRow(makeRow("020-1", "Anna Berg"));
        }
        list_->publishRows();
        for (int row = 0; row < 5; ++row) {
            // Rows with an even index are white, the others green; the column plays no part.
            const QColor expected = row % 2 == 0 ? QColor(255, 255, 255) : QColor(214, 248, 216);
            QCOMPARE(list_->data(list_->index(row, 2), Qt::BackgroundRole).value<QBrush>().color(), expected);
            QCOMPARE(list_->data(list_->index(row, 2), Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 0, 0));
        }
        // Rows behind kept ones go on alternating.
        list_->appendRow(makeRow("020-2", "Bo Berg"));
        list_->publishRows();
        QCOMPARE(list_->data(list_->index(5, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(214, 248, 216));

        // The painted list shows the stripes.
        listView_->setUpColumns(columnSettings({"0", "1", "2", "3", "4", "5"}, {"90", "90", "90", "90", "40", "70"}));
        view_->resize(500, 200);
        const QImage image = view_->viewport()->grab().toImage();
        const int rowHeight = view_->rowHeight(0);
        // The pixel at 80 lies in the first column, 90 wide, to the right of its short phone
        // number, at half the height of the row. It therefore shows the background and not a
        // letter. The next check does the same one row lower.
        QCOMPARE(QColor(image.pixel(80, rowHeight / 2)), QColor(255, 255, 255));
        QCOMPARE(QColor(image.pixel(80, rowHeight + rowHeight / 2)), QColor(214, 248, 216));
    }

    void appendedRowsReachTheViewInOneInsertion() {
        QSignalSpy inserted(list_.get(), &QAbstractItemModel::rowsInserted);
        for (int row = 0; row < 1000; ++row) {
            list_->appendRow(makeRow("020-1", "Anna Berg"));
        }
        // rowCount() is what the view knows of, storedRowCount() what has been appended. They
        // differ until publishRows() is called.
        QCOMPARE(list_->rowCount(), 0);
        QCOMPARE(list_->storedRowCount(), 1000);
        list_->publishRows();
        // The second call has nothing new to publish and must emit no signal, so the spy still
        // counts one insertion.
        list_->publishRows();
        QCOMPARE(inserted.size(), 1);
        // The signal's arguments are the parent, the first row and the last row, the last one
        // included: 0 to 999 for a thousand rows.
        QCOMPARE(inserted[0][1].toInt(), 0);
        QCOMPARE(inserted[0][2].toInt(), 999);
        QCOMPARE(list_->rowCount(), 1000);
        QCOMPARE(view_->model()->rowCount(), 1000);
    }

    void cellsComeBackAsBytesAndShowDecoded() {
        // Longer than the 255 bytes that cellText() gives back. The view's text is not cut there
        // and shows all 300 characters.
        const std::string longName(300, 'n');
        list_->appendRow(makeRow("020-1", "M\xfcller"));
        list_->appendRow(makeRow("020-2", longName, "", false));
        list_->publishRows();
        QCOMPARE(list_->cellText(0, 1), std::string_view("M\xfcller"));
        QCOMPARE(list_->data(list_->index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("Müller"));
        QCOMPARE(list_->cellText(0, 3), std::string_view("Station Road"));
        QCOMPARE(list_->cellText(1, 1).size(), std::size_t(255));
        QCOMPARE(list_->data(list_->index(1, 1), Qt::DisplayRole).toString().size(), 300);
        // A row without a street gives an empty street cell, and the postal code behind it is
        // still found under column 5.
        QCOMPARE(list_->cellText(1, 3), std::string_view());
        QCOMPARE(list_->cellText(1, 5), std::string_view("1234AB"));
        // There are only two rows; reading past the last one gives an empty text.
        QCOMPARE(list_->cellText(2, 0), std::string_view());
    }

    // The euro sign has a different byte in each code page.
    void cellsDecodeWithTheConfiguredCodePage_data() {
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<QByteArray>("bytes");
        // The byte 0x80 is the euro sign in windows-1252 and 0xa4 is in ISO-8859-15, while 0xfc is
        // the same letter in both. Decoding with the wrong table would thus show in the first
        // character only.
        QTest::newRow("windows-1252") << "windows-1252" << QByteArray("\x80 M\xfcller");
        QTest::newRow("ISO-8859-15") << "ISO-8859-15" << QByteArray("\xa4 M\xfcller");
        QTest::newRow("unknown name: windows-1252") << "no-such-code-page" << QByteArray("\x80 M\xfcller");
    }
    void cellsDecodeWithTheConfiguredCodePage() {
        QFETCH(QString, codePage);
        QFETCH(QByteArray, bytes);
        const QString shown = QStringLiteral("\u20ac M\u00fcller");
        AppSettings settings;
        settings.dataCodepage = codePage.toStdString();
        // The list is given this DataText and must not outlive it; declared first, it is destroyed
        // last.
        const DataText dataText(settings);
        ResultList list(dataText);
        list.appendRow(makeRow("020-1", bytes.toStdString()));
        list.publishRows();
        QCOMPARE(list.data(list.index(0, 1), Qt::DisplayRole).toString(), shown);
        std::string encoded;
        // The way back must give the same bytes. For the unknown name this shows that encoding
        // falls back to windows-1252 just as decoding does.
        QVERIFY(dataText.encode(shown, encoded));
        QCOMPARE(QByteArray::fromStdString(encoded), bytes);
    }

    void selectionCountsWholeRows() {
        for (int row = 0; row < 10; ++row) {
            list_->appendRow(makeRow("020-1", "Anna Berg"));
        }
        list_->publishRows();
        QCOMPARE(listView_->selectedCount(), 0);
        QItemSelectionModel* selection = view_->selectionModel();
        // The Rows flag widens each selection to all columns of the row, although the indexes
        // given are only in column 0.
        const auto rows = QItemSelectionModel::Select | QItemSelectionModel::Rows;
        selection->select(QItemSelection(list_->index(1, 0), list_->index(3, 0)), rows);
        selection->select(QItemSelection(list_->index(3, 0), list_->index(4, 0)), rows);
        selection->select(list_->index(8, 0), rows);
        // Rows 1 to 3, 3 to 4 and 8 are five different rows. Row 3 was selected twice and counts
        // once, and the six cells of a row count as one.
        QCOMPARE(listView_->selectedCount(), 5);
        QVERIFY(listView_->isRowSelected(4));
        QVERIFY(!listView_->isRowSelected(5));
        QVERIFY(listView_->isRowSelected(8));

        listView_->selectAllRows();
        QCOMPARE(listView_->selectedCount(), 10);
        list_->clearRows();
        // Clearing the list must take the selection with it; a count left over would speak of rows
        // that are gone.
        QCOMPARE(listView_->selectedCount(), 0);
        listView_->selectAllRows();  // on an empty list
        QCOMPARE(listView_->selectedCount(), 0);
    }

    void selectAllTakesInTheRowsNotYetShown() {
        list_->appendRow(makeRow("020-1", "Anna Berg"));
        list_->publishRows();
        list_->appendRow(makeRow("020-2", "Bo Berg"));
        // The second row is stored but not published. Selecting all has to publish it first, since
        // only rows the view knows of can be selected.
        listView_->selectAllRows();
        QCOMPARE(list_->rowCount(), 2);
        QCOMPARE(listView_->selectedCount(), 2);
    }

    void clearingFreesTheRows() {
        list_->appendRow(makeRow("020-1", "Anna Berg"));
        list_->publishRows();
        // One row is published and one is not when the list is cleared; both must go, with the
        // storage they took. The row appended afterwards becomes row 0 again.
        list_->appendRow(makeRow("020-2", "Bo Berg"));
        list_->clearRows();
        QCOMPARE(list_->rowCount(), 0);
        QCOMPARE(list_->storedRowCount(), 0);
        QCOMPARE(list_->storageBytes(), std::size_t(0));
        list_->appendRow(makeRow("020-3", "Cy Berg"));
        list_->publishRows();
        QCOMPARE(list_->cellText(0, 0), std::string_view("020-3"));
    }

    void headerClicksDoNotSort() {
        // Appended with the higher number first, so that an ascending sort set off by the click
        // would change the first row.
        list_->appendRow(makeRow("020-2", "Bo Berg"));
        list_->appendRow(makeRow("020-1", "Anna Berg"));
        list_->publishRows();
        view_->show();
        QHeaderView* header = view_->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(0) + 5, 5));
        QCOMPARE(list_->cellText(0, 0), std::string_view("020-2"));
    }

    // Home and End go to the first and last row, keeping the column, and
    // select as the other moves do; Shift extends the selection from the
    // anchor, Ctrl moves without selecting.
    void homeAndEndMoveToTheFirstAndLastRow_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("currentRow");
        QTest::addColumn<QList<int>>("selected");
        const int none = int(Qt::NoModifier);
        const int shift = int(Qt::ShiftModifier);
        const int control = int(Qt::ControlModifier);
        QTest::newRow("Home") << int(Qt::Key_Home) << none << 0 << QList<int>{0};
        QTest::newRow("End") << int(Qt::Key_End) << none << 9 << QList<int>{9};
        QTest::newRow("Shift+Home") << int(Qt::Key_Home) << shift << 0 << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("Shift+End") << int(Qt::Key_End) << shift << 9 << QList<int>{5, 6, 7, 8, 9};
        QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << control << 0 << QList<int>{5};
        QTest::newRow("Ctrl+End") << int(Qt::Key_End) << control << 9 << QList<int>{5};
    }
    void homeAndEndMoveToTheFirstAndLastRow() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, currentRow);
        QFETCH(QList<int>, selected);
        for (int row = 0; row < 10; ++row) {
            list_->appendRow(makeRow("020-" + std::to_string(row), "Anna Berg"));
        }
        list_->publishRows();
        listView_->setUpColumns(columnSettings({"0", "1", "2", "3", "4", "5"}, {"90", "90", "90", "90", "40", "70"}));
        view_->resize(500, 120);
        view_->show();
        view_->setFocus();
        // Row 5 picked with a click on its street.
        const QRect picked = view_->visualRect(list_->index(5, 3));
        QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, picked.center());
        QCOMPARE(listView_->selectedCount(), 1);

        QTest::keyClick(view_.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(view_->currentIndex().row(), currentRow);
        // With Ctrl the table checks only the row; the column is left open.
        if (modifiers != int(Qt::ControlModifier)) {
            QCOMPARE(view_->currentIndex().column(), 3);
        }
        // The selection is gathered row by row, so that a failure shows whether rows are missing
        // or too many are selected.
        QList<int> selectedRows;
        for (int row = 0; row < 10; ++row) {
            if (listView_->isRowSelected(row)) {
                selectedRows << row;
            }
        }
        QCOMPARE(selectedRows, selected);
        // The row moved to is in view.
        QVERIFY(view_->viewport()->rect().contains(view_->visualRect(view_->currentIndex())));
    }

    void homeAndEndOnAnEmptyListSelectNothing() {
        view_->show();
        for (const Qt::Key key : {Qt::Key_Home, Qt::Key_End}) {
            QTest::keyClick(view_.get(), key);
            // With no row to go to, the current index must stay invalid, and no key may select
            // anything.
            QVERIFY(!view_->currentIndex().isValid());
            QCOMPARE(listView_->selectedCount(), 0);
        }
    }

    // A cell cut at its column's edge shows its whole text (as the list
    // shows it, line breaks as blanks) as a tooltip; a whole cell shows none.
    void cutCellShowsItsWholeTextAsATooltip_data() {
        QTest::addColumn<QByteArray>("name");
        // The name column's width: a number of pixels, or its text's width
        // (-1) or one pixel less (-2).
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("toolTip");
        const QByteArray longName = "Hendrika Elisabeth Wilhelmina  van der Zwaluwenburg-Oosterhout";
        // An empty tooltip text in the table stands for no tooltip at all. The names have two
        // blanks in a row in places, and the tooltip must keep both.
        QTest::newRow("long name cut") << longName << 140 << QString::fromLatin1(longName);
        QTest::newRow("short name whole") << QByteArray("Anna  Berg") << 140 << QString();
        // This row and the next fix the limit to the pixel: a column exactly as wide as its
        // contents cuts nothing, one pixel less does.
        QTest::newRow("column as wide as its text") << longName << -1 << QString();
        QTest::newRow("one pixel narrower") << longName << -2 << QString::fromLatin1(longName);
        QTest::newRow("line break shown as a blank")
            << QByteArray("Hendrika\nElisabeth Wilhelmina  van der Zwaluwenburg") << 140
            << QStringLiteral("Hendrika Elisabeth Wilhelmina  van der Zwaluwenburg");
        // The literal is cut in pieces because a hexadecimal escape takes in every hex digit that
        // follows it: the "e" after \xe9 would become part of the number.
        QTest::newRow("decoded from the code page")
            << QByteArray(
                   "Ren\xe9"
                   "e Fran\xe7"
                   "oise  M\xfc"
                   "ller-L\xfc"
                   "denscheid-Oberhausen")
            << 140 << QStringLiteral("Renée Françoise  Müller-Lüdenscheid-Oberhausen");
    }
    void cutCellShowsItsWholeTextAsATooltip() {
        QFETCH(QByteArray, name);
        QFETCH(int, width);
        QFETCH(QString, toolTip);
        list_->appendRow(makeRow("020-1", name.toStdString()));
        list_->publishRows();
        listView_->setUpColumns(
            columnSettings({"0", "1", "2", "3", "4", "5"}, {"90", "140", "90", "90", "40", "70"}));
        view_->resize(560, 120);
        view_->show();
        if (width < 0) {
            view_->resizeColumnToContents(1);
            // columnWidth() is now the width the contents need. With -1 the sum adds 0 and keeps
            // it, with -2 it takes one pixel away.
            view_->horizontalHeader()->resizeSection(1, view_->columnWidth(1) + width + 1);
        } else {
            view_->horizontalHeader()->resizeSection(1, width);
        }
        // The tooltip belongs to the whole application, so one left from an earlier row of the
        // table could pass for the one expected here.
        hideToolTip();
        QVERIFY(!QToolTip::isVisible());
        askForToolTip(view_->visualRect(list_->index(0, 1)).center());
        // The event is handled before askForToolTip() returns, so the tooltip can be checked at
        // once, without waiting.
        QCOMPARE(QToolTip::isVisible(), !toolTip.isEmpty());
        if (!toolTip.isEmpty()) {
            QCOMPARE(QToolTip::text(), toolTip);
        }
        // The cell beside it is whole; below the last row there is no cell.
        hideToolTip();
        askForToolTip(view_->visualRect(list_->index(0, 0)).center());
        QVERIFY(!QToolTip::isVisible());
        // Three row heights below the only row lies under the last row, where the view finds no
        // cell to speak for.
        askForToolTip(view_->visualRect(list_->index(0, 1)).center() + QPoint(0, 3 * view_->rowHeight(0)));
        QVERIFY(!QToolTip::isVisible());
        // What the exports read is the cell's bytes.
        QCOMPARE(list_->cellText(0, 1), std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
        hideToolTip();
    }

private:
    // What hovering the viewport at `position` long enough does.
    void askForToolTip(const QPoint& position) {
        QHelpEvent event(QEvent::ToolTip, position, view_->viewport()->mapToGlobal(position));
        QApplication::sendEvent(view_->viewport(), &event);
    }
    // A mouse press puts a shown tooltip away at once (it leaves on a timer
    // otherwise); on the header, which does not sort, it changes nothing.
    void hideToolTip() {
        QWidget* header = view_->horizontalHeader()->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), header->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header, &press);
        // The release completes the click, so the header is not left with a button held down. It
        // names no button as still pressed, since that argument is the state after the event.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), header->mapToGlobal(QPointF(2, 2)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(header, &release);
    }

    // Shared by all tests, as init() does not make a new one. It is declared before list_, which
    // is built on it, and so is destroyed after it.
    DataText dataText_{"windows-1252"};
    std::unique_ptr<ResultList> list_;
    std::unique_ptr<ResultTableView> view_;
    // Declared after the view and the list, so that it also goes first if the pointers are
    // destroyed without cleanup().
    std::unique_ptr<ResultListView> listView_;
};

QTEST_MAIN(ResultListTest)
#include "result_list_test.moc"
