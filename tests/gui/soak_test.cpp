// A thousand searches through the real window: mixed criteria, some
// cancelled, some ended by New search while they run, a copy and a save every
// hundred. Afterwards the program holds no more memory than after the
// fiftieth, no file descriptor more, and its list and status are those of a
// program that has run the last search alone.

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>
#include <QtTest>

#include <unistd.h>

#include "app/ControlIds.h"
#include "GuiFixture.h"
#include "results/ResultList.h"
#include "results/ResultListView.h"

// AddressSanitizer holds freed memory back in its quarantine (256 MB), so the
// resident size grows there without a leak; in that build LeakSanitizer
// checks for leaks at the end instead.
#if defined(__SANITIZE_ADDRESS__)
#define QUORVALE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVALE_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef QUORVALE_ADDRESS_SANITIZER
#define QUORVALE_ADDRESS_SANITIZER 0
#endif

using namespace quorvale;
using namespace quorvale::testing;

namespace {

constexpr int searchCount = 1000;
constexpr int baselineSearch = 50;
constexpr int subscriberCount = 600;  // about 27 KB: seven windows of 4 KiB
constexpr std::size_t smallWindow = 4096;
const std::vector<std::string> surnameCycle = {"Smith", "Jones", "Brown"};

std::size_t residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() < 2 ? 0 : fields[1].toULongLong() * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The descriptors the program holds. The painting starts threads of Qt's
// global pool as it needs them, each with an eventfd of its own, and keeps
// them for a while: they are ended first, so that only what stays open is
// counted.
qsizetype openDescriptors() {
    QThreadPool::globalInstance()->waitForDone();
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size();
}

// The form of one search: the texts of the four edits and the picked town
// and street, by name.
struct SearchForm {
    QString surname;
    QString postalCode;
    QString areaCode;
    QString number;
    QString town;
    QString street;
};

const std::vector<SearchForm> mixedForms = {
    {QStringLiteral("Smith"), {}, {}, {}, {}, {}},
    {QStringLiteral("jones"), {}, {}, {}, {}, {}},
    {{}, QStringLiteral("1234AB"), {}, {}, {}, {}},
    {{}, {}, QStringLiteral("020"), QStringLiteral("100007"), {}, {}},
    {{}, {}, {}, {}, QStringLiteral("zeta"), {}},
    {{}, {}, {}, {}, QStringLiteral("zeta"), QStringLiteral("Station Road")},
    {QStringLiteral("Brown"), {}, QStringLiteral("020"), {}, QStringLiteral("zeta"), {}},
    {QStringLiteral("Nobody"), {}, {}, {}, {}, {}},
};

void fillForm(MainWindow& window, const SearchForm& form) {
    window.surnameEdit().setText(form.surname);
    window.postalCodeEdit().setText(form.postalCode);
    window.areaCodeEdit().setText(form.areaCode);
    window.numberEdit().setText(form.number);
    QComboBox& towns = window.townPicker();
    towns.setCurrentIndex(form.town.isEmpty() ? 0 : towns.findText(form.town));
    QComboBox& streets = window.streetPicker();
    streets.setCurrentIndex(form.street.isEmpty() ? 0 : streets.findText(form.street));
}

void clickFind(Program& program) { QTest::mouseClick(&program.window().findButton(), Qt::LeftButton); }

std::unique_ptr<Program> startProgram(const ProgramDirectory& directory, RecordingDialogs& dialogs) {
    // The refresh interval is the program's own: a refresh at every turn
    // would repaint the window seven times a search.
    auto program = std::make_unique<Program>(directory.path(),
                                             ProgramOptions{.scanWindowSize = smallWindow, .dialogs = &dialogs});
    program->startUp();
    return program;
}

// What a program shows once a search has ended.
struct Shown {
    QString status;
    QString caption;
    int bar = -1;
    int matchCount = -1;
    int selected = -1;
    std::vector<QStringList> rows;
};

Shown shownBy(Program& program) {
    Shown shown;
    MainWindow& window = program.window();
    shown.status = window.statusText().text();
    shown.caption = window.findButton().text();
    shown.bar = window.progressBar().value();
    shown.matchCount = program.matchCount();
    ResultList& list = program.resultList();
    shown.selected = program.resultListView().selectedCount();
    for (int row = 0; row < list.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < list.columnCount(); ++column) {
            cells << list.data(list.index(row, column), Qt::DisplayRole).toString();
        }
        shown.rows.push_back(cells);
    }
    return shown;
}

}  // namespace

class SoakTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aThousandSearchesLeaveTheProgramAsOneSearchDoes() {
        ProgramDirectory directory(subscribers(subscriberCount, surnameCycle));
        const std::string savePath = directory.dir.file("saved.txt");
        RecordingDialogs dialogs;
        dialogs.saveAnswer = QString::fromStdString(savePath);
        std::unique_ptr<Program> program = startProgram(directory, dialogs);
        MainWindow& window = program->window();
        // Each search starts from an empty list.
        QVERIFY(!window.keepResultsBox().isChecked());

