// What a screen reader learns of the window, through Qt's accessibility
// interfaces: each control's name, the pickers' entries, the list's headers,
// cells and current row, the status bar and what the window announces. The
// offscreen platform has no accessibility bridge: the window's own reports
// are read through the recorder it makes them through.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTableView>
#include <QtTest>

#include "GuiFixture.h"
#include "results/ResultList.h"
#include "ui/AccessibleReports.h"

using namespace quorvale;
using namespace quorvale::testing;

namespace {

QString nameOf(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface != nullptr ? iface->text(QAccessible::Name) : QStringLiteral("(no interface)");
}

// One report of the window's to assistive technology, as the recorder saw it.
struct Report {
    QAccessible::Event type;
    QAccessibleInterface* iface;
    QAccessible::Role role;
    QString name;
};

// Records every report the window makes while it lives.
class ReportRecorder {
public:
    ReportRecorder() {
        setAccessibleReportRecorder([this](QAccessibleEvent& event) {
            QAccessibleInterface* iface = event.accessibleInterface();
            reports.push_back({event.type(), iface, iface != nullptr ? iface->role() : QAccessible::NoRole,
                               iface != nullptr ? iface->text(QAccessible::Name) : QString()});
        });
    }
    ~ReportRecorder() { setAccessibleReportRecorder({}); }
    ReportRecorder(const ReportRecorder&) = delete;
    ReportRecorder& operator=(const ReportRecorder&) = delete;

    // The names of the reports of `type`, in their order.
    QStringList names(QAccessible::Event type) const {
        QStringList found;
        for (const Report& report : reports) {
            if (report.type == type) {
                found << report.name;
            }
        }
        return found;
    }

    std::vector<Report> reports;
};

}  // namespace

