// A search from the Find button to its end, and what Cancel, New search,
// Exit, the close box and Keep results do to a running one. The subscriber
// file spans several read windows of 4 KiB, and the commands are given at a
// turn of event processing inside the run.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <cmath>

#include "app/ControlIds.h"
#include "common/ReferenceScan.h"
#include "GuiFixture.h"
#include "results/ResultLimit.h"
#include "results/ResultList.h"
#include "results/ResultListView.h"
#include "search/CriterionTable.h"

using namespace quorvale;
using namespace quorvale::testing;

namespace {

// Tests count on the size that follows from this number: at least seven turns in a whole run, and
// a stop at turn 2, 3 or 4 that comes before the last block. A much smaller count would let the
// run end before those turns.
constexpr int subscriberCount = 600;  // about 26 KB: seven windows of 4 KiB
// The read window that start() puts in place of the default one, so that a small file still takes
// several passes. The reference scan in cancelAtEveryPassListsTheRowsUpToItsBlock must use the
// same size, or its blocks would end at other lines than the program's.
constexpr std::size_t smallWindow = 4096;

// Every third subscriber is a Smith.
const std::vector<std::string> surnameCycle = {"Smith", "Jones", "Brown"};
// 600 / 3 = 200, at serials 0, 3, 6 and so on to 597. The division leaves no remainder, so Jones
// has 200 subscribers too, and tests that search for Jones compare with this constant as well.
constexpr int smithCount = subscriberCount / 3;

// Reads the text the window shows, which changes at a refresh and so may lag behind the rows
// already stored while a search runs.
QString status(Program& program) { return program.window().statusText().text(); }

// Asks the list model for its display text, as a view would, so the comparison is with decoded
// text and not with the file's bytes.
QString cell(Program& program, int row, int column) {
    return program.resultList().data(program.resultList().index(row, column), Qt::DisplayRole).toString();
}

// The click that starts a search returns when the run is over, which is why tests check results
// right after it without waiting. Given inside an EveryTurn callback, the same click reaches a
// program that is already searching, and returns while that run is still on the stack.
void clickFind(Program& program) { QTest::mouseClick(&program.window().findButton(), Qt::LeftButton); }

// The searches examine the file as the program does by default; built with
// QUORVALE_TEST_SCAN_RANGES (gui_search_ranges_test), on ranges of 300 bytes,
// about fourteen to a read window, on three threads: every expectation holds
// either way.
ScanRanges searchRanges() {
#ifdef QUORVALE_TEST_SCAN_RANGES
    return {3, 300};
#else
    return ProgramOptions().scanRanges;
#endif
}

// Records the rows found before each pass of a scan.
class RowsBeforeEachPass : public ScanHost {
public:
    // Keeps a reference to the sink, not a copy: the counts must follow the rows as the scan adds
    // them, and the sink has to outlive this host.
    explicit RowsBeforeEachPass(const CollectingSink& sink) : sink_(sink) {}
    // Is called with a block read but not yet examined, so the size noted leaves that block's
    // matches out. The answer is goOn at each call, so the scan reaches the end of the file.
    HostAnswer betweenBlocks(const ScanProgress&) override {
        rowsBefore.push_back(sink_.rows.size());
        return HostAnswer::goOn;
    }
    // Entry 0 belongs to the first pass and is 0, as nothing has been examined by then. Entry k
    // holds the matches of the first k blocks.
    std::vector<std::size_t> rowsBefore;

private:
    const CollectingSink& sink_;
};

}  // namespace

// Each test drives a whole program through its widgets. An EveryTurn object calls the test back at
// each turn of event processing within a run, numbered from 1; at that moment a block has been
// read and counted in the bar, but its rows are not yet in the list. During a run storedRowCount()
// tells the rows found and rowCount() the rows shown, which may be fewer between two refreshes. A
// test that needs another file or other options calls makeDirectory or start again, which replaces
// what init set up.
class SearchTest : public QObject, private ProgramFixture {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, so a ticked box, a deleted file or a
    // closed window does not carry over to the next one.
    void init() {
        makeDirectory(subscribers(subscriberCount, surnameCycle));
        start({});
    }
    void cleanup() { endProgram(); }

