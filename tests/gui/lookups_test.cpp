// The window's looser lookups: the Surname field's match choice, the First
// name field and a phone number written whole in the area code, each found
// as the slow reference models of tests/common find it, with the directory's
// names in the cache folder as without; and what New search does to them.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ControlIds.h"
#include "app/SurnameMatch.h"
#include "base/CodePage.h"
#include "common/ReferenceLookups.h"
#include "GuiFixture.h"
#include "results/ResultList.h"
#include "scan/FileIdentity.h"
#include "scan/NameIndex.h"
#include "scan/NamesCache.h"
#include "search/DirectoryNames.h"

using namespace quorvale;
using namespace quorvale::testing;

namespace {

// Phone; town; street; x; house; hidden; postal code; surname; first name; prefix.
const std::string lookupSubscribers =
    "0186-996690;10;0;x;1;h;3854VJ;Meyer;Anna;;\n"
    "0186-996691;10;0;x;2;h;3854VJ;Meier;Jan;;\n"
    "020-1234567;10;0;x;3;h;1000AA;Jansen;Sander Niels;;\n"
    "020-1234568;10;0;x;4;h;1000AA;Janssen;J.;;\n"
    "01869-96692;10;0;x;5;h;1000AB;Maier;Pieter J.;;\n"
    "030-555;10;0;x;6;h;1000AB;Smit;Wilhelmina Anna;;\n"
    "030-556;10;0;x;7;h;1000AB;Vries;Cornelis;de;\n"
    "030-557;10;0;x;8;h;1000AB;Jahnsen;Sander;;\n";

// The four fields of a subscriber line that the reference models compare, with the phone serving
// as the record's identity in the expected lists.
struct Record {
    std::string phone, surname, firstName, prefix;
};

// Reads the fixture text without the program's own reader, so that a mistake there cannot also
// slip into the expected results. Each line has to end in a newline: without one, end would be
// npos and start would wrap back to 0.
std::vector<Record> lookupRecords() {
    std::vector<Record> records;
    std::size_t start = 0;
    while (start < lookupSubscribers.size()) {
        const std::size_t end = lookupSubscribers.find('\n', start);
        std::vector<std::string> fields;
        std::size_t at = start;
        // A field counts once its semicolon comes before the line's end, so the closing ";;" of
        // "Meyer;Anna;;" gives the first name and then an empty prefix. Text behind the last
        // semicolon would be dropped.
        for (std::size_t semicolon; (semicolon = lookupSubscribers.find(';', at)) < end; at = semicolon + 1) {
            fields.push_back(lookupSubscribers.substr(at, semicolon - at));
        }
        // The positions follow the column list above the fixture: 0 is the phone, 7 the surname, 8
        // the first name and 9 the prefix. A line with fewer than ten fields would be read out of
        // bounds here.
        records.push_back({fields[0], fields[7], fields[8], fields[9]});
        start = end + 1;
    }
    return records;
}

// Built on the first call and kept, so the reference returned stays valid for the whole run. The
// name has to be a known one, as the result is dereferenced unchecked.
const CodePage& windows1252() {
    static const CodePage codePage = *CodePage::named("windows-1252");
    return codePage;
}

// Whether the reference model of `match` finds `record` for `typed`.
bool referenceFinds(const SurnameMatch& match, const std::string& typed, const Record& record) {
    const std::string value = referenceFolded(typed, windows1252());
    // A record offers texts made of both surname and prefix, which lets "de Vries" find the
    // surname Vries with the prefix de. One text that fits is enough.
    for (const std::string& text : referenceSurnameTexts(record.surname, record.prefix, windows1252())) {
        if (match.row == "surname" && text == value) {
            return true;
        }
        if (match.row == "surname-like" && referenceGlob(value, text)) {
            return true;
        }
        // The two "letters off" entries share this row name and differ in their distance. For
        // "Jansen", Janssen and Jahnsen are each one inserted letter away.
        if (match.row == "surname-near" && referenceOsaDistance(value, text) <= match.distance) {
            return true;
        }
    }
    // Sound is compared outside the loop because the codes are made from the names as written, not
    // from the folded texts.
    if (match.row == "sounds-like") {
        const std::string code = referenceCologne(typed, windows1252());
        const std::string surname = referenceCologne(record.surname, windows1252());
        const std::string prefixed = referenceCologne(record.prefix + " " + record.surname, windows1252());
        // A value without a sound code finds nothing, instead of equalling a record whose code is
        // empty too. The prefixed code counts just for records with a prefix, so "de Fries" finds
        // de Vries, F and V sounding alike.
        return !code.empty() && (code == surname || (!record.prefix.empty() && code == prefixed));
    }
    return false;
}

// Whether the reference models find `record` for a first name and a surname
// by `match`, either of them empty.
bool referenceFinds(const SurnameMatch& match, const std::string& surname, const std::string& firstName,
                    const Record& record) {
    // The two conditions must both hold, and an empty one sets no condition: with both values
    // empty, each record would be found.
    if (!surname.empty() && !referenceFinds(match, surname, record)) {
        return false;
    }
    if (firstName.empty()) {
        return true;
    }
    const std::string value = referenceFolded(firstName, windows1252());
    // "J" and "J." both count as an initial; "Jo" has two characters but no dot and is taken as a
    // word.
    const bool initial = value.size() == 1 || (value.size() == 2 && value[1] == '.');
    return referenceGivenName(value, referenceFolded(record.firstName, windows1252()), initial);
}

// Keeps the order of the records, so comparing its result with the rows of find() also checks that
// the rows come in the order of the file.
QStringList phonesOf(const std::vector<Record>& records, const std::function<bool(const Record&)>& found) {
    QStringList phones;
    for (const Record& record : records) {
        if (found(record)) {
            phones << QString::fromStdString(record.phone);
        }
    }
    return phones;
}

// The position in surnameMatches doubles as the index in the window's picker, which is how the
// tests select a match. The distance is needed as well as the row, since "surname-near" stands
// there once for 1 letter and once for 2.
int matchIndex(std::string_view row, int distance) {
    for (std::size_t i = 0; i < surnameMatches.size(); ++i) {
        if (surnameMatches[i].row == row && surnameMatches[i].distance == distance) {
            return static_cast<int>(i);
        }
    }
    // Ends the test program, so a mistyped row name cannot turn into a test of some other match.
    // It does not return, which is why no value follows.
    qFatal("no such match");
}

}  // namespace

