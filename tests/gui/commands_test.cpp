// The command table: every control and menu command reaches its action.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "app/ControlIds.h"
#include "GuiFixture.h"
#include "results/ResultList.h"
#include "results/ResultListView.h"

using namespace quorvale;
using namespace quorvale::testing;

// Runs a whole program and gives it commands by four routes: a command number passed to
// dispatchCommand, a menu QAction, a mouse click and a key press. Each test starts from a new
// program whose list already holds the results of a search for Smith, and then reads the effect in
// the list, the form, the clipboard, the program's state or dialogs_, which answers the dialogs
// and records them. The menu tests share triggerWithTwoRowsSelected, so a command that acts on the
// selection can be told from one that takes every row. Tests that press keys activate the window
// first.
class CommandsTest : public QObject, private ProgramFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        // The surnames are dealt out in turn, so Smith gets subscribers 0, 3, 6 up to 27. List row
        // r is therefore subscriber 3r: row 2 is 020-100006 and row 5 is 020-100015, the numbers
        // the tests below expect.
        makeDirectory(subscribers(30, {"Smith", "Jones", "Brown"}));
        // The tests compare the counts in dialogs_ with fixed numbers, such as 1 after one save,
        // so these have to start from zero for each test.
        startProgram({.dialogs = &dialogs_});
        // Ten rows to act on.
        window().surnameEdit().setText(QStringLiteral("Smith"));
        // The search has run to its end when this returns; the row count is checked at once,
        // without an event loop.
        program_->dispatchCommand(findButtonId);
        QCOMPARE(list().rowCount(), 10);
    }
    void cleanup() { endProgram(); }

    // The menu's commands, each through its action, with rows 2 and 5 of
    // the ten selected.
    void newSearchCommandEmptiesTheListAndTheForm() {
        triggerWithTwoRowsSelected(newSearchCommand);
        QCOMPARE(list().rowCount(), 0);
        QCOMPARE(window().statusText().text(), QStringLiteral("Not searching"));
        QVERIFY(window().surnameEdit().text().isEmpty());
        QVERIFY(!program_->state().quitRequested);
    }

    void saveSearchCommandSavesEveryRow() {
        const QString savePath = triggerWithTwoRowsSelected(saveSearchCommand);
        QCOMPARE(dialogs_.saveDialogsShown, 1);
        QFile saved(savePath);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = saved.readAll().split('\n');
        // Ten rows, each ended by \r\n, split at \n into eleven pieces: the ten lines, which keep
        // their \r, and an empty one after the last line end. Two selected rows do not narrow what
        // is saved.
        QCOMPARE(lines.size(), 11);
        QCOMPARE(lines[0], QByteArray("020-100000;Anna  Smith;zeta;Station Road;-;1000AB\r"));
        QVERIFY(lines[10].isEmpty());
        QVERIFY(!program_->state().quitRequested);
    }

    void exitCommandEndsTheProgram() {
        triggerWithTwoRowsSelected(exitCommand);
        QVERIFY(program_->state().quitRequested);
        QVERIFY(!window().isVisible());
    }

    void copySelectionCommandCopiesTheSelectedRows() {
        triggerWithTwoRowsSelected(copySelectionCommand);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("020-100006|Anna  Smith|zeta|Station Road|6|1006AB\n"
                                "020-100015|Anna  Smith|zeta|Station Road|15|1015AB\n"));
        QVERIFY(!program_->state().quitRequested);
    }

    void selectAllCommandSelectsEveryRow() {
        triggerWithTwoRowsSelected(selectAllCommand);
        QCOMPARE(program_->resultListView().selectedCount(), 10);
        QVERIFY(!program_->state().quitRequested);
    }

    void findButtonStartsAndCancels() {
        // The form still holds Smith, so the second search has to replace the ten rows; adding to
        // them would give twenty.
        QTest::mouseClick(&window().findButton(), Qt::LeftButton);
        QCOMPARE(list().rowCount(), 10);
        window().surnameEdit().clear();
        // With the surname cleared the form has nothing to search for, and the click brings up one
        // message.
        QTest::mouseClick(&window().findButton(), Qt::LeftButton);
        QCOMPARE(dialogs_.messages.size(), std::size_t(1));

        // While a search is active the same command cancels it.
        program_->state().searchActive = 1;
        // The form is still empty, so starting a search here would add a second message. The count
        // staying at 1 shows that the command took the cancel path.
        program_->dispatchCommand(findButtonId);
        QCOMPARE(program_->state().searchActive, 0);
        QCOMPARE(window().findButton().text(), QStringLiteral("Find"));
        QCOMPARE(dialogs_.messages.size(), std::size_t(1));
    }

    void townCommandActsOnlyOnASelectionChange() {
        QComboBox& towns = window().townPicker();
        {
            // Keeps the picker's own change signal from filling the streets, so that only the two
            // dispatches below can do it. The street picker holds 1 entry until the selection
            // change arrives, then 4.
            const QSignalBlocker blocker(towns);
            towns.setCurrentIndex(towns.findText("zeta"));
        }
        program_->dispatchCommand(townPickerId, noNotification);
        QCOMPARE(window().streetPicker().count(), 1);
        program_->dispatchCommand(townPickerId, selectionChangeNotification);
        QCOMPARE(window().streetPicker().count(), 4);
    }

    // Ctrl+C and Ctrl+A on the list are the Edit menu's commands, not the
    // view's own keys (which copy one cell and select the shown rows).
    void copyAndSelectAllKeysOnTheListAreTheEditCommands() {
        activate();
        QTableView& view = window().resultView();
        view.setFocus();
        view.selectionModel()->select(list().index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view.setCurrentIndex(list().index(1, 0));
        // A known text, so that a key press that copies nothing cannot pass on what the clipboard
        // held before.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("020-100003|Anna  Smith|zeta|Station Road|3|1003AB\n"));
        // The copy's progress window took the focus for a moment.
        activate();
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(program_->resultListView().selectedCount(), 10);
    }

    // Inside an edit the keys keep their meaning for the edit's text.
    void copyAndSelectAllKeysInAnEditAreTheEdits() {
        activate();
        QLineEdit& surname = window().surnameEdit();
        surname.setFocus();
        // Starts without a selection, so that the selected text checked below can only come from
        // Ctrl+A.
        surname.deselect();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(&surname, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(surname.selectedText(), QStringLiteral("Smith"));
        QTest::keyClick(&surname, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Smith"));
        // No row of the list is selected, so Ctrl+A did not reach the Edit menu's command as well.
        QCOMPARE(program_->resultListView().selectedCount(), 0);
    }

    void fileCommandsHaveTheirKeys_data() {
        QTest::addColumn<int>("commandId");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("New search") << int(newSearchCommand) << QKeySequence(Qt::ControlModifier | Qt::Key_N);
        QTest::newRow("Save search") << int(saveSearchCommand) << QKeySequence(Qt::ControlModifier | Qt::Key_S);
        QTest::newRow("Print") << int(printCommand) << QKeySequence(Qt::ControlModifier | Qt::Key_P);
        QTest::newRow("Exit") << int(exitCommand) << QKeySequence(Qt::ControlModifier | Qt::Key_Q);
        QTest::newRow("Copy") << int(copySelectionCommand) << QKeySequence(Qt::ControlModifier | Qt::Key_C);
        QTest::newRow("Select all") << int(selectAllCommand) << QKeySequence(Qt::ControlModifier | Qt::Key_A);
    }
    void fileCommandsHaveTheirKeys() {
        QFETCH(int, commandId);
        QFETCH(QKeySequence, keys);
        // The menu shows the key beside the item.
        QCOMPARE(window().action(commandId)->shortcut(), keys);
        if (commandId == copySelectionCommand || commandId == selectAllCommand) {
            return;  // the list's keys, above
        }
        activate();
        dialogs_.saveAnswer.clear();
        // The keys are sent while a field has the focus, so these shortcuts have to work from
        // anywhere in the window, not just on the list.
        window().surnameEdit().setFocus();
        QTest::keySequence(&window().surnameEdit(), keys);
        switch (commandId) {
            case newSearchCommand:
                QCOMPARE(list().rowCount(), 0);
                QVERIFY(window().surnameEdit().text().isEmpty());
                break;
            case saveSearchCommand:
                QCOMPARE(dialogs_.saveDialogsShown, 1);
                break;
            case printCommand:
                QCOMPARE(dialogs_.previews.size(), std::size_t(1));
                break;
            case exitCommand:
                QVERIFY(program_->state().quitRequested);
                break;
        }
    }

    void otherNumbersDoNothing() {
        for (const int id : {0, int(streetPickerId), int(resultListId), 40000, 40007}) {
            // Sent with the notification that makes the town picker act, so a number is ignored
            // for what it is and not for lacking a selection change.
            program_->dispatchCommand(id, selectionChangeNotification);
        }
        QCOMPARE(list().rowCount(), 10);
        QCOMPARE(window().statusText().text(), QStringLiteral("10 records matching your search criteria"));
        QVERIFY(dialogs_.messages.empty());
        QCOMPARE(dialogs_.saveDialogsShown, 0);
        QVERIFY(!program_->state().quitRequested);
    }

private:
    void activate() {
        window().activateWindow();
        // A failed check returns from this helper only: the test is marked as failed, but its
        // remaining steps still run.
        QVERIFY(QTest::qWaitForWindowActive(&window()));
    }
    ResultList& list() { return program_->resultList(); }

    // Selects rows 2 and 5, empties the clipboard, has the save dialog
    // answer a file of the test's folder and triggers the command's menu
    // action. Returns the file the save dialog answers.
    QString triggerWithTwoRowsSelected(int commandId) {
        const QString savePath = QString::fromStdString(directory_->dir.file("saved.txt"));
        dialogs_.saveAnswer = savePath;
        QItemSelectionModel* selection = window().resultView().selectionModel();
        // Select adds to the selection instead of replacing it, so both rows stay selected after
        // the second call.
        selection->select(list().index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->select(list().index(5, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QGuiApplication::clipboard()->clear();
        // Goes through the menu's action and not dispatchCommand, so the link between the two is
        // tested too. The action has to be enabled, since trigger does nothing on a disabled one.
        window().action(commandId)->trigger();
        return savePath;
    }
};

// Creates the QApplication that the widgets need. The moc file is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