    // Compares what the user sees at each turn with the state of the list at that turn, then
    // checks that the end of the run puts bar, button and state back while the rows and the form
    // stay.
    void wholeSearchShowsItsCountAndBar() {
        std::vector<QString> statusAtTurn;
        std::vector<int> barAtTurn;
        std::vector<int> shownRowsAtTurn;
        // An interval of zero lets each pass refresh, so status text, bar and shown rows belong to
        // the same moment at each turn. With the default interval they could stay unchanged for
        // several turns.
        start({.refreshInterval = std::chrono::nanoseconds(0)});
        QTest::keyClicks(&window().surnameEdit(), "smith");
        // A QCOMPARE that fails in here returns from the lambda alone: the test is marked as
        // failed, but the search goes on and the checks after it still run.
        EveryTurn watch(*program_, [&](int) {
            statusAtTurn.push_back(status(*program_));
            barAtTurn.push_back(window().progressBar().value());
            shownRowsAtTurn.push_back(program_->resultList().rowCount());
            QCOMPARE(window().findButton().text(), QStringLiteral("Cancel"));
            QCOMPARE(program_->state().searchActive, 1);
        });
        clickFind(*program_);

        // About 26 KB in windows of 4 KiB makes seven blocks, with one turn for each. The checks
        // below index the vectors, so their size is settled first.
        QVERIFY(statusAtTurn.size() >= 7);
        // Each turn comes after the count and the bar were written for it.
        QCOMPARE(statusAtTurn.front(), QStringLiteral("0 records matching your search criteria"));
        QCOMPARE(shownRowsAtTurn.front(), 0);
        for (std::size_t turn = 1; turn < statusAtTurn.size(); ++turn) {
            QCOMPARE(statusAtTurn[turn], matchStatusText(shownRowsAtTurn[turn]));
            QVERIFY(barAtTurn[turn] >= barAtTurn[turn - 1]);
            QVERIFY(shownRowsAtTurn[turn] >= shownRowsAtTurn[turn - 1]);
        }
        // At the second turn two of about seven blocks are counted, roughly 31%, so the bar must
        // stand strictly between its ends.
        QVERIFY(barAtTurn[1] > 0 && barAtTurn[1] < 100);
        // The last turn comes with the last block read but not examined, so the bar is already
        // full there. It falls back to 0 when the run ends, as checked below.
        QCOMPARE(barAtTurn.back(), 100);

        ResultList& list = program_->resultList();
        QCOMPARE(list.rowCount(), smithCount);
        QCOMPARE(program_->matchCount(), smithCount);
        QCOMPARE(status(*program_), QStringLiteral("200 records matching your search criteria"));
        QCOMPARE(window().progressBar().value(), 0);
        QCOMPARE(window().findButton().text(), QStringLiteral("Find"));
        QCOMPARE(program_->state().searchActive, 0);
        // The criteria belong to the run and are dropped with it. The next Find collects them
        // again from the form, which is why the repeated search at the end of this test works.
        QVERIFY(program_->state().criteria.empty());
        QVERIFY(!program_->isSearchRunning());
        // Rows in file order, with their six cells; the form keeps its values.
        QCOMPARE(cell(*program_, 0, 0), QStringLiteral("020-100000"));
        QCOMPARE(cell(*program_, 0, 1), QStringLiteral("Anna  Smith"));
        QCOMPARE(cell(*program_, 0, 2), QStringLiteral("zeta"));
        QCOMPARE(cell(*program_, 0, 3), QStringLiteral("Station Road"));
        QCOMPARE(cell(*program_, 1, 0), QStringLiteral("020-100003"));
        // The last Smith has serial 600 - 3 = 597, so the last row's number is 020-100597. Row 1
        // above is serial 3, the next Smith after serial 0.
        QCOMPARE(cell(*program_, smithCount - 1, 0), QString("020-%1").arg(100000 + subscriberCount - 3));
        QCOMPARE(window().surnameEdit().text(), QStringLiteral("smith"));

        // Find again repeats the search with the same values.
        clickFind(*program_);
        // 200 and not 400: with Keep results unticked the repeated search replaces the rows.
        QCOMPARE(program_->resultList().rowCount(), smithCount);
    }

    void pickedTownAndStreetAreCriteria() {
        // Only the second line has both town 10 and street 2. The first differs in the street, the
        // third and fourth in the town, so a search that ignored either criterion would list more
        // than one row.
        const std::string lines = subscriberLine(1, "Smith", 10, 0) + subscriberLine(2, "Smith", 10, 2) +
                                  subscriberLine(3, "Smith", 11, 2) + subscriberLine(4, "Smith", 12, 2);
        makeDirectory(lines);
        start({});
        QComboBox& towns = window().townPicker();
        // The town has to be picked before the street, because the street picker holds the streets
        // of the chosen town and has a single entry while none is chosen.
        towns.setCurrentIndex(towns.findText("zeta"));
        // The picker's first entry stands for no street, so its positions are one higher than the
        // street indexes: 3 here is street index 2.
        window().streetPicker().setCurrentIndex(3);  // "Mill Street", street index 2
        clickFind(*program_);
        QCOMPARE(program_->resultList().rowCount(), 1);
        QCOMPARE(cell(*program_, 0, 0), QStringLiteral("020-100002"));
        QCOMPARE(cell(*program_, 0, 3), QStringLiteral("Mill Street"));
    }

    // The refusal must come before anything of a search starts: the status, the caption and the
    // list are checked both with an empty list and with rows from an earlier search.
    void emptyFormShowsTheMessageAndChangesNothing() {
        clickFind(*program_);
        QCOMPARE(dialogs_.messages.size(), std::size_t(1));
        QCOMPARE(dialogs_.messages[0].text, QStringLiteral("You must enter at least 1 search argument"));
        QCOMPARE(dialogs_.messages[0].caption, QStringLiteral("Quorvale"));
        QCOMPARE(dialogs_.messages[0].owner, &window());
        QCOMPARE(status(*program_), QStringLiteral("Not searching"));
        QCOMPARE(window().findButton().text(), QStringLiteral("Find"));
        QCOMPARE(program_->state().searchActive, 0);

        // With rows listed, the refused search leaves them.
        QTest::keyClicks(&window().surnameEdit(), "Jones");
        clickFind(*program_);
        window().surnameEdit().clear();
        clickFind(*program_);
        // The dialogs object collects messages over the whole test, so two means one for each
        // refused search and none for the Jones search between them.
        QCOMPARE(dialogs_.messages.size(), std::size_t(2));
        QCOMPARE(program_->resultList().rowCount(), smithCount);
        QCOMPARE(status(*program_), QStringLiteral("200 records matching your search criteria"));
    }

    void aCharacterTheCodePageLacksIsNotSearchedFor() {
        // The capital L with stroke has no place in windows-1252, so the text cannot be put into
        // the bytes the file holds. The search is refused with a message that names the field and
        // the code page.
        window().surnameEdit().setText(QStringLiteral("Łukasz"));
        clickFind(*program_);
        QCOMPARE(dialogs_.messages.size(), std::size_t(1));
        QVERIFY(dialogs_.messages[0].text.contains("Surname"));
        QVERIFY(dialogs_.messages[0].text.contains("windows-1252"));
        QCOMPARE(status(*program_), QStringLiteral("Not searching"));
        QVERIFY(program_->state().criteria.empty());

        // A character it has is encoded, not searched for as UTF-8.
        directory_->dir.write("subscriber.txt", subscriberLine(1, "M\xfcller") + subscriberLine(2, "Muller"));
        window().surnameEdit().setText(QStringLiteral("Müller"));
        clickFind(*program_);
        // The file holds the letter as the single byte FC, while UTF-8 would need two bytes. One
        // row shows that the text was encoded for the file, and that plain "Muller" does not count
        // as a match.
        QCOMPARE(program_->resultList().rowCount(), 1);
        QCOMPARE(cell(*program_, 0, 1), QStringLiteral("Anna  Müller"));
    }