// Qt Test runs init and cleanup around each data row, so each row has its own directory and
// program. Tests that need other options call start again, which replaces the program init
// started, with the directory staying as it is unless they write a new one.
class LookupsTest : public QObject, private ProgramFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        // The directory has to be written before start, as the program is started on it.
        makeDirectory(lookupSubscribers);
        start();
    }
    void cleanup() { endProgram(); }

    void theMatchChoiceOffersItsEntriesInOrder() {
        QComboBox& match = window().surnameMatchPicker();
        QStringList entries;
        for (int i = 0; i < match.count(); ++i) {
            entries << match.itemText(i);
        }
        QCOMPARE(entries, QStringList({"exactly", "with * and ?", "sounds like", "1 letter off", "2 letters off"}));
        QCOMPARE(match.currentIndex(), 0);
        // Asks through the accessibility interface, as a screen reader would: the name tells which
        // field it is, the value which entry is chosen.
        QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(&match);
        QVERIFY(interface != nullptr);
        QCOMPARE(interface->text(QAccessible::Name), QStringLiteral("Surname match"));
        QCOMPARE(interface->text(QAccessible::Value), QStringLiteral("exactly"));
    }

    void eachMatchFindsWhatItsModelFinds_data() {
        QTest::addColumn<int>("match");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<int>("rows");
        // The number of rows is counted by hand from the fixture. It checks the reference model,
        // while the model checks the program, so an error common to both is still noticed.
        const auto row = [](const char* name, std::string_view match, int distance, const char* surname, int rows) {
            QTest::newRow(name) << matchIndex(match, distance) << QString::fromUtf8(surname) << rows;
        };
        row("exactly, case ignored", "surname", 0, "meyer", 1);
        row("exactly, prefix and surname", "surname", 0, "de Vries", 1);
        // The exact match takes the star as a plain character, and no surname contains one. The
        // same value finds Jansen, Janssen and Jahnsen in the next row.
        row("exactly, no pattern", "surname", 0, "Ja*", 0);
        row("with * and ?", "surname-like", 0, "Ja*", 3);
        // Finds Meier and Maier but not Meyer, which has a y where the pattern wants an i.
        row("with ?", "surname-like", 0, "M?ier", 2);
        row("with * after the prefix", "surname-like", 0, "de v*", 1);
        row("sounds like", "sounds-like", 0, "Meier", 3);
        row("1 letter off", "surname-near", 1, "Jansen", 3);
        row("2 letters off", "surname-near", 2, "Jansen", 3);
        // Maeir becomes Maier by one swap of neighbours, and Meier by that swap and one changed
        // letter. Meyer is three steps away and stays out.
        row("2 letters off, a swap and more", "surname-near", 2, "Maeir", 2);
    }
    void eachMatchFindsWhatItsModelFinds() {
        QFETCH(int, match);
        QFETCH(QString, surname);
        QFETCH(int, rows);
        window().surnameMatchPicker().setCurrentIndex(match);
        window().surnameEdit().setText(surname);
        const QStringList expected = phonesOf(lookupRecords(), [&](const Record& record) {
            return referenceFinds(surnameMatches[static_cast<std::size_t>(match)], surname.toStdString(), record);
        });
        QCOMPARE(find(), expected);
        // The fixture holds what the case is about.
        QCOMPARE(expected.size(), rows);
    }

    void aValueItsMatchCannotUseIsRefusedWithTheReason_data() {
        QTest::addColumn<int>("match");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("message");
        // In the pattern a backslash makes the character behind it literal; the value here is Jan
        // followed by a single backslash, with nothing left to apply it to.
        QTest::newRow("a lone backslash at the end")
            << matchIndex("surname-like", 0) << QStringLiteral("Jan\\")
            << QStringLiteral(
                   "Surname (with * and ?): the pattern ends in a \\ with nothing to make literal "
                   "(\\\\ stands for a \\).");
        // Digits have no sound code, so there would be nothing to compare with the names.
        QTest::newRow("no letter to sound")
            << matchIndex("sounds-like", 0) << QStringLiteral("123")
            << QStringLiteral("Surname (sounds like): the name has no letter to compare the sound of.");
    }
    void aValueItsMatchCannotUseIsRefusedWithTheReason() {
        QFETCH(int, match);
        QFETCH(QString, surname);
        QFETCH(QString, message);
        window().surnameMatchPicker().setCurrentIndex(match);
        window().surnameEdit().setText(surname);
        // Anna alone would find two records, Meyer and Smit. The empty result below therefore
        // shows that the whole search is refused, not that the surname is dropped and the rest
        // searched.
        window().firstNameEdit().setText(QStringLiteral("Anna"));
        QCOMPARE(find(), QStringList());
        QCOMPARE(shownMessages(dialogs_, &window()), QStringList({"Quorvale: " + message}));
        // The refused values have not become the criteria of a search, and the button still offers
        // to start one.
        QVERIFY(program_->state().criteria.empty());
        QCOMPARE(window().findButton().text(), QStringLiteral("Find"));
    }

    // A whole first name, a run of its words or an initial; alone, with a
    // surname, and with a surname by another match.
    void theFirstNameFollowsTheFirstNameRule_data() {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<int>("match");
        // Sander is the first word of "Sander Niels" and the whole first name of Jahnsen, so two
        // records are expected.
        QTest::newRow("a word of two, alone") << QStringLiteral("Sander") << QString() << 0;
        QTest::newRow("the other word, with a surname") << QStringLiteral("niels") << QStringLiteral("Jansen") << 0;
        // Finds Jan, "J." and "Pieter J.": the initial may belong to a later word of the field.
        QTest::newRow("an initial, alone") << QStringLiteral("J") << QString() << 0;
        // Three surnames fit the pattern, but of these just Janssen has a first name starting with
        // J.
        QTest::newRow("an initial with a dot and a pattern")
            << QStringLiteral("J.") << QStringLiteral("Ja*") << matchIndex("surname-like", 0);
        QTest::newRow("a name over two words") << QStringLiteral("Wilhelmina Anna") << QString() << 0;
        QTest::newRow("a word of the field, a sound")
            << QStringLiteral("Anna") << QStringLiteral("Mayr") << matchIndex("sounds-like", 0);
    }
    void theFirstNameFollowsTheFirstNameRule() {
        QFETCH(QString, firstName);
        QFETCH(QString, surname);
        QFETCH(int, match);
        window().surnameMatchPicker().setCurrentIndex(match);
        window().surnameEdit().setText(surname);
        window().firstNameEdit().setText(firstName);
        QCOMPARE(find(), phonesOf(lookupRecords(), [&](const Record& record) {
                     return referenceFinds(surnameMatches[static_cast<std::size_t>(match)], surname.toStdString(),
                                           firstName.toStdString(), record);
                 }));
        // Two empty lists would pass the comparison above, so the search is run once more to make
        // sure that the case finds something.
        QVERIFY(!find().isEmpty());
    }

    // The first search with ranges counts the directory's names on their
    // thread and writes them into the cache folder; the window's own passes
    // read a list but never count one (a list from another search then
    // serves them). Every run finds the same rows. (A criterion with bytes
    // of its own to search for, as "Ja*" or "Anna", may be searched for
    // them: it then neither walks nor reads the list.)
    void theLooserLookupsFindTheSameWithTheList_data() {
        QTest::addColumn<unsigned>("threads");
        QTest::addColumn<int>("match");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<int>("rows");
        const auto row = [](const char* name, std::string_view match, int distance, const char* surname,
                            const char* firstName, int rows) {
            // Each case runs twice: with 0 threads the window searches in its own passes, with 3
            // it searches in ranges and counts the names.
            for (const unsigned threads : {0u, 3u}) {
                QTest::addRow("%s, %u threads", name, threads)
                    << threads << matchIndex(match, distance) << QString::fromUtf8(surname)
                    << QString::fromUtf8(firstName) << rows;
            }
        };
        // Five characters fit Meyer, Meier, Maier and Vries. A pattern of question marks alone has
        // no bytes of its own to search for, so the case depends on the names.
        row("with ?", "surname-like", 0, "?????", "", 4);
        // Asks for at least six characters: Jansen, Janssen and Jahnsen have them, and Vries gets
        // there with its prefix as "de Vries".
        row("with * and ?, the prefix too", "surname-like", 0, "*??????", "", 4);
        row("sounds like", "sounds-like", 0, "Meier", "", 3);
        row("sounds like, with the prefix", "sounds-like", 0, "de Fries", "", 1);
        row("1 letter off", "surname-near", 1, "Jansen", "", 3);
        row("2 letters off", "surname-near", 2, "Maeir", "", 2);
        row("a first name's initial", "surname", 0, "", "J", 3);
        // Meyer, Meier and Maier sound like Mayr; the initial leaves Jan and "Pieter J." and drops
        // Anna.
        row("a sound and a first name's initial", "sounds-like", 0, "Mayr", "J", 2);
    }
    void theLooserLookupsFindTheSameWithTheList() {
        QFETCH(unsigned, threads);
        QFETCH(int, match);
        QFETCH(QString, surname);
        QFETCH(QString, firstName);
        QFETCH(int, rows);
        start({threads, 300});
        window().surnameMatchPicker().setCurrentIndex(match);
        const QStringList expected = phonesOf(lookupRecords(), [&](const Record& record) {
            return referenceFinds(surnameMatches[static_cast<std::size_t>(match)], surname.toStdString(),
                                  firstName.toStdString(), record);
        });
        QCOMPARE(expected.size(), rows);
        // No list exists for this file yet, so the first run has to manage without one. Otherwise
        // all three runs would test the same thing.
        QVERIFY(!listWritten());
        for (const char* run : {"without the list", "reading it", "reading it again"}) {
            window().surnameEdit().setText(surname);
            window().firstNameEdit().setText(firstName);
            QVERIFY2(find() == expected, run);
            // With 0 threads the first search leaves no list behind, so the test writes one for
            // the two runs that follow. Needing this again in a later run would mean that the list
            // had disappeared, which the next check reports.
            if (threads == 0 && !listWritten()) {
                QVERIFY2(std::string_view(run) == "without the list", "the own passes wrote no list");
                writeListOfFile();
            }
            // With 3 threads the first search itself must have written the list by now, and the
            // later ones must leave it in place.
            QVERIFY2(listWritten(), run);
        }
    }

    // The names come from the list at hand: a list that lacks a name finds
    // none of its records (a list is of its file as it was counted).
    void theNamesArePickedFromTheList_data() {
        QTest::addColumn<unsigned>("threads");
        QTest::newRow("the search's own passes") << 0u;
        QTest::newRow("ranges on three threads") << 3u;
    }
    void theNamesArePickedFromTheList() {
        QFETCH(unsigned, threads);
        start({threads, 300});
        NameCollector names;
        std::size_t start = 0;
        while (start < lookupSubscribers.size()) {
            const std::size_t end = lookupSubscribers.find('\n', start);
            const std::string_view record(lookupSubscribers.data() + start, end - start);
            // The semicolons make this a test of the whole field: the Meier line is left out,
            // while Meyer and Maier go in.
            if (record.find(";Meier;") == std::string_view::npos) {
                names.add(record);
            }
            start = end + 1;
        }
        names.flush();
        // The list is written under the identity of the file as it stands, so the program accepts
        // it as current although a name is missing from it.
        const std::optional<FileIdentity> identity = identityOf(directory_->subscriberPath);
        QVERIFY(identity);
        QVERIFY(writeNamesCache(listPath(), *identity, LineBlockReader::defaultWindowSize, names));
        window().surnameMatchPicker().setCurrentIndex(matchIndex("sounds-like", 0));
        window().surnameEdit().setText(QStringLiteral("Meier"));
        // Meier, at 0186-996691, is in the file and sounds right, yet is not found. Had the names
        // been taken from the file instead of the list, it would be here as a third row.
        QCOMPARE(find(), QStringList({"0186-996690", "01869-96692"}));
    }

    // A search with ranges counts the names before it searches and writes
    // the list once the count read the whole, unchanged file; Cancel or New
    // search during the count, or a file changed during it, write none. The
    // window's own passes never count, and write none either. The count
    // waits in its hook until the first turn has given the command.
    void theListIsWrittenOnceTheCountReadTheWholeFile_data() {
        QTest::addColumn<unsigned>("threads");
        QTest::addColumn<QString>("duringCount");
        QTest::addColumn<bool>("written");
        QTest::addRow("nothing, 3 threads") << 3u << QString() << true;
        QTest::addRow("Cancel, 3 threads") << 3u << QStringLiteral("Cancel") << false;
        QTest::addRow("New search, 3 threads") << 3u << QStringLiteral("New search") << false;
        QTest::addRow("the file appended to, 3 threads") << 3u << QStringLiteral("append") << false;
        QTest::addRow("nothing, the own passes") << 0u << QString() << false;
        QTest::addRow("Cancel, the own passes") << 0u << QStringLiteral("Cancel") << false;
    }
    void theListIsWrittenOnceTheCountReadTheWholeFile() {
        QFETCH(unsigned, threads);
        QFETCH(QString, duringCount);
        QFETCH(bool, written);
        // About 20 KB: six read windows of 4 KiB.
        makeDirectory(subscribers(600, {"Smith", "Jones", "Brown"}));
        // The hook is stored in a std::function, which needs a copyable callable; a shared_future
        // can be copied into it where a plain future could not.
        auto released = std::make_shared<std::promise<void>>();
        std::shared_future<void> release = released->get_future().share();
        bool counted = false;
        const std::string path = directory_->subscriberPath;
        // The hook notes that the count began, changes the file if the case asks for it, then
        // holds the count until the command below has been given. This fixes the order of events,
        // which would otherwise depend on the speed of the threads.
        start({threads, 300}, 4096, [release, &counted, duringCount, path] {
            counted = true;
            if (duringCount == "append") {
                // The temporary stream is closed at the end of this statement, so the added line
                // is in the file before the count goes on.
                std::ofstream(path, std::ios::app) << subscriberLine(600, "Smith");
            }
            release.wait();
        });
        window().surnameMatchPicker().setCurrentIndex(matchIndex("sounds-like", 0));
        window().surnameEdit().setText(QStringLiteral("Smith"));
        {
            // The block ends this object's life before the checks below, so the command cannot run
            // again in later turns.
            EveryTurn command(*program_, [&](int turn) {
                // Acts in the first turn alone: giving the promise its value a second time would
                // throw.
                if (turn != 1) {
                    return;
                }
                if (duringCount == "Cancel") {
                    // While a search runs, the same button that starts it cancels it.
                    QTest::mouseClick(&window().findButton(), Qt::LeftButton);
                } else if (duringCount == "New search") {
                    window().action(newSearchCommand)->trigger();
                }
                // Released in each case, also when there is no command to give, as a count left
                // waiting would never finish. With 0 threads nothing waits for it.
                released->set_value();
            });
            find();
        }
        // The hook runs with threads and not without, which shows that the window's own passes did
        // not count.
        QCOMPARE(counted, threads > 0);
        QCOMPARE(listWritten(), written);
        if (duringCount.isEmpty()) {
            // A third of the 600 subscribers are called Smith, and neither Jones nor Brown sounds
            // like it.
            QCOMPARE(program_->resultList().rowCount(), 200);
        }
    }

    // Pasted into the area code, a number written whole is split into area
    // code and number at once, as --phone reads it.
    void aNumberPastedWholeIsSplit_data() {
        QTest::addColumn<QString>("countryCode");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("areaCode");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("phones");
        const auto row = [](const char* name, const char* countryCode, const char* pasted, const char* areaCode,
                            const char* number, const QStringList& phones) {
            QTest::newRow(name) << QString::fromUtf8(countryCode) << QString::fromUtf8(pasted)
                                << QString::fromUtf8(areaCode) << QString::fromUtf8(number) << phones;
        };
        const QStringList one{QStringLiteral("0186-996690")};
        const QStringList area{QStringLiteral("0186-996690"), QStringLiteral("0186-996691")};
        row("area code in brackets", "", "(0186) 996 690", "0186", "996690", one);
        row("a dash", "", "0186-996690", "0186", "996690", one);
        row("plus and country code", "31", "+31 186 996690", "0186", "996690", one);
        row("00, country code and trunk", "31", "0031 (0)186 996690", "0186", "996690", one);
        // Without a leading 0 there is no area code to split off, so all the digits go to the
        // number field.
        row("a local number", "", "99 66 90", "", "996690", one);
        // Finds the two records whose area code is 0186 and not 01869-96692, which merely begins
        // with the same digits.
        row("digits that fit the area code", "", "0186", "0186", "", area);
        row("an area code with blanks around it", "", " 0186 ", " 0186 ", "", area);
        // Split nowhere, searched as --phone searches: wherever the record
        // puts its "-".
        row("digits that do not fit", "", "0186996692", "0186996692", "", {"01869-96692"});
        // The country code 31 makes this the national number 0186996692, the same as in the row
        // before.
        row("no separator behind the area code", "31", "+31186996692", "+31186996692", "", {"01869-96692"});
    }
    void aNumberPastedWholeIsSplit() {
        QFETCH(QString, countryCode);
        QFETCH(QString, pasted);
        QFETCH(QString, areaCode);
        QFETCH(QString, number);
        QFETCH(QStringList, phones);
        // Starts the program anew with the country code of the case, so the window has to be
        // fetched after this call, not before.
        restartWithCountryCode(countryCode);
        QLineEdit& area = window().areaCodeEdit();
        QGuiApplication::clipboard()->setText(pasted);
        area.setFocus();
        area.paste();
        // Checked before find() is called, to show that the split happens on pasting and not when
        // the form is read.
        QCOMPARE(area.text(), areaCode);
        QCOMPARE(window().numberEdit().text(), number);
        QCOMPARE(find(), phones);
        QVERIFY(dialogs_.messages.empty());
    }

    // Typed key by key, the area code stops at its limit while it holds
    // digits only; a number typed whole is split when the form is read.
    void aNumberTypedWholeIsSplitAtFind() {
        QLineEdit& area = window().areaCodeEdit();
        // The seventh digit is refused: six is the limit while the text consists of digits.
        QTest::keyClicks(&area, "0186996");
        QCOMPARE(area.text(), QStringLiteral("018699"));
        area.clear();
        // The bracket comes first, so the limit for plain digits no longer holds and the number
        // can be typed to its end. The x is refused, being no part of a phone number.
        QTest::keyClicks(&area, "(0186) 996 690x");
        QCOMPARE(area.text(), QStringLiteral("(0186) 996 690"));
        // Still empty here: typing does not split the number, and the search below does.
        QCOMPARE(window().numberEdit().text(), QString());
        QCOMPARE(find(), QStringList{"0186-996690"});
        QCOMPARE(area.text(), QStringLiteral("0186"));
        QCOMPARE(window().numberEdit().text(), QStringLiteral("996690"));
    }

    void aNumberThatCannotBeReadIsRefusedWithTheReason_data() {
        QTest::addColumn<QString>("countryCode");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("message");
        // Qt Test stores plain string literals as QString, which is what the columns are declared
        // as.
        QTest::newRow("international, no country code")
            << ""
            << "+31 186 996690"
            << "Phone is international (+ or 00 first): the directory's country code is not set "
               "(phone/country-code in config.xml).";
        QTest::newRow("another country") << "31"
                                         << "+49 30 123456"
                                         << "Phone is not a number of country 31: it should begin with +31 or 0031.";
        QTest::newRow("no digit") << ""
                                  << "( - )"
                                  << "Phone holds no digit.";
    }
    void aNumberThatCannotBeReadIsRefusedWithTheReason() {
        QFETCH(QString, countryCode);
        QFETCH(QString, pasted);
        QFETCH(QString, message);
        restartWithCountryCode(countryCode);
        QGuiApplication::clipboard()->setText(pasted);
        window().areaCodeEdit().paste();
        // The text stays whole in the area code, without a split into parts that could not be
        // read.
        QCOMPARE(window().areaCodeEdit().text(), pasted);
        QCOMPARE(find(), QStringList());
        QCOMPARE(shownMessages(dialogs_, &window()), QStringList({"Quorvale: " + message}));
    }

    void aBadCountryCodeIsSaidOnceAtStartAndNotUsed() {
        // This value breaks both rules named in the message: it has four digits and begins with 0.
        // No search is started, so the message can come from the start alone, and the comparison
        // with a list of one shows that it is not repeated.
        restartWithCountryCode(QStringLiteral("0031"));
        QCOMPARE(shownMessages(dialogs_, &window()),
                 QStringList({"Quorvale: The country code \"0031\" in " + QString::fromStdString(directory_->path()) +
                              "/config.xml (phone/country-code) is not used: it takes a country code of 1 to 3 "
                              "digits, the first not 0 (31, 49)."}));
    }

    void newSearchResetsTheMatchTheFieldsAndTheFocus() {
        window().activateWindow();
        // Focus and key presses need an active window: without one, focusWidget() may return null,
        // and the shortcut below would have no widget to go to.
        QVERIFY(QTest::qWaitForWindowActive(&window()));
        window().surnameMatchPicker().setCurrentIndex(matchIndex("sounds-like", 0));
        window().surnameEdit().setText(QStringLiteral("Meier"));
        window().firstNameEdit().setText(QStringLiteral("Anna"));
        QCOMPARE(find(), QStringList{"0186-996690"});
        // Moves the focus away from the criteria first, so that finding it on the town picker at
        // the end is the work of New search.
        window().resultView().setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(window().surnameMatchPicker().currentIndex(), 0);
        QCOMPARE(window().surnameEdit().text(), QString());
        QCOMPARE(window().firstNameEdit().text(), QString());
        QCOMPARE(program_->resultList().rowCount(), 0);
        QCOMPARE(QApplication::focusWidget(), &window().townPicker());
    }