class AccessibilityTest : public QObject, private ProgramFixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The interfaces are only built while a reader is active.
        QAccessible::setActive(true);
    }
    void init() {
        makeDirectory(subscribers(30, {"Smith", "Jones"}));
        startProgram({.scanWindowSize = 256, .refreshInterval = std::chrono::nanoseconds(0)});
    }
    void cleanup() { endProgram(); }

    void everyControlHasAName_data() {
        QTest::addColumn<int>("controlId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::newRow("town") << int(townPickerId) << "Town" << int(QAccessible::ComboBox);
        QTest::newRow("area code") << int(areaCodeEditId) << "Phone area code" << int(QAccessible::EditableText);
        QTest::newRow("number") << int(numberEditId) << "Phone number" << int(QAccessible::EditableText);
        QTest::newRow("street") << int(streetPickerId) << "Street" << int(QAccessible::ComboBox);
        QTest::newRow("postal code") << int(postalCodeEditId) << "Postal code" << int(QAccessible::EditableText);
        QTest::newRow("surname") << int(surnameEditId) << "Surname" << int(QAccessible::EditableText);
        QTest::newRow("keep results") << int(keepResultsBoxId) << "Keep results" << int(QAccessible::CheckBox);
        QTest::newRow("find") << int(findButtonId) << "Find" << int(QAccessible::Button);
        QTest::newRow("list") << int(resultListId) << "Results" << int(QAccessible::Table);
        QTest::newRow("progress") << int(progressBarId) << "Search progress" << int(QAccessible::ProgressBar);
        QTest::newRow("status") << int(statusTextId) << "Not searching" << int(QAccessible::StatusBar);
    }
    void everyControlHasAName() {
        QFETCH(int, controlId);
        QFETCH(QString, name);
        QFETCH(int, role);
        QWidget* control = program_->window().control(controlId);
        QVERIFY(control != nullptr);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
        QVERIFY(iface != nullptr);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(int(iface->role()), role);
    }

    // A picker's name stays its label's; the picked entry is its value.
    void pickersKeepTheirNameWhenAnEntryIsPicked() {
        QComboBox& towns = program_->window().townPicker();
        towns.setCurrentIndex(towns.findText("zeta"));
        QCOMPARE(nameOf(&towns), QStringLiteral("Town"));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&towns);
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("zeta"));
    }

    void headersCarryTheirTitlesAndCellsTheirText() {
        program_->window().surnameEdit().setText(QStringLiteral("Smith"));
        program_->dispatchCommand(findButtonId);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&program_->window().resultView());
        QAccessibleTableInterface* table = list->tableInterface();
        QVERIFY(table != nullptr);
        QCOMPARE(table->columnCount(), int(resultCellCount));
        QCOMPARE(table->rowCount(), 15);
        const QStringList titles = configuredTitles();
        const QStringList firstRow = {"020-100000", "Anna  Smith", "zeta", "Station Road", "-", "1000AB"};
        for (int column = 0; column < firstRow.size(); ++column) {
            QAccessibleInterface* cell = table->cellAt(0, column);
            QVERIFY(cell != nullptr);
            QCOMPARE(cell->text(QAccessible::Name), firstRow[column]);
            const QList<QAccessibleInterface*> headers = cell->tableCellInterface()->columnHeaderCells();
            // Qt 6.4 makes these without keeping them: in the cache they are
            // freed with it instead of leaking.
            for (QAccessibleInterface* header : headers) {
                QAccessible::registerAccessibleInterface(header);
            }
            QCOMPARE(headers.size(), 1);
            QCOMPARE(headers[0]->text(QAccessible::Name), titles[column]);
            QCOMPARE(headers[0]->role(), QAccessible::ColumnHeader);
        }
        QCOMPARE(table->cellAt(14, 0)->text(QAccessible::Name), QStringLiteral("020-100028"));
    }

    // The status panel's name is the text it shows at every turn of a search.
    // (The change events that carry it to a reader need an accessibility
    // bus: tests/atspi_check.py follows them.)
    void statusNameFollowsItsText() {
        QLabel& status = program_->window().statusText();
        program_->window().surnameEdit().setText(QStringLiteral("Smith"));
        std::vector<QString> named;
        EveryTurn watch(*program_, [&](int) {
            QCOMPARE(nameOf(&status), status.text());
            named.push_back(nameOf(&status));
        });
        program_->dispatchCommand(findButtonId);
        QVERIFY(named.size() > 2);
        QCOMPARE(named.front(), QStringLiteral("0 records matching your search criteria"));
        QCOMPARE(nameOf(&status), QStringLiteral("15 records matching your search criteria"));
    }

    // A closed picker's value is where a reader looks for it: its text.
    void pickersReadTheirEntryAsTheirText() {
        QComboBox& towns = program_->window().townPicker();
        QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&towns)->textInterface();
        QVERIFY(text != nullptr);
        QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("(Search in all towns)"));
        towns.setCurrentIndex(towns.findText("zeta"));
        QCOMPARE(text->characterCount(), 4);
        QCOMPARE(text->text(0, -1), QStringLiteral("zeta"));
        QCOMPARE(text->text(1, 3), QStringLiteral("et"));
    }

    // Down and Up on the closed, focused picker report the new entry as
    // focused, each time as another object (a reader says nothing when the
    // focus "moves" to the object it is on), and that entry is the picker's child.
    void arrowKeysOnAPickerReportTheNewEntry_data() {
        QTest::addColumn<int>("controlId");
        QTest::newRow("town") << int(townPickerId);
        QTest::newRow("street") << int(streetPickerId);
    }
    void arrowKeysOnAPickerReportTheNewEntry() {
        QFETCH(int, controlId);
        MainWindow& window = program_->window();
        if (controlId == streetPickerId) {
            window.townPicker().setCurrentIndex(window.townPicker().findText("zeta"));
        }
        auto* picker = qobject_cast<QComboBox*>(window.control(controlId));
        QVERIFY(picker != nullptr && picker->count() >= 3);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        picker->setFocus();
        ReportRecorder recorder;
        QTest::keyClick(picker, Qt::Key_Down);
        QTest::keyClick(picker, Qt::Key_Down);
        QTest::keyClick(picker, Qt::Key_Up);
        QCOMPARE(recorder.names(QAccessible::Focus),
                 QStringList({picker->itemText(1), picker->itemText(2), picker->itemText(1)}));
        QCOMPARE(recorder.reports.size(), std::size_t(3));
        for (const Report& report : recorder.reports) {
            QCOMPARE(report.role, QAccessible::ListItem);
        }
        QVERIFY(recorder.reports[0].iface != recorder.reports[1].iface);
        QVERIFY(recorder.reports[1].iface != recorder.reports[2].iface);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(picker);
        QCOMPARE(iface->childCount(), 1);
        QCOMPARE(iface->child(0), recorder.reports[2].iface);
        QCOMPARE(iface->indexOfChild(recorder.reports[2].iface), 0);
        QCOMPARE(recorder.reports[2].iface->parent(), iface);
        // A change the program makes (New search) is not the user's: nothing.
        program_->dispatchCommand(newSearchCommand);
        QCOMPARE(recorder.reports.size(), std::size_t(3));
    }

    // The end of a search is said once, with the final count, also when the
    // search is cancelled; nothing at its refreshes.
    void theEndOfASearchIsAnnouncedOnce_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("read to the end") << false;
        QTest::newRow("cancelled") << true;
    }
    void theEndOfASearchIsAnnouncedOnce() {
        QFETCH(bool, cancel);
        QLabel& status = program_->window().statusText();
        QAccessibleInterface* statusBar = QAccessible::queryAccessibleInterface(&status);
        QCOMPARE(statusBar->role(), QAccessible::StatusBar);
        QCOMPARE(statusBar->childCount(), 1);
        QCOMPARE(statusBar->child(0)->role(), QAccessible::Notification);
        QCOMPARE(statusBar->indexOfChild(statusBar->child(0)), 0);
        QCOMPARE(statusBar->child(0)->parent(), statusBar);

        program_->window().surnameEdit().setText(QStringLiteral("Smith"));
        ReportRecorder recorder;
        int turns = 0;
        QStringList shownAtTurns;
        EveryTurn watch(*program_, [&](int turn) {
            turns = turn;
            shownAtTurns << recorder.names(QAccessible::ObjectShow);
            if (cancel && turn == 3) {
                program_->dispatchCommand(findButtonId);
            }
        });
        program_->dispatchCommand(findButtonId);
        QVERIFY(turns >= 3);
        QCOMPARE(shownAtTurns, QStringList());
        const QString final = status.text();
        QVERIFY(final.endsWith(QStringLiteral(" records matching your search criteria")));
        QCOMPARE(recorder.names(QAccessible::ObjectShow), QStringList(final));
        QCOMPARE(recorder.reports.back().role, QAccessible::Notification);
        QCOMPARE(recorder.reports.back().iface, statusBar->child(0));
        QCOMPARE(final, cancel ? matchStatusText(program_->matchCount())
                               : QStringLiteral("15 records matching your search criteria"));
        QVERIFY(!cancel || program_->matchCount() < 15);
        QCOMPARE(statusBar->text(QAccessible::Name), final);
    }

    // New search stops a run without a count to tell: it announces nothing.
    void newSearchDuringASearchAnnouncesNothing() {
        program_->window().surnameEdit().setText(QStringLiteral("Smith"));
        ReportRecorder recorder;
        EveryTurn watch(*program_, [&](int turn) {
            if (turn == 2) {
                program_->dispatchCommand(newSearchCommand);
            }
        });
        program_->dispatchCommand(findButtonId);
        QCOMPARE(program_->window().statusText().text(), QStringLiteral("Not searching"));
        QCOMPARE(recorder.names(QAccessible::ObjectShow), QStringList());
    }

    void selectAllAndCopySayWhatTheyDid() {
        program_->window().surnameEdit().setText(QStringLiteral("Smith"));
        program_->dispatchCommand(findButtonId);
        ReportRecorder recorder;
        program_->dispatchCommand(selectAllCommand);
        program_->dispatchCommand(copySelectionCommand);
        QTableView& view = program_->window().resultView();
        view.selectionModel()->select(program_->resultList().index(3, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        program_->dispatchCommand(copySelectionCommand);
        view.clearSelection();
        program_->dispatchCommand(copySelectionCommand);
        QCOMPARE(recorder.names(QAccessible::ObjectShow),
                 QStringList({"15 rows selected", "15 rows copied to the clipboard", "1 row copied to the clipboard",
                              "0 rows copied to the clipboard"}));
        QCOMPARE(QApplication::clipboard()->text(), QString());
    }

    // The six headers carry their titles while the list is empty too.
    void headersCarryTheirTitlesOnTheEmptyList() {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&program_->window().resultView());
        QCOMPARE(list->tableInterface()->rowCount(), 0);
        QStringList headers;
        for (int index = 0; index < list->childCount(); ++index) {
            QAccessibleInterface* child = list->child(index);
            if (child != nullptr && child->role() == QAccessible::ColumnHeader) {
                headers << child->text(QAccessible::Name);
            }
        }
        QCOMPARE(headers, configuredTitles());
    }

    // Entering the list by the keyboard focuses its current row, the first
    // unless another was made current, and reports that row's cell after the
    // list's own focus (so queued, not while the focus is changing).
    void enteringTheListFocusesItsCurrentRow_data() {
        QTest::addColumn<int>("madeCurrent");
        QTest::addColumn<int>("expectedRow");
        QTest::newRow("fresh rows") << -1 << 0;
        QTest::newRow("a row made current before") << 4 << 4;
    }
    void enteringTheListFocusesItsCurrentRow() {
        QFETCH(int, madeCurrent);
        QFETCH(int, expectedRow);
        MainWindow& window = program_->window();
        QTableView& view = window.resultView();
        window.surnameEdit().setText(QStringLiteral("Smith"));
        program_->dispatchCommand(findButtonId);
        if (madeCurrent >= 0) {
            view.setCurrentIndex(program_->resultList().index(madeCurrent, 2));
        }
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.surnameEdit().setFocus();
        ReportRecorder recorder;
        view.setFocus(Qt::TabFocusReason);
        QVERIFY(view.hasFocus());
        QCOMPARE(view.currentIndex().row(), expectedRow);
        QCOMPARE(recorder.reports.size(), std::size_t(0));
        QCoreApplication::processEvents();
        QCOMPARE(recorder.reports.size(), std::size_t(1));
        const Report& entered = recorder.reports.front();
        QCOMPARE(entered.type, QAccessible::Focus);
        QCOMPARE(entered.role, QAccessible::Cell);
        QCOMPARE(entered.iface->tableCellInterface()->rowIndex(), expectedRow);
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(view.currentIndex().row(), expectedRow + 1);
    }

    // Rows arriving make the first row current quietly: the field the user
    // is in keeps the reader's focus.
    void rowsArrivingReportNoFocus() {
        ReportRecorder recorder;
        program_->window().surnameEdit().setText(QStringLiteral("Smith"));
        program_->dispatchCommand(findButtonId);
        QCOMPARE(program_->window().resultView().currentIndex().row(), 0);
        QCOMPARE(recorder.names(QAccessible::Focus), QStringList());
    }

    // An edit's first focus-in moves no caret: a caret report before the
    // focus report made a reader enter the field without its name.
    void anEditsFirstFocusMovesNoCaret_data() {
        QTest::addColumn<int>("controlId");
        QTest::newRow("area code") << int(areaCodeEditId);
        QTest::newRow("number") << int(numberEditId);
        QTest::newRow("postal code") << int(postalCodeEditId);
        QTest::newRow("surname") << int(surnameEditId);
    }
    void anEditsFirstFocusMovesNoCaret() {
        QFETCH(int, controlId);
        auto* edit = qobject_cast<QLineEdit*>(program_->window().control(controlId));
        QVERIFY(edit != nullptr);
        QSignalSpy caretMoves(edit, &QLineEdit::cursorPositionChanged);
        QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit, &focusIn);
        QCOMPARE(caretMoves.count(), 0);
        QTest::keyClicks(edit, "12");
        QCOMPARE(caretMoves.count(), 2);
    }

    // A menu item gives a reader its mnemonic, no key path and its shortcut:
    // a reader takes a lone binding for the path and does not say it.
    void menuItemsGiveTheirShortcutToAReader_data() {
        QTest::addColumn<int>("commandId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("bindings");
        QTest::newRow("new search") << int(newSearchCommand) << "New search" << QStringList({"N", "", "Ctrl+N"});
        QTest::newRow("print") << int(printCommand) << "Print..." << QStringList({"P", "", "Ctrl+P"});
        QTest::newRow("exit") << int(exitCommand) << "Exit" << QStringList({"X", "", "Ctrl+Q"});
        QTest::newRow("copy") << int(copySelectionCommand) << "Copy selection to clipboard"
                              << QStringList({"C", "", "Ctrl+C"});
        QTest::newRow("select all") << int(selectAllCommand) << "Select all" << QStringList({"A", "", "Ctrl+A"});
    }
    void menuItemsGiveTheirShortcutToAReader() {
        QFETCH(int, commandId);
        QFETCH(QString, name);
        QFETCH(QStringList, bindings);
        QAction* action = program_->window().action(commandId);
        QVERIFY(action != nullptr);
        QMenu* menu = nullptr;
        for (QObject* owner : action->associatedObjects()) {
            menu = menu != nullptr ? menu : qobject_cast<QMenu*>(owner);
        }
        QVERIFY(menu != nullptr);
        QAccessibleInterface* menuIface = QAccessible::queryAccessibleInterface(menu);
        QCOMPARE(menuIface->text(QAccessible::Name), QString(menu->title()).remove(QLatin1Char('&')));
        QAccessibleInterface* item = nullptr;
        for (int index = 0; index < menuIface->childCount(); ++index) {
            if (menuIface->child(index)->text(QAccessible::Name) == name) {
                item = menuIface->child(index);
            }
        }
        QVERIFY(item != nullptr);
        QCOMPARE(item->role(), QAccessible::MenuItem);
        QCOMPARE(item->parent(), menuIface);
        QAccessibleActionInterface* actions = item->actionInterface();
        QVERIFY(actions != nullptr);
        QCOMPARE(actions->actionNames(), QStringList(QAccessibleActionInterface::pressAction()));
        QCOMPARE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()), bindings);
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