    // The second click comes from within the run's own turn. The caption changes to "Find" at
    // once, although the run has yet to examine the block it holds.
    void cancelStopsAfterTheBlockInHand() {
        QTest::keyClicks(&window().surnameEdit(), "Smith");
        int turns = 0;
        QString captionAfterCancel;
        EveryTurn cancel(*program_, [&](int turn) {
            turns = turn;
            if (turn == 2) {
                clickFind(*program_);
                captionAfterCancel = window().findButton().text();
            }
        });
        clickFind(*program_);

        // No third turn: after Cancel the run reads no further block. The rows checked below are
        // those of the blocks read by turn 2, hence more than none and fewer than 200.
        QCOMPARE(turns, 2);
        QCOMPARE(captionAfterCancel, QStringLiteral("Find"));
        const int rows = program_->resultList().rowCount();
        QVERIFY(rows > 0 && rows < smithCount);
        QCOMPARE(program_->matchCount(), rows);
        QCOMPARE(status(*program_), matchStatusText(rows));
        QCOMPARE(window().progressBar().value(), 0);
        QCOMPARE(window().findButton().text(), QStringLiteral("Find"));
        QCOMPARE(program_->state().searchActive, 0);
        QVERIFY(!program_->state().quitRequested);
        QVERIFY(window().isVisible());
    }

    // Cancel at any pass lists exactly the rows of the blocks read up to it,
    // as one reader examining every block itself finds them, whichever of the
    // ranges behind it are examined already.
    void cancelAtEveryPassListsTheRowsUpToItsBlock() {
        // Builds the expected rows with a direct scan in the test itself, using the same criterion
        // and the same window size as the program, then cancels the program's search once at each
        // pass and compares.
        CriterionTexts texts;
        texts[*criterionNamed("surname")] = "Smith";
        SearchCriteria criteria;
        QVERIFY(collectCriteria(texts, criteria));
        // An empty table is enough, since no town is searched for and the comparison below uses
        // the telephone number alone.
        const TownTable towns;
        CollectingSink single;
        RowsBeforeEachPass passes(single);
        QVERIFY(runScan(directory_->dir.file("subscriber.txt"), criteria, towns, single, passes, smallWindow));
        QVERIFY(passes.rowsBefore.size() >= 7);
        // Adds the final total behind the counts taken before each pass, so that the entry after
        // the last pass exists too. With seven passes there are eight entries, and cancelAt runs
        // from 1 to 7.
        passes.rowsBefore.push_back(single.rows.size());

        QTest::keyClicks(&window().surnameEdit(), "Smith");
        for (int cancelAt = 1; cancelAt < static_cast<int>(passes.rowsBefore.size()); ++cancelAt) {
            std::vector<int> storedAtTurn;
            {
                // A new watcher for each search starts its turns at 1 again, and the block around
                // it ends the watching before the next one is made.
                EveryTurn cancel(*program_, [&](int turn) {
                    storedAtTurn.push_back(program_->resultList().storedRowCount());
                    if (turn == cancelAt) {
                        clickFind(*program_);
                    }
                });
                clickFind(*program_);
            }
            const QString context = QStringLiteral("Cancel at pass %1").arg(cancelAt);
            // Exactly cancelAt turns: fewer would mean the run ended before the Cancel, more that
            // it read on after it.
            QVERIFY2(storedAtTurn.size() == static_cast<std::size_t>(cancelAt), qPrintable(context));
            // Turns count from 1 but the vectors from 0, so entry 0 on both sides is the state at
            // turn 1. Stored rows are compared, because the shown ones wait for a refresh.
            for (int turn = 0; turn < cancelAt; ++turn) {
                QVERIFY2(storedAtTurn[static_cast<std::size_t>(turn)] ==
                             static_cast<int>(passes.rowsBefore[static_cast<std::size_t>(turn)]),
                         qPrintable(context));
            }
            // The block in hand is still examined after Cancel. Cancelling at turn 3 therefore
            // gives entry 3, the rows before a fourth pass, which are those of blocks 1 to 3.
            const int expected = static_cast<int>(passes.rowsBefore[static_cast<std::size_t>(cancelAt)]);
            QVERIFY2(program_->resultList().rowCount() == expected, qPrintable(context));
            // Equal counts could still hide a wrong order or a swapped row, so the numbers are
            // compared row by row in file order.
            for (int row = 0; row < expected; ++row) {
                QVERIFY2(cell(*program_, row, 0) ==
                             QString::fromStdString(single.rows[static_cast<std::size_t>(row)].cells[0]),
                         qPrintable(context));
            }
            QCOMPARE(window().findButton().text(), QStringLiteral("Find"));
        }
    }