private:
    // By default a test runs with the program's own ranges and window size and without a pause in
    // the count. The fixture's dialogs_ collects the messages, which the tests read back from
    // there.
    void start(ScanRanges ranges = ProgramOptions().scanRanges,
               std::size_t windowSize = LineBlockReader::defaultWindowSize,
               std::function<void()> namesCountPause = {}) {
        ProgramOptions options;
        options.dialogs = &dialogs_;
        options.scanRanges = ranges;
        options.scanWindowSize = windowSize;
        options.namesCountPause = std::move(namesCountPause);
        startProgram(options);
    }

    // The list of the subscriber file as --index writes it.
    void writeListOfFile() {
        NameCollector names;
        // A failed check returns from this method and not from the test that called it; the caller
        // notices the missing list when it calls listWritten.
        QVERIFY(collectFileNames(directory_->subscriberPath, {}, names).opened);
        const std::optional<FileIdentity> identity = identityOf(directory_->subscriberPath);
        QVERIFY(identity);
        // The window size is the one start uses by default, which the test calling this relies on.
        QVERIFY(writeNamesCache(listPath(), *identity, LineBlockReader::defaultWindowSize, names));
    }

    // Where the directory's names of the subscriber file are kept: in the
    // test's own cache folder (OwnCacheFolder.cpp).
    std::string listPath() const {
        // The variable has to be set before the first call, since a std::string cannot be made
        // from a null pointer. The path depends on the subscriber file, so another file has
        // another list.
        return namesCachePath(std::string(std::getenv("XDG_CACHE_HOME")) + "/quorvale", directory_->subscriberPath);
    }
    // Once the last search is done with it.
    bool listWritten() const {
        // The list may be written after the rows are shown; looking without this wait could miss a
        // file that is about to appear.
        program_->waitForNamesList();
        return std::filesystem::exists(listPath());
    }

    void restartWithCountryCode(const QString& countryCode) {
        // The text is inserted inside the data element of the configuration, so it closes that
        // element, adds the phone element beside it and opens data again to keep the XML well
        // formed. With no country code nothing is inserted.
        const std::string phone = countryCode.isEmpty() ? ""
                                                        : "</data><phone><country-code>" + countryCode.toStdString() +
                                                              "</country-code></phone><data>";
        directory_->dir.write("config.xml", configXml(quorvale::testing::columnsInCellOrder(), phone));
        // The program that init started has been running with the old configuration, so a new one
        // is started on the rewritten file.
        start();
    }

    // Find pressed; the phones of the rows found.
    QStringList find() {
        QTest::mouseClick(&window().findButton(), Qt::LeftButton);
        QStringList phones;
        // The rows are read from the model as displayed, column 0 being the phone. A refused
        // search leaves no rows, so the list is then empty.
        for (int row = 0; row < program_->resultList().rowCount(); ++row) {
            phones << program_->resultList().data(program_->resultList().index(row, 0), Qt::DisplayRole).toString();
        }
        return phones;
    }
};

// Supplies main with a QApplication. As the Q_OBJECT class is declared in a source file and not in
// a header, its moc output is included below.
QTEST_MAIN(LookupsTest)
#include "lookups_test.moc"