        int cancelled = 0;
        int endedByNewSearch = 0;
        int exports = 0;
        std::size_t residentAtBaseline = 0;
        qsizetype descriptorsAtBaseline = 0;
        QElapsedTimer timer;
        timer.start();
        for (int search = 1; search <= searchCount; ++search) {
            const bool last = search == searchCount;
            fillForm(window, last ? mixedForms[0] : mixedForms[static_cast<std::size_t>(search) % mixedForms.size()]);
            // Every seventh search is cancelled and every eleventh ended by
            // New search, both at the run's second turn.
            const bool cancel = !last && search % 7 == 0;
            const bool newSearch = !last && !cancel && search % 11 == 0;
            int turns = 0;
            EveryTurn act(*program, [&](int turn) {
                turns = turn;
                if (turn == 2 && cancel) {
                    clickFind(*program);
                } else if (turn == 2 && newSearch) {
                    window.action(newSearchCommand)->trigger();
                }
            });
            clickFind(*program);
            QVERIFY(!program->isSearchRunning());
            QCOMPARE(window.findButton().text(), QStringLiteral("Find"));
            if (cancel || newSearch) {
                QCOMPARE(turns, 2);
                cancelled += cancel ? 1 : 0;
                endedByNewSearch += newSearch ? 1 : 0;
            }
            if (newSearch) {
                QCOMPARE(program->resultList().storedRowCount(), 0);
                QCOMPARE(window.statusText().text(), QStringLiteral("Not searching"));
            } else {
                QCOMPARE(window.statusText().text(), matchStatusText(program->resultList().rowCount()));
            }

            if (search % 100 == baselineSearch) {
                window.action(selectAllCommand)->trigger();
                window.action(copySelectionCommand)->trigger();
                window.action(saveSearchCommand)->trigger();
                ++exports;
                const int rows = program->resultList().rowCount();
                QCOMPARE(QGuiApplication::clipboard()->text().count(QLatin1Char('\n')), rows);
                QFile saved(QString::fromStdString(savePath));
                QVERIFY(saved.open(QIODevice::ReadOnly));
                QCOMPARE(saved.readAll().count("\r\n"), rows);
            }
            if (search == baselineSearch) {
                residentAtBaseline = residentBytes();
                descriptorsAtBaseline = openDescriptors();
            }
        }
        const qint64 elapsed = timer.elapsed();
        const std::size_t residentAtEnd = residentBytes();
        const qsizetype descriptorsAtEnd = openDescriptors();
        qInfo(
            "%d searches (%d cancelled, %d ended by New search, %d copies and saves) in %lld ms; after the "
            "%dth: %zu KiB resident, %lld descriptors open; after the last: %zu KiB, %lld",
            searchCount, cancelled, endedByNewSearch, exports, static_cast<long long>(elapsed), baselineSearch,
            residentAtBaseline / 1024, static_cast<long long>(descriptorsAtBaseline), residentAtEnd / 1024,
            static_cast<long long>(descriptorsAtEnd));

        QCOMPARE(exports, searchCount / 100);
        QCOMPARE(dialogs.saveDialogsShown, exports);
        QVERIFY(dialogs.messages.empty());
        QVERIFY(residentAtBaseline > 0);
#if !QUORVALE_ADDRESS_SANITIZER
        QVERIFY2(residentAtEnd * 100 <= residentAtBaseline * 105,
                 qPrintable(QStringLiteral("%1 KiB after the last search, %2 KiB after the %3th")
                                .arg(residentAtEnd / 1024)
                                .arg(residentAtBaseline / 1024)
                                .arg(baselineSearch)));
#endif
        QCOMPARE(descriptorsAtEnd, descriptorsAtBaseline);

        // The last search, a whole one for Smith, shows what it shows when it
        // is the only search a program has run.
        RecordingDialogs freshDialogs;
        std::unique_ptr<Program> fresh = startProgram(directory, freshDialogs);
        fillForm(fresh->window(), mixedForms[0]);
        clickFind(*fresh);
        const Shown once = shownBy(*fresh);
        const Shown afterMany = shownBy(*program);
        QCOMPARE(once.rows.size(), std::size_t{subscriberCount / 3});
        QCOMPARE(afterMany.status, once.status);
        QCOMPARE(afterMany.caption, once.caption);
        QCOMPARE(afterMany.bar, once.bar);
        QCOMPARE(afterMany.matchCount, once.matchCount);
        QCOMPARE(afterMany.selected, once.selected);
        QCOMPARE(afterMany.rows, once.rows);
        QCOMPARE(program->state().searchActive, 0);
        QVERIFY(program->state().criteria.empty());
    }
};

QTEST_MAIN(SoakTest)
#include "soak_test.moc"