    // The keys that press the focused Find button start a search and, on
    // the button reading "Cancel", stop it after the block in hand.
    void keysOnTheFindButtonStartAndCancel_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    }
    // Presses the same key twice on the focused button: the first starts a search that runs to its
    // end, the second starts one in which the key is pressed again at turn 2 to stop it.
    void keysOnTheFindButtonStartAndCancel() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        const auto press = [&](QWidget& target) {
            QTest::keyClick(&target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        };
        QPushButton& find = window().findButton();
        window().activateWindow();
        // Keyboard focus takes effect in an active window only, so the test waits for that before
        // it gives the button the focus.
        QVERIFY(QTest::qWaitForWindowActive(&window()));
        QTest::keyClicks(&window().surnameEdit(), "Smith");
        find.setFocus();
        press(find);
        QCOMPARE(program_->resultList().rowCount(), smithCount);
        QCOMPARE(status(*program_), matchStatusText(smithCount));

        int turns = 0;
        QString captionAfterKey;
        EveryTurn cancel(*program_, [&](int turn) {
            turns = turn;
            if (turn == 2) {
                press(find);
                captionAfterKey = find.text();
            }
        });
        press(find);
        QCOMPARE(turns, 2);
        QCOMPARE(captionAfterKey, QStringLiteral("Find"));
        const int rows = program_->resultList().rowCount();
        QVERIFY2(rows > 0 && rows < smithCount, qPrintable(QString::number(rows)));
        QCOMPARE(status(*program_), matchStatusText(rows));
        QCOMPARE(find.text(), QStringLiteral("Find"));
        QVERIFY(dialogs_.messages.empty());
    }

    // Cancel acts on the press: a release that comes passes later, or after
    // the focus has moved, or never (another program's grab took it), loses
    // nothing, and is no second command. A later click still starts a search.
    void cancelActsOnThePress_data() {
        QTest::addColumn<QString>("release");
        QTest::newRow("released after the run") << "after";
        QTest::newRow("focus lost before the release") << "focus lost";
        QTest::newRow("release never comes") << "never";
    }
    // The press alone must stop the run. The three cases differ in what happens to the release,
    // which must neither undo the Cancel nor count as a click on the button that by then reads
    // "Find".
    void cancelActsOnThePress() {
        QFETCH(QString, release);
        QTest::keyClicks(&window().surnameEdit(), "Smith");
        QPushButton& find = window().findButton();
        const QPoint middle = find.rect().center();
        int turns = 0;
        int storedAtPress = -1;
        QString captionAfterPress;
        {
            EveryTurn press(*program_, [&](int turn) {
                turns = turn;
                if (turn == 2) {
                    // Taken before the press, so the rows at the end can be compared with it: the
                    // rows found so far must survive the Cancel, and the block in hand may add
                    // more.
                    storedAtPress = program_->resultList().storedRowCount();
                    QTest::mousePress(&find, Qt::LeftButton, {}, middle);
                    captionAfterPress = find.text();
                    if (release == "focus lost") {
                        window().surnameEdit().setFocus();
                        find.clearFocus();
                    }
                }
            });
            clickFind(*program_);
        }
        QCOMPARE(turns, 2);
        QCOMPARE(captionAfterPress, QStringLiteral("Find"));
        const int rows = program_->resultList().rowCount();
        QVERIFY(rows >= storedAtPress && rows < smithCount);
        // Noted before the late release. If the release started another search, the passes of the
        // last run or the number of rows would change.
        const int passes = program_->lastRunStats().passes;
        if (release != "never") {
            QTest::mouseRelease(&find, Qt::LeftButton, {}, middle);
        }
        QCOMPARE(program_->lastRunStats().passes, passes);
        QCOMPARE(program_->resultList().rowCount(), rows);
        QVERIFY(dialogs_.messages.empty());

        // A full click after the odd release must work as usual. It also shows that the button was
        // not left held down in the case where no release was sent.
        clickFind(*program_);
        QCOMPARE(program_->resultList().rowCount(), smithCount);
    }

    // A click that comes while the run stops waits for its end, as it would
    // wait in the queue: Find then searches with the form as it stands.
    void findInTheSameTurnAsCancelOrNewSearchRunsAfterTheRun_data() {
        QTest::addColumn<int>("stopCommand");
        QTest::newRow("Cancel") << int(findButtonId);
        QTest::newRow("New search") << int(newSearchCommand);
    }
    // Gives two commands in one turn, a stop and then a Find. The second must be neither lost nor
    // taken as another stop, nor may it start a search inside the one that is ending.
    void findInTheSameTurnAsCancelOrNewSearchRunsAfterTheRun() {
        QFETCH(int, stopCommand);
        QTest::keyClicks(&window().surnameEdit(), "Smith");
        int lastTurn = 0;
        int rowsAtTurnThree = -1;
        EveryTurn stopAndFind(*program_, [&](int turn) {
            lastTurn = turn;
            if (turn == 2) {
                if (stopCommand == findButtonId) {
                    clickFind(*program_);
                } else {
                    window().action(newSearchCommand)->trigger();
                }
                // Cancel changes the caption at once, while New search leaves "Cancel" on the
                // button until the run has ended. The click that follows means Find in both cases,
                // whatever the button reads.
                QCOMPARE(window().findButton().text(),
                         stopCommand == findButtonId ? QStringLiteral("Find") : QStringLiteral("Cancel"));
                clickFind(*program_);
                QCOMPARE(program_->state().searchActive, 0);
            }
            if (turn == 3) {
                // The turn numbers go on across runs. The first run stops at turn 2, so turn 3 is
                // the first turn of the second run and must find an empty list.
                rowsAtTurnThree = program_->resultList().storedRowCount();
            }
        });
        // Returns after the postponed Find has been carried out as well, so the checks below see
        // the result of both.
        clickFind(*program_);

        if (stopCommand == findButtonId) {
            // The turns go on in a second run, which started from an empty
            // list and read the whole file.
            QVERIFY(lastTurn > 3);
            QCOMPARE(rowsAtTurnThree, 0);
            QCOMPARE(program_->resultList().rowCount(), smithCount);
            QVERIFY(dialogs_.messages.empty());
        } else {
            // New search emptied the form: the Find after the run finds nothing to search for.
            QCOMPARE(lastTurn, 2);
            // The message is the proof that the postponed Find was carried out and read the form
            // at that time. Had it kept the text typed before New search, it would have listed
            // Smiths.
            QCOMPARE(dialogs_.messages.size(), std::size_t(1));
            QCOMPARE(dialogs_.messages[0].text, QStringLiteral("You must enter at least 1 search argument"));
            QCOMPARE(program_->resultList().rowCount(), 0);
        }
        QCOMPARE(window().findButton().text(), QStringLiteral("Find"));
        QVERIFY(!program_->isSearchRunning());
    }

    // Fills every kind of field first, so that a field left out of the reset would show. Unlike
    // Cancel, this command drops the rows found and does not examine the block in hand.
    void newSearchStopsAtOnceAndResetsTheForm() {
        QComboBox& towns = window().townPicker();
        towns.setCurrentIndex(towns.findText("zeta"));
        QTest::keyClicks(&window().surnameEdit(), "Smith");
        QTest::keyClicks(&window().postalCodeEdit(), "1");
        QTest::keyClicks(&window().areaCodeEdit(), "020");
        QTest::keyClicks(&window().numberEdit(), "1");
        // Ticked on purpose: New search empties the list even so, and the tick itself is not part
        // of what it resets.
        window().keepResultsBox().setChecked(true);
        int turns = 0;
        EveryTurn newSearch(*program_, [&](int turn) {
            turns = turn;
            if (turn == 3) {
                window().action(newSearchCommand)->trigger();
            }
        });
        clickFind(*program_);

        QCOMPARE(turns, 3);
        QCOMPARE(program_->resultList().rowCount(), 0);
        QCOMPARE(program_->resultList().storedRowCount(), 0);
        QCOMPARE(program_->matchCount(), 0);
        QCOMPARE(status(*program_), QStringLiteral("Not searching"));
        QCOMPARE(window().progressBar().value(), 0);
        QCOMPARE(window().findButton().text(), QStringLiteral("Find"));
        for (QLineEdit* edit : {&window().surnameEdit(), &window().postalCodeEdit(), &window().areaCodeEdit(),
                                &window().numberEdit()}) {
            QVERIFY(edit->text().isEmpty());
        }
        QCOMPARE(towns.currentIndex(), 0);
        // Without a town the street picker goes back to its single first entry.
        QCOMPARE(window().streetPicker().count(), 1);
        QCOMPARE(window().streetPicker().currentIndex(), 0);
        QVERIFY(window().keepResultsBox().isChecked());
        QVERIFY(program_->state().criteria.empty());
    }

    void newSearchWhileIdleEmptiesTheList() {
        QTest::keyClicks(&window().surnameEdit(), "Smith");
        clickFind(*program_);
        QCOMPARE(program_->resultList().rowCount(), smithCount);
        window().action(newSearchCommand)->trigger();
        QCOMPARE(program_->resultList().rowCount(), 0);
        QCOMPARE(status(*program_), QStringLiteral("Not searching"));
        QVERIFY(window().surnameEdit().text().isEmpty());
    }

    void exitOrCloseDuringARunEndsTheRunThenTheProgram_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("File, Exit") << false;
        QTest::newRow("close box") << true;
    }
    // Both ways out must let the run finish its block before the window goes. The program is not
    // torn down while the search is still on the stack.
    void exitOrCloseDuringARunEndsTheRunThenTheProgram() {
        QFETCH(bool, closeBox);
        QTest::keyClicks(&window().surnameEdit(), "Smith");
        bool visibleDuringRun = false;
        EveryTurn exit(*program_, [&](int turn) {
            if (turn == 2) {
                if (closeBox) {
                    window().close();
                } else {
                    window().action(exitCommand)->trigger();
                }
                // Read right after the command in the same turn: the window is still there and the
                // button still reads "Cancel", so the exit is noted but not yet carried out.
                visibleDuringRun = window().isVisible();
                QCOMPARE(window().findButton().text(), QStringLiteral("Cancel"));
            }
        });
        clickFind(*program_);

        QVERIFY(visibleDuringRun);
        QVERIFY(program_->state().quitRequested);
        QVERIFY(!program_->isSearchRunning());
        const int rows = program_->resultList().rowCount();
        QVERIFY(rows > 0 && rows < smithCount);
        QVERIFY(!window().isVisible());
        // The quit was requested before run() is called, so it has to return 0 by itself. If it
        // waited for another command, the test would hang here.
        QCOMPARE(program_->run(), 0);
    }

    // Searches for Jones, then for Smith with the box ticked, and checks the seam between both
    // results: row 199 is the last Jones and row 200 the first Smith.
    void keepResultsAppendsBehindTheKeptRows() {
        QTest::keyClicks(&window().surnameEdit(), "Jones");
        clickFind(*program_);
        QCOMPARE(program_->resultList().rowCount(), smithCount);
        window().keepResultsBox().setChecked(true);
        window().surnameEdit().setText(QStringLiteral("Smith"));
        QString firstStatus;
        EveryTurn watch(*program_, [&](int turn) {
            if (turn == 1) {
                firstStatus = status(*program_);
            }
        });
        clickFind(*program_);

        // The run's first text says 0 although 200 kept rows are listed. From the later count on,
        // the kept rows are included, which gives 400 at the end.
        QCOMPARE(firstStatus, QStringLiteral("0 records matching your search criteria"));
        QCOMPARE(program_->resultList().rowCount(), 2 * smithCount);
        QCOMPARE(program_->matchCount(), 2 * smithCount);
        QCOMPARE(status(*program_), matchStatusText(2 * smithCount));
        QCOMPARE(cell(*program_, smithCount - 1, 1), QStringLiteral("Anna  Jones"));
        QCOMPARE(cell(*program_, smithCount, 1), QStringLiteral("Anna  Smith"));

        // Unticked, the next search starts from an empty list.
        window().keepResultsBox().setChecked(false);
        clickFind(*program_);
        QCOMPARE(program_->resultList().rowCount(), smithCount);
    }

    // A list that reaches its limit stops the run as Cancel would and says
    // how many rows it lists; one that only just holds every match does not.
    void aResultTooBigForTheListStopsTheRunWithAMessage_data() {
        QTest::addColumn<qulonglong>("storageBytes");
        QTest::addColumn<int>("rowLimit");
        QTest::addColumn<bool>("keepJones");
        QTest::addColumn<int>("listed");
        QTest::addColumn<bool>("stopped");
        const qulonglong unbounded = std::numeric_limits<qulonglong>::max();
        QTest::newRow("by rows") << unbounded << 25 << false << 25 << true;
        // The first row already takes more than one byte, yet it stays listed: the limit stops the
        // run after the row that reaches it, so the result is one row and not none.
        QTest::newRow("by bytes: one row is more") << qulonglong{1} << 1000 << false << 1 << true;
        // 200 kept Jones rows leave room for 50 of the 200 Smiths, so the list stops at 250.
        QTest::newRow("kept rows count") << unbounded << smithCount + 50 << true << smithCount + 50 << true;
        // Reaching the limit exactly with the last match is no stop, since nothing had to be left
        // out.
        QTest::newRow("every match just fits") << unbounded << smithCount << false << smithCount << false;
    }
    void aResultTooBigForTheListStopsTheRunWithAMessage() {
        QFETCH(qulonglong, storageBytes);
        QFETCH(int, rowLimit);
        QFETCH(bool, keepJones);
        QFETCH(int, listed);
        QFETCH(bool, stopped);
        start({.resultLimit = ResultLimit{static_cast<std::size_t>(storageBytes), rowLimit}});
        if (keepJones) {
            QTest::keyClicks(&window().surnameEdit(), "Jones");
            clickFind(*program_);
            QCOMPARE(program_->resultList().rowCount(), smithCount);
            window().keepResultsBox().setChecked(true);
            // Typed keys are added to what the field holds, so without this the next search would
            // be for "JonesSmith".
            window().surnameEdit().clear();
        }
        QTest::keyClicks(&window().surnameEdit(), "Smith");
        clickFind(*program_);

        QCOMPARE(program_->resultList().rowCount(), listed);
        QCOMPARE(program_->resultList().storedRowCount(), listed);
        QCOMPARE(program_->matchCount(), listed);
        QCOMPARE(status(*program_), matchStatusText(listed));
        // The row's place among the Smiths times 3 is its serial. With 25 rows listed that is 24 *
        // 3 = 72, number 020-100072; with 250 listed, of which 200 are kept, it is 49 * 3 = 147,
        // number 020-100147.
        QCOMPARE(cell(*program_, listed - 1, 0),
                 QStringLiteral("020-%1").arg(100000 + 3 * (keepJones ? listed - smithCount - 1 : listed - 1)));
        QCOMPARE(window().findButton().text(), QStringLiteral("Find"));
        QCOMPARE(window().progressBar().value(), 0);
        QCOMPARE(program_->state().searchActive, 0);
        QVERIFY(!program_->isSearchRunning());
        if (stopped) {
            // The run stopped at the turn after the limit was reached, long
            // before the file's seven windows were read.
            QVERIFY(program_->lastRunStats().passes <= 3);
            QCOMPARE(
                shownMessages(dialogs_, &window()),
                QStringList{QStringLiteral("Quorvale: The search stopped at %1 rows: the list cannot hold more in "
                                           "this computer's memory. A narrower search shows the rest, and "
                                           "quorvale-find writes every match to a file.")
                                .arg(listed)});
        } else {
            QVERIFY(dialogs_.messages.empty());
        }

        // A new search starts from an empty list and stops at the limit again.
        window().keepResultsBox().setChecked(false);
        clickFind(*program_);
        // One row for the one-byte limit, otherwise the smaller of the row limit and the 200
        // Smiths: 25, 200 and 200 for the other cases. With the box unticked the kept rows no
        // longer take up room.
        QCOMPARE(program_->resultList().rowCount(), std::min(rowLimit, storageBytes == 1 ? 1 : smithCount));
        // A limit that stops both searches gives two messages. In the case with kept rows the
        // second search has room for all 200 Smiths, so the first message stays the only one;
        // where every match fits there is none.
        QCOMPARE(dialogs_.messages.size(), std::size_t{stopped && !keepJones ? 2u : (stopped ? 1u : 0u)});
    }

    void theDefaultLimitIsAQuarterOfThePhysicalMemory() {
        // /proc/meminfo tells the same memory as sysconf does.
        QFile meminfo(QStringLiteral("/proc/meminfo"));
        QVERIFY(meminfo.open(QIODevice::ReadOnly));
        // The line pads its number with several spaces. simplified() reduces them to one, so the
        // split gives exactly the name, the number and the unit.
        const QList<QByteArray> total = meminfo.readLine().simplified().split(' ');
        QCOMPARE(total.value(0), QByteArray("MemTotal:"));
        QCOMPARE(total.value(2), QByteArray("kB"));
        // The kernel's kB here is 1024 bytes.
        const std::size_t memory = total.value(1).toULongLong() * 1024;
        QCOMPARE(physicalMemoryBytes(), memory);
        QCOMPARE(defaultResultLimit().storageBytes, memory / 4);
        // Item models count their rows in an int, so by default the number of rows is bounded by
        // that type and in practice the memory share decides.
        QCOMPARE(defaultResultLimit().rows, std::numeric_limits<int>::max());
    }

    // The first search fills the list and the box is ticked, so the second search, whose file is
    // gone, must leave the 200 rows and their count. An unticked box would empty the list and hide
    // whether the failed run did harm.
    void missingSubscriberFileEndsWithNoRows() {
        QTest::keyClicks(&window().surnameEdit(), "Smith");
        clickFind(*program_);
        window().keepResultsBox().setChecked(true);
        QFile::remove(QString::fromStdString(directory_->dir.file("subscriber.txt")));
        clickFind(*program_);
        QCOMPARE(program_->resultList().rowCount(), smithCount);
        QCOMPARE(status(*program_), matchStatusText(smithCount));
        QCOMPARE(window().findButton().text(), QStringLiteral("Find"));
        QCOMPARE(window().progressBar().value(), 0);
        QVERIFY(dialogs_.messages.empty());
    }

    void commandsDuringARunActOnTheRowsSoFar() {
        QTest::keyClicks(&window().surnameEdit(), "Smith");
        int selectedAtTurn = -1;
        int shownAtTurn = -1;
        EveryTurn selectAll(*program_, [&](int turn) {
            if (turn == 4) {
                window().action(selectAllCommand)->trigger();
                // Both counts are read in the turn of the command, before the run can add further
                // rows, so they must agree exactly.
                selectedAtTurn = program_->resultListView().selectedCount();
                shownAtTurn = program_->resultList().rowCount();
                QComboBox& towns = window().townPicker();
                towns.setCurrentIndex(towns.findText("zeta"));  // does not touch the run's criteria
            }
        });
        clickFind(*program_);
        QVERIFY(shownAtTurn > 0 && shownAtTurn < smithCount);
        QCOMPARE(selectedAtTurn, shownAtTurn);
        // The selection and the town picked during the run neither stop nor narrow it: Smiths of
        // all towns are still listed.
        QCOMPARE(program_->resultList().rowCount(), smithCount);
        QCOMPARE(window().streetPicker().count(), 4);
    }

    // Cancel, Exit and the close box stop after the block in hand: the rows
    // are those an uncancelled run holds one turn later. New search stops at
    // once: none of that block.
    void stopCommandsExamineTheBlockInHandOrNot_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("blockExamined");
        QTest::newRow("Cancel") << "Cancel" << true;
        QTest::newRow("File, Exit") << "Exit" << true;
        QTest::newRow("close box") << "close" << true;
        QTest::newRow("New search") << "New search" << false;
    }
    // Runs the search twice, first undisturbed to learn the stored rows at each turn, then with
    // the command at turn 3, and places the outcome between turns 3 and 4 of the first run.
    void stopCommandsExamineTheBlockInHandOrNot() {
        QFETCH(QString, command);
        QFETCH(bool, blockExamined);
        QTest::keyClicks(&window().surnameEdit(), "Smith");
        // The leading 0 shifts the entries, so that storedAtTurn[3] is the count at turn 3.
        std::vector<int> storedAtTurn{0};
        {
            EveryTurn record(*program_,
                             [&](int) { storedAtTurn.push_back(program_->resultList().storedRowCount()); });
            clickFind(*program_);
        }
        QVERIFY(storedAtTurn.size() > 5);
        constexpr int stopTurn = 3;
        // If the block in hand at turn 3 held no match, examining it or not would give the same
        // number and the test would prove nothing.
        QVERIFY(storedAtTurn[stopTurn + 1] > storedAtTurn[stopTurn]);  // that block holds Smiths

        int storedAfterTheCommand = -1;
        EveryTurn stop(*program_, [&](int turn) {
            if (turn != stopTurn) {
                return;
            }
            if (command == "Cancel") {
                clickFind(*program_);
            } else if (command == "Exit") {
                window().action(exitCommand)->trigger();
            } else if (command == "close") {
                window().close();
            } else {
                window().action(newSearchCommand)->trigger();
            }
            // Cancel, Exit and the close box leave the stored rows unchanged at this point, as the
            // block is examined after the turn. New search has already emptied the list.
            storedAfterTheCommand = program_->resultList().storedRowCount();
        });
        clickFind(*program_);

        const int rows = program_->resultList().storedRowCount();
        if (blockExamined) {
            QCOMPARE(storedAfterTheCommand, storedAtTurn[stopTurn]);
            QCOMPARE(rows, storedAtTurn[stopTurn + 1]);
        } else {
            QCOMPARE(storedAfterTheCommand, 0);
            QCOMPARE(rows, 0);
        }
        QVERIFY(!program_->isSearchRunning());
    }

    // The run keeps the criteria of its Find while the form changes under it.
    void criteriaStayAsAtFindWhileTheFormChanges() {
        std::string lines;
        int expected = 0;
        for (int serial = 0; serial < 400; ++serial) {
            // Towns repeat every 3 lines and surnames every 2, so a Smith in zeta comes at each
            // sixth serial: 0, 6, 12 up to 396, which makes 67 expected rows. The other lines
            // match what the form is changed to, or half of it.
            const int town = 10 + serial % 3;  // zeta, Alpha, beta
            const std::string surname = serial % 2 == 0 ? "Smith" : "Jones";
            expected += town == 10 && surname == "Smith" ? 1 : 0;
            lines += subscriberLine(serial, surname, town, 0);
        }
        makeDirectory(lines);
        start({});
        QComboBox& towns = window().townPicker();
        towns.setCurrentIndex(towns.findText("zeta"));
        window().surnameEdit().setText(QStringLiteral("Smith"));
        int turns = 0;
        EveryTurn change(*program_, [&](int turn) {
            turns = turn;
            if (turn == 2) {
                // Changes the town and surname to values that the file also holds, so a run that
                // looked at the form again would list other rows, and adds two more criteria that
                // would narrow it.
                towns.setCurrentIndex(towns.findText("Alpha"));
                window().surnameEdit().setText(QStringLiteral("Jones"));
                QTest::keyClicks(&window().postalCodeEdit(), "9");
                QTest::keyClicks(&window().areaCodeEdit(), "030");
            }
        });
        clickFind(*program_);

        // Makes sure that blocks were examined after the change at turn 2. Otherwise the rows
        // would say nothing about it.
        QVERIFY(turns > 3);
        ResultList& list = program_->resultList();
        QCOMPARE(list.rowCount(), expected);
        for (int row = 0; row < list.rowCount(); ++row) {
            QCOMPARE(cell(*program_, row, 2), QStringLiteral("zeta"));
            QCOMPARE(cell(*program_, row, 1), QStringLiteral("Anna  Smith"));
        }
        QCOMPARE(window().townPicker().currentText(), QStringLiteral("Alpha"));
    }

    // The list, the count and the bar are refreshed at most once per
    // interval of the run's clock, counted against a clock the test moves.
    void refreshesAtMostOncePerInterval_data() {
        QTest::addColumn<int>("millisecondsPerTurn");
        QTest::newRow("10 ms a block: every fourth block") << 10;
        QTest::newRow("1 ms a block: every 34th block") << 1;
        QTest::newRow("50 ms a block: every block") << 50;
    }
    void refreshesAtMostOncePerInterval() {
        QFETCH(int, millisecondsPerTurn);
        // Stands still except when the callback below moves it, so the number of refreshes depends
        // on the turns and not on the speed of the computer.
        SearchClock::time_point fakeNow{};
        // Windows of 512 bytes give more than 40 passes, enough for a refresh even at 1 ms a turn.
        // start() leaves this size alone because it is not the default one.
        start({.scanWindowSize = 512, .clock = [&fakeNow] { return fakeNow; }});
        QTest::keyClicks(&window().surnameEdit(), "Smith");
        int statusChanges = 0;
        QString lastStatus = status(*program_);
        EveryTurn tick(*program_, [&](int) {
            fakeNow += std::chrono::milliseconds(millisecondsPerTurn);
            if (status(*program_) != lastStatus) {
                ++statusChanges;
                lastStatus = status(*program_);
            }
        });
        clickFind(*program_);

        const SearchRunStats& stats = program_->lastRunStats();
        QVERIFY(stats.passes > 40);
        // Pass k reads the clock after k - 1 turns; a refresh waits for the
        // first pass at least one interval after the one before.
        const int turns = stats.passes - 1;
        const double interval = 1000.0 / 30;
        // The interval is 33.3 ms, and a refresh can come only at a pass, so it is rounded up to
        // whole turns: 4 at 10 ms, 34 at 1 ms, 1 at 50 ms.
        const int turnsPerRefresh = static_cast<int>(std::ceil(interval / millisecondsPerTurn));
        // The whole-number division drops the turns after the last refresh. With 53 passes, for
        // example, there are 52 turns, and so 13 refreshes at 10 ms, 1 at 1 ms and 52 at 50 ms.
        QVERIFY2(stats.refreshes == turns / turnsPerRefresh,
                 qPrintable(QStringLiteral("%1 refreshes in %2 passes").arg(stats.refreshes).arg(stats.passes)));
        // At most 30 a second of the run's clock.
        QVERIFY(stats.refreshes <= turns * millisecondsPerTurn / interval);
        // The status text changes at a refresh only, besides the run's first text.
        QVERIFY(statusChanges <= stats.refreshes + 1);
        // The end of the run writes the final count whether or not a refresh is due. At 1 ms a
        // turn the last refresh may lie many blocks back.
        QCOMPARE(status(*program_), matchStatusText(smithCount));
    }

    // The bar shows the share read truncated: 4096 of 20491 bytes is 19.99%.
    void progressIsTruncatedNeverRounded() {
        std::string lines = subscribers(600, surnameCycle);
        constexpr std::size_t fileSize = 20491;
        QVERIFY(lines.size() > fileSize);
        // Cuts the text to one byte less than wanted, most likely within a line. The last byte
        // left then becomes a line end, and the line end added after it makes an empty last line
        // and the exact size.
        lines.resize(fileSize - 1);
        lines.back() = '\n';
        lines += "\n";
        QCOMPARE(lines.size(), fileSize);
        makeDirectory(lines);
        start({.refreshInterval = std::chrono::nanoseconds(0)});
        QTest::keyClicks(&window().surnameEdit(), "Smith");
        std::vector<int> barAtTurn;
        EveryTurn watch(*program_, [&](int) { barAtTurn.push_back(window().progressBar().value()); });
        clickFind(*program_);

        QVERIFY(barAtTurn.size() >= 5);
        // Rounding would show 20 here, and 40, 60, 80 and 100 at the next turns. The size is
        // chosen for this: 20491 is 11 bytes more than five windows, so each share lies just below
        // a multiple of 20.
        QCOMPARE(barAtTurn[0], 19);
        QCOMPARE(barAtTurn[1], 39);  // 8192 / 20491 = 39.98%
        QCOMPARE(barAtTurn[2], 59);  // 59.97%
        QCOMPARE(barAtTurn[3], 79);  // 79.96%
        QCOMPARE(barAtTurn[4], 99);  // 99.95%, and the last byte not yet read
    }

private:
    // Goes through startProgram with what all tests here share. Scan ranges and dialogs are
    // overwritten whatever the caller passed, so a test can choose the other options but not these
    // two.
    void start(ProgramOptions options) {
        // Only a size the caller left at its default is replaced, which is how a test can ask for
        // 512 bytes. Asking for the default size by name would give 4096 too, as the two cannot be
        // told apart here.
        if (options.scanWindowSize == LineBlockReader::defaultWindowSize) {
            options.scanWindowSize = smallWindow;
        }
        options.scanRanges = searchRanges();
        // Messages go to the recording object, where the tests count and read them.
        options.dialogs = &dialogs_;
        startProgram(options);
    }
};

QTEST_MAIN(SearchTest)
#include "search_test.moc"
