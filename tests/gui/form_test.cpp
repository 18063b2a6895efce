// The search form: the town and street pickers, the postal-code filter and
// the phone edits, through the real widgets.

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

#include "app/Pickers.h"
#include "GuiFixture.h"

using namespace quorvale;
using namespace quorvale::testing;

namespace {

// The texts come out in the picker's own order, fixed first entry included, so comparing the list
// checks order and completeness together.
QStringList entries(const QComboBox& box) {
    QStringList texts;
    for (int index = 0; index < box.count(); ++index) {
        texts << box.itemText(index);
    }
    return texts;
}

// The match is exact and case-sensitive. A missing entry ends the whole run: passed on, the -1
// would merely clear the picker's selection and the test would fail somewhere less clear.
int entryOf(const QComboBox& box, const QString& text) {
    const int index = box.findText(text);
    if (index < 0) {
        qFatal("no entry %s", qPrintable(text));
    }
    return index;
}

// Plain values copied out while the list is open, so they can still be compared after popupOf has
// closed it.
struct PopupLook {
    // The list's lower edge, from the picker's top.
    int bottom = 0;
    int rowHeight = 0;
    // Only rows lying wholly inside the viewport count; one cut at the edge does not.
    int rowsShown = 0;
    Qt::ScrollBarPolicy scrollBarPolicy = Qt::ScrollBarAlwaysOff;
    bool scrollBarShown = false;
    bool lastRowReachable = false;
};

// Drops the picker's list, reads how it looks and closes it again.
PopupLook popupOf(QComboBox& picker) {
    // The list must be open before anything is read: its geometry and the scroll bar's visibility
    // mean nothing until it is laid out on the screen.
    picker.showPopup();
    QAbstractItemView& view = *picker.view();
    PopupLook look;
    const QWidget& popup = *view.window();
    // The popup is a window of its own, placed in screen coordinates, so the picker's top is
    // mapped to those too. QRect::bottom() is the last row of pixels inside, hence the 1: a popup
    // at 300 with height 230 has bottom() 529, and with the picker's top at 280 the result is 250.
    look.bottom = popup.geometry().bottom() + 1 - picker.mapToGlobal(QPoint(0, 0)).y();
    look.rowHeight = view.sizeHintForRow(0);
    for (int row = 0; row < picker.count(); ++row) {
        look.rowsShown += view.viewport()->rect().contains(view.visualRect(picker.model()->index(row, 0))) ? 1 : 0;
    }
    look.scrollBarPolicy = view.verticalScrollBarPolicy();
    look.scrollBarShown = view.verticalScrollBar()->isVisible();
    // Scrolls only after the rows are counted and the bar is read, since this moves the rows that
    // the count looks at.
    view.scrollTo(picker.model()->index(picker.count() - 1, 0));
    look.lastRowReachable =
        view.viewport()->rect().contains(view.visualRect(picker.model()->index(picker.count() - 1, 0)));
    picker.hidePopup();
    return look;
}

}  // namespace

// Qt Test calls the private slots by name: init and cleanup surround each test, and a slot ending
// in _data fills the table whose rows the slot of the same name then runs through. The tests act
// on the widgets of program_ and compare what these show afterwards.
class FormTest : public QObject, private ProgramFixture {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every row of a data table as well as before every plain test, so each begins
    // with a newly started program.
    void init() {
        makeDirectory();
        startProgram();
    }
    void cleanup() { endProgram(); }

    void townsAreSortedWithoutCaseAndTheFirstSevenLinesNotOffered() {
        const QComboBox& towns = program_->window().townPicker();
        // Plain character order would put "Gamma" before "beta", as capitals come first there.
        QCOMPARE(entries(towns), QStringList({"(Search in all towns)", "Alpha", "beta", "delta", "Gamma", "zeta"}));
        QCOMPARE(towns.currentIndex(), 0);
        QCOMPARE(towns.itemData(0).toInt(), 0);
        // The item data is the town's own number, not its place in the picker: "zeta" is at index
        // 5 but carries 10.
        QCOMPARE(towns.itemData(entryOf(towns, "zeta")).toInt(), 10);
        QCOMPARE(towns.itemData(entryOf(towns, "Gamma")).toInt(), 13);
        // The hidden header lines still name their towns in the table.
        QCOMPARE(program_->state().towns->record(3)->name, std::string("Hidden Three"));
    }

    void pickingATownListsItsStreetsInListOrder() {
        QComboBox& towns = program_->window().townPicker();
        QComboBox& streets = program_->window().streetPicker();
        towns.setCurrentIndex(entryOf(towns, "zeta"));
        QCOMPARE(entries(streets),
                 QStringList({"(Search in all streets)", "Station Road", "Abbey Lane", "Mill Street"}));
        QCOMPARE(streets.currentIndex(), 0);

        // Leaves the first entry, so that the check after the next change of town proves the
        // selection was reset.
        streets.setCurrentIndex(2);
        towns.setCurrentIndex(entryOf(towns, "Alpha"));
        QCOMPARE(entries(streets), QStringList({"(Search in all streets)", "High Street"}));
        QCOMPARE(streets.currentIndex(), 0);

        towns.setCurrentIndex(entryOf(towns, "beta"));  // a town without streets
        QCOMPARE(entries(streets), QStringList({"(Search in all streets)"}));

        // Lists the three streets again first; coming straight from "beta", the picker would
        // already hold a single entry and the next step would prove nothing.
        towns.setCurrentIndex(entryOf(towns, "zeta"));
        towns.setCurrentIndex(0);
        QCOMPARE(entries(streets), QStringList({"(Search in all streets)"}));
    }

