/*
 * Loads small town and street files into a table of numbered records and compares what the table
 * and a recording picker hold afterwards. The town tests follow a line from its number and name to
 * the record, and from the eighth line on to the picker as well; the street tests follow it to the
 * list of its town. Many cases run again with small read windows, because the result must not
 * depend on where a window ends. Tables and pickers gather what is loaded into them, so a fresh
 * pair is needed before the next load.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/RecordingPickers.h"
#include "common/TempFile.h"
#include "config/AppSettings.h"
#include "directory/TownTable.h"

namespace quorvale {
namespace {

using testing::Names;
using testing::RecordingStreetPicker;
using testing::RecordingTownPicker;
using testing::storedNames;
using testing::streetLists;
using testing::Streets;
using testing::Towns;

// Puts an LF after the last line too, so tests about an unterminated last line append that line
// themselves.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string content;
    for (const std::string& line : lines) {
        content += line + "\n";
    }
    return content;
}

// Pins the state the loaders start from: an empty name marks a record as free, and a street list
// has room for 100 entries before the first one is added.
TEST(TownTable, HoldsFiveThousandEmptyRecords) {
    const auto table = std::make_unique<TownTable>();
    for (int number = 0; number < townTableSize; ++number) {
        const TownRecord* record = table->record(number);
        ASSERT_NE(record, nullptr) << number;
        EXPECT_TRUE(record->name.empty()) << number;
        EXPECT_EQ(record->streets.count(), 0) << number;
        EXPECT_EQ(record->streets.capacity(), 100) << number;
    }
    // The large values catch a number narrowed to 32 bits before the range check: the low half of
    // 2^32 and of the smallest value is 0, which would wrongly find record 0.
    for (std::int64_t number : {std::int64_t{-1}, std::int64_t{5000}, std::int64_t{1} << 32,
                                std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
        EXPECT_EQ(table->record(number), nullptr) << number;
    }
}

// The town file and the street file: each is loaded into the table and
// offered to its picker.
struct TownFileKind {
    static constexpr const char* fileName = "town.txt";
    using Picker = RecordingTownPicker;
    // Gives the loader the same signature in both kinds, so that the fixture template can call it
    // without knowing which file it loads.
    static bool load(const std::string& path, TownTable& table, Picker& picker, std::size_t window) {
        return loadTowns(path, table, picker, window);
    }
};

struct StreetFileKind {
    static constexpr const char* fileName = "street.txt";
    using Picker = RecordingStreetPicker;
    static bool load(const std::string& path, TownTable& table, Picker& picker, std::size_t window) {
        return loadStreets(path, table, picker, window);
    }
};

// A table and a picker, and a file of the kind loaded into them.
template <typename Kind>
class DirectoryFile : public ::testing::Test {
protected:
    // Writes the content under the file name of the kind, then loads it into the current table and
    // picker. It does not clear them first, so a test that loads in a loop calls reset() before
    // each load. The result is the loader's own: whether the file could be opened.
    bool load(const std::string& content, std::size_t window = LineBlockReader::defaultWindowSize) {
        return Kind::load(dir.write(Kind::fileName, content), *table, picker, window);
    }
    // Without a new table a name stored by an earlier case would block the next one, since the
    // first stored name stays, and street lists would go on growing. The temporary folder is kept.
    void reset() {
        table = std::make_unique<TownTable>();
        picker = typename Kind::Picker();
    }

    testing::TempDir dir;
    std::unique_ptr<TownTable> table = std::make_unique<TownTable>();
    typename Kind::Picker picker;
};

using TownFile = DirectoryFile<TownFileKind>;
using StreetFile = DirectoryFile<StreetFileKind>;

// A line can be stored without being offered, so the two results are stated apart; nullopt means
// that the line is not offered even as the eighth.
struct TownLineCase {
    std::string line;
    Names stored;
    std::optional<std::pair<std::string, int>> offered;  // when it stands past the seventh line
};

// Seven lines for towns that no case uses, so that the next line is the eighth.
const std::vector<std::string> sevenFillerLines = {"4990;F0", "4991;F1", "4992;F2", "4993;F3",
                                                   "4994;F4", "4995;F5", "4996;F6"};

// Each line is loaded twice, as the first line of a file and as the eighth. The table must come
// out the same both times, while the picker hears of the line only the second time. The number
// -4294967284 is -2^32 + 12, so its low 32 bits would read as town 12 if the value were narrowed.
TEST_F(TownFile, StoresOrPassesOverEachKindOfLine) {
    const std::vector<TownLineCase> cases = {
        {"12;Springfield", {{12, "Springfield"}}, {{"Springfield", 12}}},
        {"12;Springfield\r", {{12, "Springfield"}}, {{"Springfield", 12}}},
        {"12;Spring;field", {{12, "Spring;field"}}, {{"Spring;field", 12}}},
        // Parenthesis rule: passed over when the first "(" comes before the
        // first ")", a missing one counting as before the name.
        {"12;Springfield (North)", {}, std::nullopt},
        {"12;North)", {}, std::nullopt},
        {"12;()", {}, std::nullopt},
        {"12;Springfield (North", {{12, "Springfield (North"}}, {{"Springfield (North", 12}}},
        {"12;a)b(c", {{12, "a)b(c"}}, {{"a)b(c", 12}}},
        // An empty name leaves the record empty but is still offered.
        {"12;", {}, {{"", 12}}},
        // Town numbers are read as atoi reads them.
        {"abc;Springfield", {{0, "Springfield"}}, {{"Springfield", 0}}},
        {";Springfield", {{0, "Springfield"}}, {{"Springfield", 0}}},
        {"0;Springfield", {{0, "Springfield"}}, {{"Springfield", 0}}},
        {"12x;Springfield", {{12, "Springfield"}}, {{"Springfield", 12}}},
        {"  12;Springfield", {{12, "Springfield"}}, {{"Springfield", 12}}},
        {"\t+12;Springfield", {{12, "Springfield"}}, {{"Springfield", 12}}},
        {"4999;Springfield", {{4999, "Springfield"}}, {{"Springfield", 4999}}},
        // Numbers the table has no record for are passed over.
        {"-1;Springfield", {}, std::nullopt},
        {"5000;Springfield", {}, std::nullopt},
        {"2147483648;Springfield", {}, std::nullopt},
        {"4294967308;Springfield", {}, std::nullopt},  // 2^32 + 12
        {"-4294967284;Springfield", {}, std::nullopt},
        {"99999999999999999999;Springfield", {}, std::nullopt},
        // Without ";" there is no name.
        {"Springfield", {}, std::nullopt},
        {"12", {}, std::nullopt},
        {"", {}, std::nullopt},
    };
    for (const TownLineCase& c : cases) {
        for (const bool pastSeventh : {false, true}) {
            reset();
            std::vector<std::string> lines = pastSeventh ? sevenFillerLines : std::vector<std::string>{};
            lines.push_back(c.line);
            ASSERT_TRUE(load(joinLines(lines)));
            Names stored = storedNames(*table);
            if (pastSeventh) {
                // The filler towns are taken out, so that one expected map serves both positions
                // of the line.
                for (int number = 4990; number <= 4996; ++number) {
                    stored.erase(number);
                }
            }
            EXPECT_EQ(stored, c.stored) << '"' << c.line << '"' << (pastSeventh ? " as eighth line" : "");
            // As a first line even a stored town is not offered, so the expected list is empty
            // there.
            const Towns offered = pastSeventh && c.offered ? Towns{*c.offered} : Towns{};
            EXPECT_EQ(picker.towns, offered) << '"' << c.line << '"' << (pastSeventh ? " as eighth line" : "");
        }
    }
}

// How the file's last line ends: only a CR before an LF goes with it, so a
// last line without an LF keeps a final CR, as the subscriber scan keeps it.
struct LastLineEnd {
    const char* ending;
    std::string name;  // what "12;Town12" followed by `ending` stores
};

const std::vector<LastLineEnd> lastLineEnds = {
    {"\n", "Town12"}, {"\r\n", "Town12"}, {"\r\r\n", "Town12\r"},
    {"", "Town12"},   {"\r", "Town12\r"}, {"\r\r", "Town12\r\r"},
};

// The tested line stands eighth, so its name can be checked both in the record and in the offer.
// The longest variant is "12;Town12" with CR CR LF, 9 + 3 = 12 bytes, which the smallest window
// just holds.
TEST_F(TownFile, KeepsAFinalCrOnlyWhereNoLfFollowsIt) {
    for (const LastLineEnd& c : lastLineEnds) {
        const std::string content = joinLines(sevenFillerLines) + "12;Town12" + c.ending;
        // The two small windows split the file at different places, so the CR and what follows it
        // are met at varying distances from the end of a window.
        for (const std::size_t window : {std::size_t{12}, std::size_t{13}, LineBlockReader::defaultWindowSize}) {
            reset();
            ASSERT_TRUE(load(content, window));
            const TownRecord* record = table->record(12);
            EXPECT_EQ(record->name, c.name) << ::testing::PrintToString(c.ending) << " window " << window;
            EXPECT_EQ(picker.towns, (Towns{{c.name, 12}}))
                << ::testing::PrintToString(c.ending) << " window " << window;
        }
    }
}

// The longest line, "12;Town 12" with its LF, takes 11 bytes, the size of the smallest window. A
// smaller one would test lines that do not fit, which is a case of its own below.
TEST_F(TownFile, OffersTownsFromTheEighthLineOnWhereverTheWindowsEnd) {
    std::vector<std::string> lines;
    Names expectedNames;
    for (int number = 1; number <= 12; ++number) {
        lines.push_back(std::to_string(number) + ";Town " + std::to_string(number));
        expectedNames[number] = "Town " + std::to_string(number);
    }
    const std::string content = joinLines(lines);
    // Towns 1 to 7 are stored but missing here, because the first seven lines are not offered.
    const Towns expectedOffers = {{"Town 8", 8}, {"Town 9", 9}, {"Town 10", 10}, {"Town 11", 11}, {"Town 12", 12}};
    // Windows that split the file into many passes, at different places.
    for (std::size_t window : {std::size_t{11}, std::size_t{12}, std::size_t{13}, std::size_t{17}, std::size_t{29},
                               std::size_t{64}, LineBlockReader::defaultWindowSize}) {
        reset();
        ASSERT_TRUE(load(content, window));
        EXPECT_EQ(storedNames(*table), expectedNames) << "window " << window;
        EXPECT_EQ(picker.towns, expectedOffers) << "window " << window;
    }
}

// Passed-over lines count as well: the repeated town 1, the name in parentheses, the line without
// a separator and the empty one bring "5;E" to the eighth place. "1;F" is ninth but finds record 1
// taken by "A", so it is neither stored nor offered.
TEST_F(TownFile, CountsEveryLineForTheOrdinalWhateverBecameOfIt) {
    ASSERT_TRUE(load(joinLines({"1;A", "1;B", "2;(x)", "no separator", "", "3;C", "4;D", "5;E", "1;F", "6;G"})));
    EXPECT_EQ(storedNames(*table), (Names{{1, "A"}, {3, "C"}, {4, "D"}, {5, "E"}, {6, "G"}}));
    EXPECT_EQ(picker.towns, (Towns{{"E", 5}, {"G", 6}}));
}

// The seventh line has 42 bytes and does not fit a window of 16, so town 7 is not stored. It still
// counts as a line: otherwise "8;H" would be the seventh and would not be offered.
TEST_F(TownFile, CountsALineTooLongForTheWindowForTheOrdinal) {
    const std::vector<std::string> lines = {"1;A", "2;B", "3;C", "4;D", "5;E", "6;F", "7;" + std::string(40, 'g'),
                                            "8;H"};
    ASSERT_TRUE(load(joinLines(lines), 16));
    EXPECT_EQ(storedNames(*table), (Names{{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}, {5, "E"}, {6, "F"}, {8, "H"}}));
    EXPECT_EQ(picker.towns, (Towns{{"H", 8}}));
}

// The name in parentheses is passed over and "12;" leaves the record empty, so "Springfield" can
// still fill it. From then on the record is taken, and the last two lines change neither the table
// nor the picker.
TEST_F(TownFile, KeepsTheFirstStoredNameAndLetsALaterLineFillAnEmptyRecord) {
    std::vector<std::string> lines = sevenFillerLines;
    for (const char* line : {"12;Springfield (North)", "12;", "12;Springfield", "12;Shelbyville", "12;Other"}) {
        lines.emplace_back(line);
    }
    ASSERT_TRUE(load(joinLines(lines)));
    EXPECT_EQ(table->record(12)->name, "Springfield");
    EXPECT_EQ(picker.towns, (Towns{{"", 12}, {"Springfield", 12}}));
}

// Names of 255, 256 and 300 bytes lie at, just past and well past the limit, and all end up as the
// same 255 bytes. The filler lines make the three names eighth to tenth, which shows that the
// picker gets the cut name too.
TEST_F(TownFile, CutsNamesToTwoHundredFiftyFiveBytes) {
    const std::string longName(300, 'n');
    ASSERT_TRUE(load(joinLines({"4990;a", "4991;b", "4992;c", "4993;d", "4994;e", "4995;f", "4996;g",
                                "1;" + longName.substr(0, 255), "2;" + longName.substr(0, 256), "3;" + longName})));
    const std::string cut = longName.substr(0, 255);
    EXPECT_EQ(table->record(1)->name, cut);
    EXPECT_EQ(table->record(2)->name, cut);
    EXPECT_EQ(table->record(3)->name, cut);
    EXPECT_EQ(picker.towns, (Towns{{cut, 1}, {cut, 2}, {cut, 3}}));
}

TEST_F(TownFile, PutsTheAllTownsEntryFirstOnceAfterTheTowns) {
    std::vector<std::string> lines = sevenFillerLines;
    lines.emplace_back("12;");  // an empty name: sorts before the all-towns entry
    lines.emplace_back("13;Aston");
    ASSERT_TRUE(load(joinLines(lines)));
    // The order of the calls is what counts: the all-towns entry is put in first place after the
    // last town, and only once.
    EXPECT_EQ(picker.events, (std::vector<std::string>{"town ", "town Aston", "first (Search in all towns)"}));
}

// The return value tells a file that could not be opened from one that is merely empty. In both
// cases the picker still gets its all-towns entry, so a caller must not take a filled picker as a
// sign of success.
TEST_F(TownFile, AFileThatCannotBeReadLeavesOnlyTheAllTownsEntry) {
    struct Case {
        const char* name;
        std::string path;
        bool opened;
    };
    const std::vector<Case> cases = {
        {"missing", dir.file("missing.txt"), false},
        {"folder", dir.path().string(), false},
        {"empty path", "", false},
        {"empty file", dir.write("empty.txt", ""), true},
    };
    for (const Case& c : cases) {
        reset();
        EXPECT_EQ(loadTowns(c.path, *table, picker), c.opened) << c.name;
        EXPECT_TRUE(storedNames(*table).empty()) << c.name;
        EXPECT_TRUE(picker.towns.empty()) << c.name;
        EXPECT_EQ(picker.firstEntries, (std::vector<std::string>{"(Search in all towns)"})) << c.name;
    }
}

// The first field plays no part, so it may be empty. Unlike the town file, this one refuses town
// 0, which also drops a town field without digits, since that reads as 0. One line is enough for a
// case because streets have no seven leading lines to get past.
TEST_F(StreetFile, AppendsOrPassesOverEachKindOfLine) {
    struct Case {
        std::string line;
        Streets streets;
    };
    const std::vector<Case> cases = {
        {"7;12;Main Street", {{12, {"Main Street"}}}},
        {"7;12;Main Street\r", {{12, {"Main Street"}}}},
        {"7;12;Main;Street", {{12, {"Main;Street"}}}},
        {"7;12;", {{12, {""}}}},
        {"7;12", {{12, {""}}}},  // no third field: an empty name
        {";12;Main Street", {{12, {"Main Street"}}}},
        {"7; 12x;Main Street", {{12, {"Main Street"}}}},
        {"7;4999;Main Street", {{4999, {"Main Street"}}}},
        // Town numbers of 0 or less, or without a record, add nothing.
        {"7;0;Main Street", {}},
        {"7;-4;Main Street", {}},
        {"7;abc;Main Street", {}},
        {"7;;Main Street", {}},
        {"7;5000;Main Street", {}},
        {"7;2147483648;Main Street", {}},
        {"7;4294967308;Main Street", {}},  // 2^32 + 12
        {"7;99999999999999999999;Main Street", {}},
        // Without ";" there is no town number.
        {"12", {}},
        {"Main Street", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        reset();
        ASSERT_TRUE(load(c.line + "\n"));
        EXPECT_EQ(streetLists(*table), c.streets) << '"' << c.line << '"';
    }
}

TEST_F(StreetFile, KeepsAFinalCrOnlyWhereNoLfFollowsIt) {
    for (const LastLineEnd& c : lastLineEnds) {
        // The last line is "2;12;Town12", 11 bytes, and at most three more for its ending, so the
        // smallest window of 14 holds it. The line before it shows that the ending affects only
        // its own street.
        const std::string content = "1;12;Main\n2;12;" + std::string("Town12") + c.ending;
        for (const std::size_t window : {std::size_t{14}, std::size_t{15}, LineBlockReader::defaultWindowSize}) {
            reset();
            ASSERT_TRUE(load(content, window));
            EXPECT_EQ(streetLists(*table), (Streets{{12, {"Main", c.name}}}))
                << ::testing::PrintToString(c.ending) << " window " << window;
        }
    }
}

// A street's place in the list of its town is its number, so repeated and empty names must keep
// their places. For town 12 the second "Main Street" is at 2, the empty name at 3 and "Last" at 4;
// dropping either would shift "Last". The first field has no influence on the order.
TEST_F(StreetFile, NumbersEachTownsStreetsInFileOrderWhereverTheWindowsEnd) {
    const std::string content = joinLines({"7;12;Main Street", "1;13;Xeno Road", "8;12;High Street", "2;14;Yew Lane",
                                           "3;13;Zed Way", "9;12;Main Street", "4;12;", "5;12;Last"});
    const Streets expected = {{12, {"Main Street", "High Street", "Main Street", "", "Last"}},
                              {13, {"Xeno Road", "Zed Way"}},
                              {14, {"Yew Lane"}}};
    for (std::size_t window : {std::size_t{18}, std::size_t{19}, std::size_t{20}, std::size_t{27}, std::size_t{41},
                               std::size_t{64}, LineBlockReader::defaultWindowSize}) {
        reset();
        ASSERT_TRUE(load(content, window));
        EXPECT_EQ(streetLists(*table), expected) << "window " << window;
    }
    EXPECT_STREQ(table->record(12)->streets.itemAt(2), "Main Street");
    EXPECT_STREQ(table->record(12)->streets.itemAt(4), "Last");
    // The list holds five streets at places 0 to 4, so place 5 is the first one past the end and
    // gives null.
    EXPECT_EQ(table->record(12)->streets.itemAt(5), nullptr);
}

// Lines for two towns alternate, so one list grows while the other is being filled, and neither
// may lose or mix entries.
TEST_F(StreetFile, GrowsATownsListPastOneHundredStreets) {
    std::vector<std::string> lines;
    for (int i = 0; i < 150; ++i) {
        lines.push_back("1;12;Street " + std::to_string(i));
        lines.push_back("1;13;Other " + std::to_string(i));
    }
    ASSERT_TRUE(load(joinLines(lines)));
    const StringList& streets = table->record(12)->streets;
    EXPECT_EQ(streets.count(), 150);
    // Room grows beyond the count: 150 streets do not fit the initial 100, and the list then has
    // 200 places rather than 150.
    EXPECT_EQ(streets.capacity(), 200);
    for (int i = 0; i < 150; ++i) {
        ASSERT_STREQ(streets.itemAt(i), ("Street " + std::to_string(i)).c_str());
    }
}

// The all-streets entry is the only first entry in all four cases, also when a street was loaded
// into the table.
TEST_F(StreetFile, AFileThatCannotBeReadLeavesOnlyTheAllStreetsEntry) {
    struct Case {
        const char* name;
        std::string path;
        bool opened;
    };
    const std::vector<Case> cases = {
        {"missing", dir.file("missing.txt"), false},
        {"folder", dir.path().string(), false},
        {"empty file", dir.write("empty.txt", ""), true},
        {"one street", dir.write("one.txt", "1;12;Main Street\n"), true},
    };
    for (const Case& c : cases) {
        reset();
        EXPECT_EQ(loadStreets(c.path, *table, picker), c.opened) << c.name;
        EXPECT_EQ(picker.firstEntries, (std::vector<std::string>{"(Search in all streets)"})) << c.name;
    }
}

// Both folders hold usable data for town 12 under different names, so the name found in the table
// tells which file was read.
TEST(DirectoryFiles, AreReadFromTheConfiguredPathsOrFromTheProgramDirectory) {
    testing::TempDir programDirectory;
    testing::TempDir elsewhere;
    programDirectory.write("town.txt", "12;Default Town\n");
    programDirectory.write("street.txt", "1;12;Default Street\n");
    const std::string configuredTowns = elsewhere.write("my towns.dat", "12;Configured Town\n");
    const std::string configuredStreets = elsewhere.write("my streets.dat", "1;12;Configured Street\n");

    struct Case {
        const char* name;
        std::string townFile;
        std::string streetFile;
        std::string town;
        std::string street;
    };
    // An empty setting selects the default file in the program directory. The last case sets only
    // one of the two, to show that each path falls back by itself.
    const std::vector<Case> cases = {
        {"defaults", "", "", "Default Town", "Default Street"},
        {"configured", configuredTowns, configuredStreets, "Configured Town", "Configured Street"},
        {"towns configured", configuredTowns, "", "Configured Town", "Default Street"},
    };
    for (const Case& c : cases) {
        AppSettings settings;
        settings.townFile = c.townFile;
        settings.streetFile = c.streetFile;
        // Record 12 keeps its first name, so a table shared between the cases would hide which
        // file a later case read.
        const auto table = std::make_unique<TownTable>();
        RecordingTownPicker towns;
        RecordingStreetPicker streets;
        EXPECT_TRUE(loadTowns(townFilePath(settings, programDirectory.path().string()), *table, towns)) << c.name;
        EXPECT_TRUE(loadStreets(streetFilePath(settings, programDirectory.path().string()), *table, streets))
            << c.name;
        EXPECT_EQ(table->record(12)->name, c.town) << c.name;
        EXPECT_EQ(streetLists(*table), (Streets{{12, {c.street}}})) << c.name;
    }

    // The second folder has neither town.txt nor street.txt, so the default paths lead to missing
    // files. Both loads report failure, yet both pickers get their first entry.
    AppSettings settings;
    const auto table = std::make_unique<TownTable>();
    RecordingTownPicker towns;
    RecordingStreetPicker streets;
    EXPECT_FALSE(loadTowns(townFilePath(settings, elsewhere.path().string()), *table, towns));
    EXPECT_FALSE(loadStreets(streetFilePath(settings, elsewhere.path().string()), *table, streets));
    EXPECT_EQ(towns.firstEntries, (std::vector<std::string>{"(Search in all towns)"}));
    EXPECT_EQ(streets.firstEntries, (std::vector<std::string>{"(Search in all streets)"}));
}

}  // namespace
}  // namespace quorvale