    void theKeyboardPicksATownToo() {
        QComboBox& towns = program_->window().townPicker();
        towns.setCurrentIndex(entryOf(towns, "Gamma"));
        QTest::keyClick(&towns, Qt::Key_Down);
        QCOMPARE(towns.currentText(), QStringLiteral("zeta"));
        // The first entry and the three streets of "zeta": the street list follows a key press as
        // it follows a call.
        QCOMPARE(program_->window().streetPicker().count(), 4);
    }

    void postalCodeRefusesTypedSpacesAndASeventhCharacter() {
        QLineEdit& postalCode = program_->window().postalCodeEdit();
        QTest::keyClicks(&postalCode, "ab 1 2");
        QCOMPARE(postalCode.text(), QStringLiteral("AB12"));
        // Four of the six places are taken, so "c" and "d" go in while "e" and "f" are refused.
        QTest::keyClicks(&postalCode, "cdef");
        QCOMPARE(postalCode.text(), QStringLiteral("AB12CD"));
    }

    // A paste keeps its blanks and is upper case; the limit counts the
    // characters besides the blanks, so that "3854 VJ" keeps its last letter,
    // and what is beyond it goes from the end of the paste.
    void pastedPostalCodeKeepsItsBlanksAndEveryCharacterUpToTheLimit_data() {
        QTest::addColumn<QString>("before");
        // Where in the earlier text the paste goes in.
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a code with its blank") << QString() << 0 << "3854 vj"
                                               << "3854 VJ";
        QTest::newRow("blanks around and inside") << QString() << 0 << " 1 2 3 4 "
                                                  << " 1 2 3 4 ";
        // Seven characters besides the blank: "1ab2cd" fills the six places and the "9" is
        // dropped.
        QTest::newRow("one character too many") << QString() << 0 << "1a b2cd9"
                                                << "1A B2CD";
        // "1234" leaves two places, so "ab" and the blank go in at the caret and "cd" is dropped;
        // the digits already there stay.
        QTest::newRow("into the middle of a code") << "1234" << 2 << "ab cd"
                                                   << "12AB 34";
    }
    void pastedPostalCodeKeepsItsBlanksAndEveryCharacterUpToTheLimit() {
        QFETCH(QString, before);
        QFETCH(int, caret);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QLineEdit& postalCode = program_->window().postalCodeEdit();
        postalCode.setText(before);
        // Comes after setText, which moves the cursor to the end.
        postalCode.setCursorPosition(caret);
        QGuiApplication::clipboard()->setText(pasted);
        postalCode.paste();
        QCOMPARE(postalCode.text(), shown);
    }

    // Upper case only where the data code page has the capital: Greek "Μ"
    // for "µ" is not in windows-1252, and Find would refuse it.
    void postalCodeUpperCaseKeepsToTheCodePage_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ASCII letters") << QStringLiteral("ab") << QStringLiteral("AB");
        QTest::newRow("micro sign stays") << QStringLiteral("1µ") << QStringLiteral("1µ");
        QTest::newRow("a-umlaut") << QStringLiteral("ä") << QStringLiteral("Ä");
        QTest::newRow("y-diaeresis to its capital at 0x9F") << QStringLiteral("ÿ") << QStringLiteral("Ÿ");
        // Full upper-casing would turn it into the two letters "SS".
        QTest::newRow("sharp s has no capital") << QStringLiteral("ß") << QStringLiteral("ß");
    }
    void postalCodeUpperCaseKeepsToTheCodePage() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QLineEdit& postalCode = program_->window().postalCodeEdit();
        // Each character is sent as the text of a key event without a key code of its own, which
        // also works for letters outside ASCII.
        for (const QChar character : typed) {
            QTest::sendKeyEvent(QTest::Click, &postalCode, Qt::Key_unknown, QString(character), Qt::NoModifier);
        }
        QCOMPARE(postalCode.text(), shown);
        std::string bytes;
        QVERIFY(program_->dataText().encode(postalCode.text(), bytes));
    }

    // The number takes digits only; the area code takes a number written
    // whole too (lookups_test), but no letter.
    void phoneEditsTakeNoLetter_data() {
        QTest::addColumn<bool>("areaCode");
        QTest::addColumn<QString>("typed");
        // The text expected after typing, which the refused pastes must then leave unchanged.
        QTest::addColumn<QString>("pasted");
        // Typing drops the offending characters one by one: "a", "x" and "+" go, while digits,
        // blank and hyphen stay.
        QTest::newRow("area code") << true << "0a2 -x0+9"
                                   << "02 -09";
        QTest::newRow("number") << false << "0a2 -x0+9"
                                << "0209";
    }
    void phoneEditsTakeNoLetter() {
        QFETCH(bool, areaCode);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QLineEdit& edit = areaCode ? program_->window().areaCodeEdit() : program_->window().numberEdit();
        QTest::keyClicks(&edit, typed);
        QCOMPARE(edit.text(), pasted);
        // A paste with a letter in it is refused whole, not filtered as typing is: not even the
        // "12" arrives.
        QGuiApplication::clipboard()->setText(QStringLiteral("12-3x"));
        edit.paste();
        QCOMPARE(edit.text(), pasted);
        // The hyphen alone is enough to refuse a paste here. The area code edit accepts hyphens,
        // so this check is for the number only.
        if (!areaCode) {
            QGuiApplication::clipboard()->setText(QStringLiteral("12-34"));
            edit.paste();
            QCOMPARE(edit.text(), pasted);
        }
    }

    // Case and outer blanks stay, unlike in the postal code.
    void surnameIsTakenAsTyped() {
        QLineEdit& surname = program_->window().surnameEdit();
        QTest::keyClicks(&surname, " de Vries ");
        QCOMPARE(surname.text(), QStringLiteral(" de Vries "));
    }

    // The drop-down list reaches down to about the template's drop-down
    // height, 154 dialog units (250 pixels) from the picker's top, and shows
    // a vertical scroll bar exactly when it holds more entries than it shows.
    void pickerListsScrollWhenTheyHoldMoreThanTheyShow_data() {
        QTest::addColumn<bool>("townPicker");
        // Street picker: entries against those a full list shows.
        QTest::addColumn<int>("entriesBeyondShown");
        QTest::addColumn<bool>("scrolls");
        // The second column is not used for the town picker.
        QTest::newRow("town picker, 2,006 entries") << true << 0 << true;
        // Far enough below zero that the count is clamped: no streets are listed and the first
        // entry stands alone.
        QTest::newRow("street picker, first entry only") << false << -1000 << false;
        QTest::newRow("street picker, one fewer than shown") << false << -1 << false;
        QTest::newRow("street picker, as many as shown") << false << 0 << false;
        QTest::newRow("street picker, one more than shown") << false << 1 << true;
        QTest::newRow("street picker, 100 more") << false << 100 << true;
    }
    void pickerListsScrollWhenTheyHoldMoreThanTheyShow() {
        QFETCH(bool, townPicker);
        QFETCH(int, entriesBeyondShown);
        QFETCH(bool, scrolls);
        std::string towns = fixtureTowns;
        for (int n = 0; n < 2000; ++n) {
            towns += std::to_string(100 + n) + ";Town " + std::to_string(n) + "\n";
        }
        // A directory and program of this test's own, beside the fixture's, because the longer
        // town file has to be written before the program starts up.
        ProgramDirectory directory;
        directory.dir.write("town.txt", towns);
        Program program(directory.path());
        program.startUp();
        QComboBox& townBox = program.window().townPicker();
        // The 2,000 added towns and the six entries the fixture's file gives.
        QCOMPARE(townBox.count(), 2006);
        // The town list is certain to overflow, so its rowsShown serves as the measure of a full
        // list for the street cases, whatever the row height of the platform's style.
        const PopupLook full = popupOf(townBox);
        const int dropDownBottom = 250;
        // The list may end short of the limit by less than one row: with rows of 15 pixels, from
        // 236 to 250.
        QVERIFY2(full.bottom <= dropDownBottom && full.bottom > dropDownBottom - full.rowHeight,
                 qPrintable(QString::number(full.bottom)));
        QVERIFY(full.scrollBarShown);
        QVERIFY(full.rowsShown >= 14);

        QComboBox& picker = townPicker ? townBox : program.window().streetPicker();
        if (!townPicker) {
            StringList streets;
            // One less than the entries wanted, as the picker adds its first entry itself. If a
            // full list shows 15, "one more than shown" lists 15 streets and gives 16 entries.
            for (int n = 0; n < std::max(0, full.rowsShown + entriesBeyondShown - 1); ++n) {
                const std::string name = "Street " + std::to_string(n);
                streets.append(name);
            }
            // Fills the picker directly, without choosing a town, so the number of streets can be
            // set freely.
            listStreets(picker, streets, program.dataText());
            QCOMPARE(picker.count(), std::max(1, full.rowsShown + entriesBeyondShown));
        }
        const PopupLook look = popupOf(picker);
        QCOMPARE(look.scrollBarPolicy, Qt::ScrollBarAsNeeded);
        QCOMPARE(look.scrollBarShown, scrolls);
        QVERIFY2(look.bottom <= dropDownBottom, qPrintable(QString::number(look.bottom)));
        // Every entry can be reached: all are shown, or the bar scrolls to the last.
        QCOMPARE(look.rowsShown, std::min(picker.count(), full.rowsShown));
        QCOMPARE(look.lastRowReachable, true);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is declared in a source file.
QTEST_MAIN(FormTest)
#include "form_test.moc"
