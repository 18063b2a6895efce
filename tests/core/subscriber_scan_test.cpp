/*
 * Tests subscriber search against a plain reference implementation, and then tests the range
 * runner against the single-pass scan. Most tests follow one path: a file is generated or spelled
 * out, written into a temporary directory, opened by a scan, and driven by calling runPass until
 * it returns false, while a sink collects rows and a host is asked between blocks. The rows are
 * then compared with the reference's rows, over many window sizes, methods and criteria. Recording
 * hosts also capture progress and the number of rows found before each block, which is how early
 * stops, changed files and mapped against read access are checked. The last part runs only in the
 * build without QUORVALE_TEST_SCAN_RANGES and compares text, counts and skipped records of
 * threaded runs with one single pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/ReferenceScan.h"
#include "common/ScanHelpers.h"
#include "common/TempFile.h"
#include "scan/SubscriberScan.h"

namespace quorvale {
namespace testing {

// Lets a failed comparison of rows print their contents. It has to stand in the namespace of Row,
// because GoogleTest finds the operator by argument-dependent lookup and would otherwise fall back
// on a generic dump.
static std::ostream& operator<<(std::ostream& out, const Row& row) {
    out << "{";
    for (const std::string& cell : row.cells) {
        // PrintToString quotes the cell and escapes unprintable bytes, so a stray CR or NUL, which
        // several tests are about, can be seen in the message.
        out << ::testing::PrintToString(cell) << ",";
    }
    return out << (row.hasStreet ? "street}" : "no street}");
}

}  // namespace testing

namespace {

using testing::CollectingSink;
using testing::criteriaOf;
using testing::GoOnHost;
using testing::ReferenceRecord;
using testing::referenceRecords;
using testing::referenceRows;
using testing::Row;
using testing::smallestWindow;
using testing::testTowns;

// The scans of this file examine their blocks themselves; built with
// QUORVALE_TEST_SCAN_RANGES (core_scan_ranges_tests), a mapped file is
// examined by parallel ranges of a few dozen bytes, many to a block, while
// the passes stay the same: every expectation holds either way.
ScanRanges scanRanges() {
#ifdef QUORVALE_TEST_SCAN_RANGES
    return {2, 2048};
#else
    return {};
#endif
}

// Every window of the sweeps below, or with ranges (a few threads started per
// scan) every fifth: the windows between add no case of their own there.
#ifdef QUORVALE_TEST_SCAN_RANGES
constexpr int windowStride = 5;
#else
// With a stride of 1 an `extra` of 160 gives 161 windows; with a stride of 5 it gives 33, namely
// 0, 5 and so on up to 160 more than the smallest.
constexpr int windowStride = 1;
#endif

// Runs one whole scan and returns the rows it handed over. The checks are EXPECT and not ASSERT
// because GoogleTest's ASSERT macros return without a value and so cannot be used in a function
// that returns one. After a failed open the first runPass returns false, so the result is simply
// empty.
std::vector<Row> scanRows(const std::string& path, const SearchCriteria& criteria, std::size_t window,
                          ScanMethod method, ScanHost& host) {
    CollectingSink sink;
    SubscriberScan scan(criteria, testTowns(), sink, window, FileAccess::mapped, scanRanges());
    // The method is fixed before the file is opened and before the first pass, so that the whole
    // file is examined in the same way.
    scan.setMethod(method);
    EXPECT_TRUE(scan.open(path));
    while (scan.runPass(host)) {
    }
    // The scan keeps its own count of matches; a row lost or handed over twice on the way to the
    // sink would make the two differ.
    EXPECT_EQ(scan.matchCount(), sink.rows.size());
    return sink.rows;
}

// For callers that have no use for the progress: it supplies a host that lets the scan go on to
// the end.
std::vector<Row> scanRows(const std::string& path, const SearchCriteria& criteria, std::size_t window,
                          ScanMethod method) {
    GoOnHost host;
    return scanRows(path, criteria, window, method, host);
}

// Counts matches without asking for rows; any row handed over is a fault.
class CountingOnlySink : public RowSink {
public:
    // Counts the call instead of failing at once, so that the caller can check for zero after the
    // scan and the message shows how many rows came through.
    void appendRow(const ResultRow&) override { ++rowsHandedOver; }
    // This answer is what sets the sink apart from CollectingSink: matches are then to show up in
    // the scan's matchCount alone.
    bool wantsRows() const override { return false; }
    int rowsHandedOver = 0;
};

// The count of a scan that asks for no rows, as --count does: the records
// are then cut only as far as their test needs.
std::uint64_t scanCount(const std::string& path, const SearchCriteria& criteria, std::size_t window,
                        ScanMethod method) {
    CountingOnlySink counter;
    GoOnHost host;
    SubscriberScan scan(criteria, testTowns(), counter, window, FileAccess::mapped, scanRanges());
    scan.setMethod(method);
    EXPECT_TRUE(scan.open(path));
    while (scan.runPass(host)) {
    }
    // Without this check a scan that ignored wantsRows would still return the right count, and the
    // shorter way of cutting records would go untested.
    EXPECT_EQ(counter.rowsHandedOver, 0);
    return scan.matchCount();
}

// The switch has no default label, so a compiler with switch warnings turned on can point out an
// enumerator added later. The return behind it serves values outside the enumeration.
const char* methodName(ScanMethod method) {
    switch (method) {
        case ScanMethod::automatic:
            return "automatic";
        case ScanMethod::literalFirst:
            return "literal first";
        case ScanMethod::recordWalk:
            return "record walk";
    }
    return "?";
}

// The scan must give the reference's rows for every window from the smallest
// that holds every record (with the byte behind it) up to `extra` more (none
// when `extra` is negative), for the real window, and with every way of
// examining the blocks.
void expectReferenceRows(const std::string& file, const std::vector<SearchCriteria>& criteriaSets, int extra) {
    // The file is written once, since all criteria, windows and methods below scan the same bytes.
    testing::TempDir dir;
    const std::string path = dir.write("subscriber.txt", file);
    const std::vector<ReferenceRecord> records = referenceRecords(file);
    const std::size_t smallest = smallestWindow(records);
    for (const SearchCriteria& criteria : criteriaSets) {
        // One expectation per criteria set is enough: the smallest window already holds every
        // record, so neither it nor a larger one leaves any out, and the expected rows do not
        // depend on the window.
        const std::vector<Row> expected = referenceRows(records, criteria, testTowns(), smallest);
        // Spells out the criteria for the failure message. A search for smith in slot 7, for
        // example, gives 7="smith", and empty slots are left out.
        std::string described;
        for (std::size_t slot = 0; slot < criteria.slots.size(); ++slot) {
            if (!criteria.slots[slot].empty()) {
                described += std::to_string(slot) + "=" + ::testing::PrintToString(criteria.slots[slot]) + " ";
            }
        }
        // The two definite methods are swept over the small windows; the automatic choice is tried
        // at the real window only, further down.
        for (const ScanMethod method : {ScanMethod::literalFirst, ScanMethod::recordWalk}) {
            // A negative `extra` makes the condition false at once, so this sweep is skipped and
            // only the real window is tested.
            for (int more = 0; more <= extra; more += windowStride) {
                const std::size_t window = smallest + static_cast<std::size_t>(more);
                // ASSERT ends this function at the first mismatch, so one fault does not repeat
                // itself over hundreds of windows. It does not end the calling test.
                ASSERT_EQ(scanRows(path, criteria, window, method), expected)
                    << described << methodName(method) << ", window " << window;
                // The count is compared separately because a scan that is asked for no rows cuts
                // its records differently and could go wrong on its own.
                ASSERT_EQ(scanCount(path, criteria, window, method), expected.size())
                    << described << methodName(method) << ", counted, window " << window;
            }
        }
        for (const ScanMethod method : {ScanMethod::automatic, ScanMethod::literalFirst, ScanMethod::recordWalk}) {
            ASSERT_EQ(scanRows(path, criteria, LineBlockReader::defaultWindowSize, method), expected)
                << described << methodName(method) << ", real window";
            ASSERT_EQ(scanCount(path, criteria, LineBlockReader::defaultWindowSize, method), expected.size())
                << described << methodName(method) << ", counted, real window";
        }
    }
}

// A file full of what the record rule and the matching have to get right:
// two-line records, empty lines, CR LF and CR CR LF, missing and extra
// fields, NUL bytes, values that also stand in other fields.
std::string awkwardFile(unsigned seed, int recordCount, bool finalLineFeed) {
    // The seed fixes the sequence of draws, so a failing file can be built again from its
    // arguments. Any draw added, removed or moved below shifts all later ones and changes every
    // generated file, including those whose size or number of blocks a test depends on.
    std::mt19937 random(seed);
    // The list must not be empty, since the remainder by its size would divide by zero. A value
    // that stands twice in a list is drawn twice as often.
    auto pick = [&](const std::vector<std::string>& values) { return values[random() % values.size()]; };
    // The remainder lies between 0 and 99, so chance(15) holds for the 15 values 0 to 14.
    auto chance = [&](unsigned percent) { return random() % 100 < percent; };
    // 01, 012 and 0123 begin alike, so a comparison that stops at the end of the shorter value, or
    // runs past it, gives wrong rows.
    const std::vector<std::string> areas{"012", "01", "0123", "099", "7", ""};
    // 34-5 puts a second hyphen into the phone field, and 012 also stands among the area codes, so
    // a search must tell the two parts of the field apart.
    const std::vector<std::string> numbers{"345", "34-5", "3456", "7", "012", ""};
    // Several values differ from 7 only by a zero, a space or a further digit, so a town search
    // that compares loosely gives itself away.
    const std::vector<std::string> towns{"7", "07", "12", "4999", "5000", "-1", " 7", "0", "", "70"};
    const std::vector<std::string> streets{"0", "1", "2", "7", "12AB", "", "01"};
    const std::vector<std::string> others{"x", "Smith", "12AB", "7", "Anna", "012-345", "", "van"};
    const std::vector<std::string> houses{"0", "012", "10", "7", "12", ""};
    const std::vector<std::string> postalCodes{"12AB", "12ab", "12 AB", "7", "Main 12AB", "12AB7"};
    // The bytes E9 and C9 are the small and the capital e with acute accent in Latin-1, so they
    // test case folding beyond ASCII. The value with a NUL is given its length of 6, because a
    // string built from the bare literal would end at the NUL.
    const std::vector<std::string> surnames{
        "Smith", "SMITH",  "smith", "Anna", "Berg",    "B\xE9rg", "B\xC9RG", std::string("Sm\0ith", 6),
        "Smit",  "Smiths", "s",     "",     "van Berg"};
    const std::vector<std::string> firstNames{"Anna", "Smith", "", "anna", "Berg"};
    const std::vector<std::string> secondNames{"van", "", "Berg", "Smith"};
    // The plain line feed stands twice, so about half of the draws give it and a quarter each of
    // the other two endings.
    const std::vector<std::string> lineEnds{"\n", "\n", "\r\n", "\r\r\n"};
    // None of these begins with a digit, so each continues the record it is put into. The one with
    // a space before its 7 checks that only the first byte of a line decides, and the empty one
    // yields an empty line within a record.
    const std::vector<std::string> secondLines{
        "Smith;x", ";12AB", "", " 7;Anna", "\r", "Berg;van;12AB", std::string("\0Smith", 6), "x\r"};

    std::string file;
    if (chance(50)) {
        file += "Smith;not a phone;12AB" + pick(lineEnds);  // a first line without a digit
    }
    for (int i = 0; i < recordCount; ++i) {
        std::vector<std::string> fields;
        std::string phone = pick(areas);
        if (!chance(10)) {
            phone += "-";
        }
        phone += pick(numbers);
        // A record starts at a line whose first byte is a digit. An empty area code can leave a
        // phone such as "-345"; four times in five it becomes "0-345" and starts a record,
        // otherwise it is left as it is and the line joins the record before it.
        if (phone.empty() || phone[0] < '0' || phone[0] > '9') {
            phone = (chance(80) ? "0" : "") + phone;
        }
        // The position in this list is the field number the criteria use: the phone is 0, the town
        // 1, the street 2, the postal code 6 and the surname 7. The elements of a braced list are
        // evaluated from left to right, which keeps the order of these draws fixed.
        fields = {phone,        pick(towns),       pick(streets),  pick(others),     pick(houses),
                  pick(others), pick(postalCodes), pick(surnames), pick(firstNames), pick(secondNames)};
        if (chance(15)) {
            // Leaves 1 to 9 of the ten fields. The phone is thus kept and at least one field is
            // missing at the end.
            fields.resize(1 + random() % 9);
        }
        if (chance(15)) {
            // Drawn independently of the cut above: a full record grows to twelve fields, while a
            // shortened one gets these two values in places where other fields normally stand.
            fields.push_back(pick(others));
            fields.push_back(pick(surnames));
        }
        if (chance(15)) {
            // A second line inside some field, not beginning with a digit.
            std::string& field = fields[random() % fields.size()];
            // The second line may itself hold semicolons, which moves the fields behind it:
            // "Berg;van;12AB" adds two fields, so what was field 7 may become field 9.
            field += pick(lineEnds) + pick(secondLines);
        }
        std::string record;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            // The separator goes before every field but the first, so a missing last field leaves
            // no semicolon at the end of the record.
            record += (f == 0 ? "" : ";") + fields[f];
        }
        file += record;
        const bool last = i + 1 == recordCount;
        if (!last || finalLineFeed) {
            file += pick(lineEnds);
        }
        if (chance(5)) {
            file += pick(lineEnds);  // an empty line, joined to the record before it
        }
    }
    return file;
}

// The keys are slots of SearchCriteria. Slot 10 is the part of the phone field before the hyphen
// and slot 0 the part behind it; slots 1 to 9 are the fields with those numbers. The sets cover
// single slots, values that cross a line end or hold a NUL, combinations of slots, and an empty
// set that puts no condition on a record.
std::vector<SearchCriteria> everyKindOfCriteria() {
    std::vector<std::map<int, std::string>> sets{
        {{7, "smith"}},
        {{7, "SMITH"}},
        {{7, "Anna"}},
        {{7, "b\xE9rg"}},
        {{7, std::string("sm\0ith", 6)}},
        {{7, "Smith\nx"}},
        {{7, "van Berg"}},
        {{6, "12AB"}},
        {{6, "12ab"}},
        {{6, "7"}},
        {{10, "012"}},
        {{10, "01"}},
        {{10, "0123"}},
        {{0, "345"}},
        {{0, "34-5"}},
        {{0, "012"}},
        {{10, "012"}, {0, "345"}},
        {{10, "7"}, {0, "7"}},
        {{1, "7"}},
        {{1, "07"}},
        {{1, "4999"}},
        {{1, "12"}},
        {{2, "7"}},
        {{2, "0"}},
        {{1, "7"}, {2, "1"}},
        {{1, "12"}, {2, "12AB"}},
        {{4, "012"}},
        {{4, "7"}},
        {{5, "012-345"}},
        {{8, "Anna"}},
        {{9, "van"}},
        {{3, "x"}},
        {},
        {{7, "smith"}, {6, "12AB"}},
        {{7, "anna"}, {1, "7"}},
        {{10, "012"}, {7, "SMITH"}},
        {{1, "7"}, {2, "0"}, {6, "12AB"}, {7, "smith"}},
    };
    std::vector<SearchCriteria> criteria;
    for (const auto& set : sets) {
        criteria.push_back(criteriaOf(set));
    }
    return criteria;
}

TEST(SubscriberScan, FindsWhatThePlainRuleFindsInAnAwkwardFile) {
    // Whether the last record is closed by a line feed decides how the scan ends, so the same seed
    // is used for both forms.
    for (const bool finalLineFeed : {true, false}) {
        SCOPED_TRACE(finalLineFeed ? "final line feed" : "no final line feed");
        expectReferenceRows(awkwardFile(20240611, 70, finalLineFeed), everyKindOfCriteria(), 160);
    }
}

TEST(SubscriberScan, FindsWhatThePlainRuleFindsInLargerAwkwardFiles) {
    for (const unsigned seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        // Seed 1 is built with a final line feed and seed 2 without. The files are much longer
        // than in the test above, so only 12 further windows are swept to keep the running time
        // down.
        expectReferenceRows(awkwardFile(seed, 500, seed != 2), everyKindOfCriteria(), 12);
    }
    // Larger than the real window: records across its boundaries too.
    const std::string large = awkwardFile(3, 12000, false);
    // Guards the purpose of the test: if the default window were enlarged, the file might fit into
    // a block or two and the boundaries would no longer be met.
    ASSERT_GT(large.size(), 2 * LineBlockReader::defaultWindowSize);
    // The -1 leaves out the sweep over small windows, which would take very long on 12000 records.
    expectReferenceRows(large, everyKindOfCriteria(), -1);
}

// One hand-written file with the searches to run on it. The name becomes part of the test's name,
// so it has to be unique within the suite and made of letters, digits and underscores.
struct FixtureCase {
    const char* name;
    // A std::string and not a character pointer, so that a file may contain NUL bytes.
    std::string file;
    std::vector<std::map<int, std::string>> criteria;
};

class ScanFixtures : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(ScanFixtures, FindWhatThePlainRuleFinds) {
    std::vector<SearchCriteria> criteria;
    for (const auto& set : GetParam().criteria) {
        criteria.push_back(criteriaOf(set));
    }
    // Only the files and criteria are spelled out in the cases; the expected rows come from the
    // reference, so a new case needs no hand-made result.
    expectReferenceRows(GetParam().file, criteria, 100);
}

// In "line_ends" one CR goes with the LF behind it, so a search for smith finds 1-1 and 1-3, and
// one for smith with a CR finds 1-2 and 1-4. In "nul_bytes" the length 50 counts the NULs, and the
// second line begins with a NUL, so it continues record 1-2 and its 3 is not a phone number. When
// a literal with NULs is edited, its length has to be counted again.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanFixtures,
    ::testing::Values(
        FixtureCase{
            "two_line_records",
            "012-345;7;1;;;;12AB;Smith;Anna\nSmith second line\n013-1;7;1;;;;;Berg\n;Smith\n014-2;;;;;;;Smith",
            {{{7, "smith"}}, {{7, "Berg\n;Smith"}}, {{1, "7"}}, {{0, "1"}}}},
        FixtureCase{"line_ends",
                    "1-1;;;;;;;Smith\r\n1-2;;;;;;;Smith\r\r\n1-3;;;;;;;Smith\n1-4;;;;;;;Smith\r",
                    {{{7, "smith"}}, {{7, "smith\r"}}}},
        FixtureCase{"empty_lines_join_the_record_before",
                    "1-2;7;;;;;;Smith\n\n\n1-3;7;;;;;;Smith\r\n\r\n1-4;7;;;;;;Smith\n\n",
                    {{{7, "smith"}}, {{7, "smith\n"}}, {{7, "smith\r\n"}}, {{1, "7"}}, {}}},
        FixtureCase{"runs_of_lines_without_a_digit",
                    "1-2;a\nb\nc;;;;;;;Smith\nd\ne;;;;;;;Smith\nf\n5-6;;;;;;;Smith\ng\nh\ni;;;;;;;Smith",
                    {{{7, "smith"}}, {{7, "smith\nd"}}, {{0, "2"}}, {{0, "6"}}}},
        FixtureCase{"file_begins_without_a_digit",
                    "Smith;x\nSmith;y\n1-2;;;;;;;Smith\nz;;;;;;;Smith\n",
                    {{{7, "smith"}}, {{1, "x\nSmith"}}, {}}},
        FixtureCase{"nul_bytes",
                    std::string("1-2;;;;;;;Sm\0ith\n\0-3;;;;;;;Smith\n1-4;;;;;;;Smith\0\n", 50),
                    {{{7, "smith"}}, {{7, std::string("sm\0ith", 6)}}, {{0, "3"}}}},
        FixtureCase{"values_in_other_fields",
                    "1-2;7;7;7;7;7;7;Berg;Smith;7\n7-1;12;7;Smith;12AB;7;12AB7;Smith;Berg\n"
                    "12-7;70;0;12AB;;;12AB;Smith Berg\n",
                    {{{7, "smith"}},
                     {{7, "berg"}},
                     {{1, "7"}},
                     {{6, "12AB"}},
                     {{10, "7"}},
                     {{0, "7"}},
                     {{1, "12"}, {2, "7"}}}},
        FixtureCase{"more_than_ten_fields",
                    "1-2;7;0;x;1;y;12AB;Smith;Anna;van;Berg;Smith\n",
                    {{{9, "van"}}, {{7, "smith"}}, {{9, "van;Berg"}}}},
        FixtureCase{"only_a_line_end", "\n", {{}, {{7, "smith"}}}},
        FixtureCase{"one_record_without_line_end", "1-2;;;;;;;Smith", {{{7, "smith"}}, {}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// How the file's last record ends: only a CR before an LF goes with it, so a
// last record without an LF keeps a final CR in its last field, as the town
// and street files keep it in their last line.
TEST(SubscriberScan, KeepsAFinalCrOnlyWhereNoLfFollowsIt) {
    struct Case {
        const char* ending;
        std::string surname;  // the name cell of "1-1;7;0;;;;;Town12" followed by `ending`
    };
    // Of several CRs before an LF only the last one goes, so CR CR LF leaves one in the surname;
    // without an LF, all of them stay.
    const std::vector<Case> cases = {
        {"\n", "Town12"}, {"\r\n", "Town12"}, {"\r\r\n", "Town12\r"},
        {"", "Town12"},   {"\r", "Town12\r"}, {"\r\r", "Town12\r\r"},
    };
    testing::TempDir dir;
    for (const Case& c : cases) {
        const std::string path =
            dir.write("subscriber.txt", "1-0;7;0;;;;;First\n1-1;7;0;;;;;Town12" + std::string(c.ending));
        for (const ScanMethod method : {ScanMethod::automatic, ScanMethod::literalFirst, ScanMethod::recordWalk}) {
            // The record is 18 bytes long and its longest ending 3 bytes, which makes 21. A window
            // of 22 holds that and the one byte behind it, so 22 and 23 are the tightest windows
            // in which no ending causes the record to be skipped.
            for (const std::size_t window : {std::size_t{22}, std::size_t{23}, LineBlockReader::defaultWindowSize}) {
                // The number 1 picks the second record alone, since the number of the first is 0.
                const std::vector<Row> rows = scanRows(path, criteriaOf({{numberSlot, "1"}}), window, method);
                // ASSERT is needed here because the next check reads rows[0].
                ASSERT_EQ(rows.size(), 1u) << ::testing::PrintToString(c.ending);
                EXPECT_EQ(rows[0].cells[1], c.surname)
                    << ::testing::PrintToString(c.ending) << " " << methodName(method) << ", window " << window;
            }
        }
    }
}

TEST(SubscriberScan, SkipsRecordsLongerThanTheWindowAndKeepsTheOthers) {
    // At 90 bytes the field is far longer than a short record, so over a wide span of windows the
    // records with it are left out and those between them are kept.
    const std::string longField(90, 'x');
    const std::string file =
        "1-1;;;;;;;Smith\n"
        "1-2;;;;;;;Smith" +
        longField +
        "\n"  // one long line
        "1-3;;;;;;;Smith\n"
        "1-4;;;;;;;Smith\n" +
        longField +
        ";Smith\n"  // long second line
        "1-5;;;;;;;Smith\n"
        "1-6;;;;;;;Smith;" +
        longField +
        "\n;second Smith\n"  // long first line, then a second
        "1-7;;;;;;;Smith\n"
        "1-8;" +
        longField + longField + "\n" + longField +
        "\n"  // both lines long
        "1-9;;;;;;;Smith\n"
        "1-10;;;;;;;Smith;" +
        longField + "\n";  // long last record
    testing::TempDir dir;
    const std::string path = dir.write("subscriber.txt", file);
    const std::vector<ReferenceRecord> records = referenceRecords(file);
    for (const auto& criteria : {criteriaOf({{7, "smith"}}), criteriaOf({})}) {
        // A short record such as "1-1;;;;;;;Smith" has 16 bytes with its LF, so 17 is the first
        // window that holds it and the byte behind it. At the upper end every record fits and
        // nothing is skipped any more.
        for (std::size_t window = 17; window <= smallestWindow(records); ++window) {
            // Computed anew for each window, because here the window decides which records the
            // reference leaves out.
            const std::vector<Row> expected = referenceRows(records, criteria, testTowns(), window);
            for (const ScanMethod method : {ScanMethod::literalFirst, ScanMethod::recordWalk}) {
                ASSERT_EQ(scanRows(path, criteria, window, method), expected)
                    << methodName(method) << ", window " << window;
            }
        }
    }
    CollectingSink sink;
    // A window of 40 holds the records of 16 bytes but none that contains the field of 90 bytes.
    SubscriberScan scan(criteriaOf({{7, "smith"}}), testTowns(), sink, 40, FileAccess::mapped, scanRanges());
    ASSERT_TRUE(scan.open(path));
    GoOnHost host;
    while (scan.runPass(host)) {
    }
    // The short records 1-1, 1-3, 1-5, 1-7 and 1-9 are found; the five with even numbers are too
    // long. A long record has to count as one skipped record even if both of its lines are too
    // long, as in 1-8.
    EXPECT_EQ(sink.rows.size(), 5u);
    EXPECT_EQ(scan.skippedRecords(), 5u);
}

TEST(SubscriberScan, SkipsLongRecordsOfTheRandomFileAndKeepsTheOthers) {
    const std::string file = awkwardFile(77, 150, true);
    testing::TempDir dir;
    const std::string path = dir.write("subscriber.txt", file);
    const std::vector<ReferenceRecord> records = referenceRecords(file);
    const SearchCriteria criteria = criteriaOf({{7, "smith"}});
    // Starts far below the longest record, so many records are skipped at first and fewer with
    // each step, until the last window leaves out none.
    for (std::size_t window = 8; window <= smallestWindow(records); ++window) {
        for (const ScanMethod method : {ScanMethod::literalFirst, ScanMethod::recordWalk}) {
            ASSERT_EQ(scanRows(path, criteria, window, method), referenceRows(records, criteria, testTowns(), window))
                << methodName(method) << ", window " << window;
        }
    }
}

// Records what the host saw and answers `answer` at pass `stopAt` (from 1).
class RecordingHost : public ScanHost {
public:
    // With the default stopAt of 0 the host lets the scan run to the end, because passes are
    // counted from 1 and the comparison cannot hold.
    RecordingHost(const CollectingSink& sink, int stopAt = 0, HostAnswer answer = HostAnswer::goOn)
        : sink_(sink), stopAt_(stopAt), answer_(answer) {}
    HostAnswer betweenBlocks(const ScanProgress& progress) override {
        seen.push_back(progress);
        // Taken before the block in hand is examined, so entry k holds the rows that the blocks
        // before it produced. The tests for early stops use these counts as their expected values.
        rowsBefore.push_back(sink_.rows.size());
        // The pass has already been added to `seen`, so its size is the number of the current
        // pass.
        return static_cast<int>(seen.size()) == stopAt_ ? answer_ : HostAnswer::goOn;
    }
    std::vector<ScanProgress> seen;
    std::vector<std::size_t> rowsBefore;

private:
    // Only a reference is kept: the sink has to outlive the host and must be the same one that the
    // scan fills, or the counts mean nothing.
    const CollectingSink& sink_;
    int stopAt_;
    HostAnswer answer_;
};

// `count` records of ten bytes each: "1-01;aaaa" and an LF, numbered from 1.
std::string tenByteRecords(int count) {
    std::string file;
    for (int number = 1; number <= count; ++number) {
        // The zero in front of numbers below 10 keeps each record at ten bytes. That holds up to
        // 99; from 100 on a record would have eleven and the percentages worked out from it would
        // no longer be right.
        file += "1-" + std::string(number < 10 ? "0" : "") + std::to_string(number) + ";aaaa\n";
    }
    return file;
}

// `percents` and `atEnd` hold one entry for each time the host is asked. The test checks only the
// length of `percents` before indexing both, so the two lists must be equally long.
struct ProgressCase {
    const char* name;
    std::string file;
    std::size_t window;
    std::vector<int> percents;
    std::vector<bool> atEnd;
};

class ScanProgressCases : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ScanProgressCases, ReportsTheShareReadOncePerPass) {
    const ProgressCase& c = GetParam();
    testing::TempDir dir;
    CollectingSink sink;
    RecordingHost host(sink);
    SubscriberScan scan(criteriaOf({}), testTowns(), sink, c.window, FileAccess::mapped, scanRanges());
    ASSERT_TRUE(scan.open(dir.write("subscriber.txt", c.file)));
    int passes = 0;
    while (scan.runPass(host)) {
        ++passes;
    }
    // ASSERT, because the loop below uses the pass number as an index into the expected lists.
    ASSERT_EQ(host.seen.size(), c.percents.size());
    std::uint64_t total = 0;
    for (std::size_t pass = 0; pass < host.seen.size(); ++pass) {
        const ScanProgress& progress = host.seen[pass];
        // Adds up what the passes delivered, so that totalDelivered is checked against an
        // independent sum and, at the end, against the size of the file.
        total += progress.delivered;
        EXPECT_EQ(progress.totalDelivered, total);
        EXPECT_EQ(progress.fileSize, static_cast<std::int64_t>(c.file.size()));
        EXPECT_EQ(progress.percent, c.percents[pass]) << "pass " << pass;
        EXPECT_EQ(progress.atEnd, c.atEnd[pass]) << "pass " << pass;
    }
    EXPECT_EQ(total, c.file.size());
    // The last pass still asks the host but returns false, so the loop has counted one pass fewer
    // than the host has seen.
    EXPECT_EQ(passes + 1, static_cast<int>(host.seen.size()));
    // A call after the end must return false again without asking the host, which the unchanged
    // size of `seen` confirms.
    EXPECT_FALSE(scan.runPass(host));
    EXPECT_EQ(host.seen.size(), c.percents.size());
}

// In "several_blocks" the first read gives 12 of 29 bytes, 41 %, the second 9 more, which is 21 or
// 72 %, and the third the remaining 8. The last pass reads nothing: it stays at 100 and is the one
// with atEnd set.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanProgressCases,
    ::testing::Values(
        // The last record is still pending when the file ends: one more pass reads nothing.
        ProgressCase{"small_file", "1-1;a\n1-2;b\n", LineBlockReader::defaultWindowSize, {100, 100}, {false, true}},
        ProgressCase{"small_file_without_final_line_feed",
                     "1-1;a\n1-2;b",
                     LineBlockReader::defaultWindowSize,
                     {100, 100},
                     {false, true}},
        // An empty line ends the last record: the pass that reads it finishes the file.
        ProgressCase{"final_empty_line", "1-1;a\n1-2;b\n\n", LineBlockReader::defaultWindowSize, {100}, {false}},
        // 29 bytes through a window of 12: each read refills the 9 bytes consumed.
        ProgressCase{"several_blocks",
                     "1-1;aaaa\n1-2;bbbb\n1-3;cccc\n1-",
                     12,
                     {41, 72, 100, 100},
                     {false, false, false, true}},
        // The share is truncated, never rounded: 21 of 27 bytes is 77.8 %.
        ProgressCase{"share_above_one_half_is_truncated",
                     "1-1;aaaa\n1-2;bbbb\n1-3;cccc\n",
                     12,
                     {44, 77, 100, 100},
                     {false, false, false, true}},
        // 199 of 200 bytes is 99.5 %: the bar shows 100 only once every byte is read.
        ProgressCase{
            "last_byte_missing_is_not_yet_100", tenByteRecords(20), 199, {99, 100, 100}, {false, false, true}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// An awkward file of many small blocks for the scans that stop early, and
// what a scan of it to the end saw: the rows, and the rows found before each
// pass, the total behind the last.
struct StoppingCase {
    // The order of the members matters, since they are initialised as declared: the path needs the
    // directory and the file, the window needs the file, and the host needs the sink.
    testing::TempDir dir;
    std::string file = awkwardFile(5, 80, true);
    std::string path = dir.write("subscriber.txt", file);
    SearchCriteria criteria = criteriaOf({{7, "smith"}});
    std::size_t window = smallestWindow(referenceRecords(file));
    CollectingSink all;
    // Refers to the sink `all` of the same object, so a copied StoppingCase would have a host that
    // looks at the sink of the original.
    RecordingHost counting{all};

    // Runs the undisturbed scan whose records serve as the expectation. It is meant to be called
    // once per object, as a second call would append further passes and rows to the first ones.
    bool scanToTheEnd(ScanRanges ranges) {
        const bool opened = runScan(path, criteria, testTowns(), all, counting, window, ranges);
        // Adds the final total, so rowsBefore has one entry more than there were passes. Entry n
        // is then the number of rows after pass n, and this holds for the last pass too.
        counting.rowsBefore.push_back(all.rows.size());
        return opened;
    }
};

TEST(SubscriberScan, StopAfterBlockStillExaminesTheBlockInHand) {
    StoppingCase c;
    const std::string& path = c.path;
    const SearchCriteria& criteria = c.criteria;
    const std::size_t window = c.window;
    const RecordingHost& counting = c.counting;
    ASSERT_TRUE(c.scanToTheEnd(scanRanges()));
    // With more than four passes, a stop at pass 3 leaves blocks unread, so a scan that ignored
    // the stop would be noticed.
    ASSERT_GT(counting.seen.size(), 4u);

    for (const HostAnswer answer : {HostAnswer::stopAfterBlock, HostAnswer::stopNow}) {
        for (const int stopAt : {1, 3}) {
            CollectingSink sink;
            RecordingHost host(sink, stopAt, answer);
            SubscriberScan scan(criteria, testTowns(), sink, window, FileAccess::mapped, scanRanges());
            ASSERT_TRUE(scan.open(path));
            while (scan.runPass(host)) {
            }
            // The host must not be asked again once it has answered with a stop.
            EXPECT_EQ(host.seen.size(), static_cast<std::size_t>(stopAt));
            // stopNow: the rows found before this pass; stopAfterBlock: those of this pass too.
            const std::size_t expected =
                answer == HostAnswer::stopNow ? counting.rowsBefore[stopAt - 1] : counting.rowsBefore[stopAt];
            EXPECT_EQ(sink.rows.size(), expected) << "stop at pass " << stopAt;
            EXPECT_EQ(scan.matchCount(), expected);
            // The stop is final: a further call returns false and does not reach the host.
            EXPECT_FALSE(scan.runPass(host));
            EXPECT_EQ(host.seen.size(), static_cast<std::size_t>(stopAt));
        }
    }
}

// Stopped at any pass, a scan whose file is examined by parallel ranges
// lists exactly what the single pass lists when stopped there: the rows of
// the blocks up to that one (stopAfterBlock) or before it (stopNow), however
// far the ranges have examined ahead; the passes before it see the same rows.
TEST(SubscriberScanRanges, StoppedAtEveryPassListsTheRowsOfTheSinglePass) {
    StoppingCase c;
    // Empty ranges give the single pass, whose rows and counts are the measure for all the ranged
    // scans below.
    ASSERT_TRUE(c.scanToTheEnd({}));
    ASSERT_GT(c.counting.seen.size(), 4u);
    const std::vector<std::size_t>& rowsBefore = c.counting.rowsBefore;
    const int passes = static_cast<int>(c.counting.seen.size());

    // The settings run from ranges of 64 bytes on one thread to ranges three windows long on four,
    // so a block may span several ranges and a range several blocks.
    for (const ScanRanges ranges : {ScanRanges{1, 64}, ScanRanges{3, 200}, ScanRanges{4, c.window * 3}}) {
        for (const HostAnswer answer : {HostAnswer::stopAfterBlock, HostAnswer::stopNow}) {
            // The last round stops at the final pass; the index rowsBefore[stopAt] is still valid
            // there because scanToTheEnd added the total.
            for (int stopAt = 1; stopAt <= passes; ++stopAt) {
                const std::string context = std::to_string(ranges.threads) + " threads, ranges of " +
                                            std::to_string(ranges.rangeSize) + ", stop at pass " +
                                            std::to_string(stopAt) +
                                            (answer == HostAnswer::stopNow ? " at once" : " after the block");
                CollectingSink sink;
                RecordingHost host(sink, stopAt, answer);
                SubscriberScan scan(c.criteria, testTowns(), sink, c.window, FileAccess::mapped, ranges);
                ASSERT_TRUE(scan.open(c.path));
                // Makes sure that ranges are really in use; otherwise the single pass would only
                // be compared with itself.
                ASSERT_TRUE(scan.ranged());
                while (scan.runPass(host)) {
                }
                ASSERT_EQ(host.seen.size(), static_cast<std::size_t>(stopAt)) << context;
                // The host must see the same counts before each pass as in the single pass, so
                // rows that the ranges found ahead may not reach the sink early.
                EXPECT_EQ(host.rowsBefore, std::vector<std::size_t>(rowsBefore.begin(), rowsBefore.begin() + stopAt))
                    << context;
                const std::size_t expected =
                    answer == HostAnswer::stopNow ? rowsBefore[stopAt - 1] : rowsBefore[stopAt];
                const auto firstRows = c.all.rows.begin();
                EXPECT_EQ(sink.rows, std::vector<Row>(firstRows, firstRows + static_cast<long>(expected))) << context;
                EXPECT_EQ(scan.matchCount(), expected) << context;
                // A scan ended by its host has not seen the end of the file, and that must not be
                // reported as a change of the file.
                EXPECT_FALSE(scan.fileChanged()) << context;
            }
        }
    }
}

TEST(SubscriberScan, KeepsItsOwnCopyOfTheCriteria) {
    testing::TempDir dir;
    const std::string path = dir.write("subscriber.txt", "1-1;;;;;;;Smith\n1-2;;;;;;;Berg\n");
    SearchCriteria criteria = criteriaOf({{7, "smith"}});
    CollectingSink sink;
    SubscriberScan scan(criteria, testTowns(), sink, LineBlockReader::defaultWindowSize, FileAccess::mapped,
                        scanRanges());
    // The criteria are emptied between the construction and the open. A scan that only referred to
    // them would now search without a condition and list Berg as well.
    clearCriteria(criteria);
    ASSERT_TRUE(scan.open(path));
    GoOnHost host;
    while (scan.runPass(host)) {
    }
    ASSERT_EQ(sink.rows.size(), 1u);
    EXPECT_EQ(sink.rows[0].cells[0], "1-1");
}

TEST(SubscriberScan, AMissingFileRunsNoPass) {
    testing::TempDir dir;
    CollectingSink sink;
    RecordingHost host(sink);
    SubscriberScan scan(criteriaOf({{7, "smith"}}), testTowns(), sink, LineBlockReader::defaultWindowSize,
                        FileAccess::mapped, scanRanges());
    // dir.file only gives a path inside the directory, while dir.write creates the file.
    EXPECT_FALSE(scan.open(dir.file("missing.txt")));
    EXPECT_EQ(scan.openError(), ENOENT);
    EXPECT_FALSE(scan.runPass(host));
    EXPECT_TRUE(host.seen.empty());
    // runScan has to report the failure just as open does, and must not ask the host either.
    EXPECT_FALSE(runScan(dir.file("missing.txt"), criteriaOf({{7, "smith"}}), testTowns(), sink, host,
                         LineBlockReader::defaultWindowSize, scanRanges()));
    EXPECT_TRUE(host.seen.empty());
}

TEST(SubscriberScan, AnEmptyFileRunsNoPass) {
    testing::TempDir dir;
    CollectingSink sink;
    RecordingHost host(sink);
    // An empty file opens successfully, unlike a missing one, so the result is true although no
    // pass takes place.
    EXPECT_TRUE(runScan(dir.write("subscriber.txt", ""), criteriaOf({}), testTowns(), sink, host,
                        LineBlockReader::defaultWindowSize, scanRanges()));
    EXPECT_TRUE(host.seen.empty());
    EXPECT_TRUE(sink.rows.empty());
}

TEST(SubscriberScan, RunScanHandsEveryMatchToTheSink) {
    testing::TempDir dir;
    CollectingSink sink;
    GoOnHost host;
    EXPECT_TRUE(runScan(dir.write("subscriber.txt", "012-345;7;1;;0;;12AB;Smith;Anna\n012-346;7;0;;;;;Berg"),
                        criteriaOf({{1, "7"}}), testTowns(), sink, host, LineBlockReader::defaultWindowSize,
                        scanRanges()));
    ASSERT_EQ(sink.rows.size(), 2u);
    // The name is put together from first name, second name and surname; the missing second name
    // leaves two spaces. The house number 0 appears as a dash, while an empty one stays empty, as
    // in the next row.
    EXPECT_EQ(sink.rows[0], (Row{{"012-345", "Anna  Smith", "Oslo", "Side Street", "-", "12AB"}, true}));
    // This record has no line feed behind it and must be handed over all the same.
    EXPECT_EQ(sink.rows[1], (Row{{"012-346", "Berg", "Oslo", "Main Street", "", ""}, true}));
}

TEST(SubscriberScan, ASinkThatOnlyCountsGetsTheCountAndNoRows) {
    testing::TempDir dir;
    const std::string path =
        dir.write("subscriber.txt", "012-345;7;1;;0;;12AB;Smith;Anna\n012-346;7;0;;;;;Berg\n013-1;8;0;;;;;Berg");
    CountingOnlySink counter;
    GoOnHost host;
    SubscriberScan scan(criteriaOf({{1, "7"}}), testTowns(), counter, LineBlockReader::defaultWindowSize,
                        FileAccess::mapped, scanRanges());
    ASSERT_TRUE(scan.open(path));
    while (scan.runPass(host)) {
    }
    // Two of the three records have town 7; the one with town 8 shows that the count is one of
    // matches and not of records.
    EXPECT_EQ(scan.matchCount(), 2u);
    EXPECT_EQ(counter.rowsHandedOver, 0);
}

// The method is the scan's own matcher's: a scan with ranges has none.
#ifndef QUORVALE_TEST_SCAN_RANGES
TEST(SubscriberScan, ChoosesTheLiteralSearchForARareCriterionAndWalksForNone) {
    std::string file;
    // The 2000 records make values rare or common: each of the 300 surnames stands in six or seven
    // records and each phone number in one, while street 3 stands in all of them.
    for (int i = 0; i < 2000; ++i) {
        file += "012-" + std::to_string(100000 + i) + ";" + std::to_string(i % 50) + ";3;;12;;" +
                std::to_string(1000 + i % 97) + "AB;Name" + std::to_string(i % 300) + ";Anna\n";
    }
    testing::TempDir dir;
    const std::string path = dir.write("subscriber.txt", file);
    auto methodFor = [&](const SearchCriteria& criteria) {
        CollectingSink sink;
        SubscriberScan scan(criteria, testTowns(), sink);
        EXPECT_TRUE(scan.open(path));
        GoOnHost host;
        // One pass is enough, as the method is asked for right after the first block has been
        // examined.
        scan.runPass(host);
        return scan.method();
    };
    EXPECT_EQ(methodFor(criteriaOf({{7, "name17"}})), ScanMethod::literalFirst);
    EXPECT_EQ(methodFor(criteriaOf({{10, "012"}, {0, "100017"}})), ScanMethod::literalFirst);
    // No record contains an x, and still the walk is expected: that a value is rare does not by
    // itself bring about the literal search.
    EXPECT_EQ(methodFor(criteriaOf({{3, "x"}})), ScanMethod::recordWalk);
    EXPECT_EQ(methodFor(criteriaOf({{2, "3"}})), ScanMethod::recordWalk);
}
#endif

}  // namespace
}  // namespace quorvale

namespace quorvale {
namespace {

// What a scan did, pass by pass.
struct ScanRecord {
    std::vector<ScanProgress> passes;
    std::vector<std::size_t> rowsBefore;
    std::vector<Row> rows;
    std::uint64_t skipped = 0;
    // Only a starting value; recordScan replaces it with what the opened scan reports.
    FileAccess access = FileAccess::read;
};

class PassRecordingHost : public ScanHost {
public:
    // Both references must outlive the host, and the sink must be the one the scan writes to. The
    // recording goes straight into the caller's ScanRecord, so nothing has to be copied out
    // afterwards.
    PassRecordingHost(ScanRecord& record, const CollectingSink& sink) : record_(record), sink_(sink) {}
    HostAnswer betweenBlocks(const ScanProgress& progress) override {
        record_.passes.push_back(progress);
        record_.rowsBefore.push_back(sink_.rows.size());
        return HostAnswer::goOn;
    }

private:
    ScanRecord& record_;
    const CollectingSink& sink_;
};

ScanRecord recordScan(const std::string& path, const SearchCriteria& criteria, std::size_t window,
                      FileAccess access) {
    ScanRecord record;
    CollectingSink sink;
    PassRecordingHost host(record, sink);
    SubscriberScan scan(criteria, testTowns(), sink, window, access, scanRanges());
    EXPECT_TRUE(scan.open(path));
    // Asked after open, so that the test can compare the access really in use with the one it
    // requested.
    record.access = scan.access();
    while (scan.runPass(host)) {
    }
    EXPECT_FALSE(scan.fileChanged());
    // Taken only after the last pass, since the host counts the rows of this sink before every
    // block.
    record.rows = std::move(sink.rows);
    record.skipped = scan.skippedRecords();
    return record;
}

void expectSamePasses(const ScanRecord& mapped, const ScanRecord& read, const std::string& context) {
    // The number of passes is compared first because the loop indexes both lists. As elsewhere,
    // ASSERT leaves this function only, so the caller goes on with the next window.
    ASSERT_EQ(mapped.passes.size(), read.passes.size()) << context;
    for (std::size_t pass = 0; pass < read.passes.size(); ++pass) {
        const ScanProgress& a = mapped.passes[pass];
        const ScanProgress& b = read.passes[pass];
        ASSERT_EQ(a.delivered, b.delivered) << context << " pass " << pass;
        ASSERT_EQ(a.totalDelivered, b.totalDelivered) << context << " pass " << pass;
        ASSERT_EQ(a.percent, b.percent) << context << " pass " << pass;
        ASSERT_EQ(a.atEnd, b.atEnd) << context << " pass " << pass;
        ASSERT_EQ(a.fileSize, b.fileSize) << context << " pass " << pass;
    }
    ASSERT_EQ(mapped.rowsBefore, read.rowsBefore) << context;
    ASSERT_EQ(mapped.rows, read.rows) << context;
    ASSERT_EQ(mapped.skipped, read.skipped) << context;
}

// The mapped blocks and the read path, over the awkward files and the records
// too long for small windows: every pass's progress, the rows found before it,
// the rows and the skipped records are the same.
TEST(SubscriberScanBlocks, MappedAndReadPassesAreTheSameAtEveryWindowSize) {
    const std::vector<std::string> files{awkwardFile(20240611, 70, true), awkwardFile(20240611, 70, false),
                                         awkwardFile(77, 150, true)};
    testing::TempDir dir;
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::string path = dir.write("subscriber.txt", files[f]);
        const std::size_t smallest = smallestWindow(referenceRecords(files[f]));
        for (const SearchCriteria& criteria :
             {criteriaOf({{7, "smith"}}), criteriaOf({{6, "12AB"}}), criteriaOf({})}) {
            std::vector<std::size_t> windows{LineBlockReader::defaultWindowSize};
            // Below the smallest window that holds every record each size is tried, because there
            // a single byte can decide whether a record is skipped. Above it every third size up
            // to 40 more is enough.
            for (std::size_t window = 8; window <= smallest + 40; window += window < smallest ? 1 : 3) {
                windows.push_back(window);
            }
            for (const std::size_t window : windows) {
                const ScanRecord read = recordScan(path, criteria, window, FileAccess::read);
                const ScanRecord mapped = recordScan(path, criteria, window, FileAccess::mapped);
                EXPECT_EQ(read.access, FileAccess::read);
                // If the mapped scan had fallen back to reading, the comparison below would hold
                // trivially and test nothing.
                ASSERT_EQ(mapped.access, FileAccess::mapped);
                expectSamePasses(mapped, read, "file " + std::to_string(f) + " window " + std::to_string(window));
            }
        }
    }
}

// Changes the file after the read of pass `at`, before the block is examined.
class ChangingHost : public ScanHost {
public:
    ChangingHost(int at, std::function<void()> change) : at_(at), change_(std::move(change)) {}
    HostAnswer betweenBlocks(const ScanProgress&) override {
        // Counts from 1 and makes the change exactly once. A scan with fewer passes than `at`
        // would never see it, so the file has to be long enough.
        if (++passes == at_) {
            change_();
        }
        return HostAnswer::goOn;
    }
    int passes = 0;

private:
    int at_;
    // The function usually captures local variables by reference, so these have to live as long as
    // the host.
    std::function<void()> change_;
};

struct ChangeCase {
    const char* name;
    // What happens to the file at `path` (in `dir`) during the search.
    std::function<void(const testing::TempDir& dir, const std::string& path, const std::string& original)> change;
    bool reportsChange;  // the scan says the file changed
    bool allRows;        // every row of the file as opened is found
};

class ScanOfAChangingFile : public ::testing::TestWithParam<ChangeCase> {};

// Empties and rewrites the existing file instead of replacing it, so a scan that has it open sees
// the new contents. Binary mode keeps the bytes as given.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Rows written are whole rows of the file: those of the file as it was opened,
// in order, up to where the change was seen.
TEST_P(ScanOfAChangingFile, EndsWithWholeRowsAndSaysWhetherTheFileChanged) {
    const ChangeCase& c = GetParam();
    std::string file;
    // Each record has 34 bytes, which makes 204000 in all. At a window of 16384 that takes more
    // than twelve reads, so much of the file is still unread at pass 5, the latest change.
    for (int i = 0; i < 6000; ++i) {
        file += "012-" + std::to_string(100000 + i) + ";7;1;;;;12AB;Smith;Anna\n";
    }
    const SearchCriteria criteria = criteriaOf({{6, "12AB"}});
    // A window of one mebibyte is far larger than any record here, so the reference leaves out
    // none.
    const std::vector<Row> expected = referenceRows(referenceRecords(file), criteria, testTowns(), 1 << 20);
    for (const FileAccess access : {FileAccess::mapped, FileAccess::read}) {
        for (const int at : {1, 2, 5}) {
            testing::TempDir dir;
            const std::string path = dir.write("subscriber.txt", file);
            CollectingSink sink;
            ChangingHost host(at, [&] { c.change(dir, path, file); });
            SubscriberScan scan(criteria, testTowns(), sink, 16384, access, scanRanges());
            ASSERT_TRUE(scan.open(path));
            while (scan.runPass(host)) {
            }
            const std::string context = std::string(access == FileAccess::mapped ? "mapped" : "read") +
                                        ", changed at pass " + std::to_string(at);
            EXPECT_EQ(scan.fileChanged(), c.reportsChange) << context;
            // Must come before std::equal, which reads as many expected rows as there are found
            // ones and would otherwise run past their end.
            ASSERT_LE(sink.rows.size(), expected.size()) << context;
            // Compares the found rows with the beginning of the expected ones, so a row cut in
            // half, a wrong one or a gap fails at any length.
            EXPECT_TRUE(std::equal(sink.rows.begin(), sink.rows.end(), expected.begin())) << context;
            if (c.allRows) {
                EXPECT_EQ(sink.rows.size(), expected.size()) << context;
            } else {
                EXPECT_LT(sink.rows.size(), expected.size()) << context;
            }
        }
    }
}

// The two flags are reportsChange and then allRows. Changes to the opened file itself must be
// reported, and those that cut it also cost rows; appended bytes are reported but cost none.
// Changes to its name alone leave the scan untouched.
INSTANTIATE_TEST_SUITE_P(
    Changes, ScanOfAChangingFile,
    ::testing::Values(ChangeCase{"truncated_to_nothing",
                                 [](const testing::TempDir&, const std::string& path, const std::string&) {
                                     ASSERT_EQ(::truncate(path.c_str(), 0), 0);
                                 },
                                 true, false},
                      ChangeCase{"truncated_in_the_middle",
                                 [](const testing::TempDir&, const std::string& path, const std::string& original) {
                                     // Half of 204000 plus 17 is 102017, which is 3000 whole
                                     // records and half of the next one. The cut record must not
                                     // come out as a row.
                                     ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(original.size() / 2 + 17)),
                                               0);
                                 },
                                 true, false},
                      ChangeCase{"emptied_and_rewritten_shorter",
                                 [](const testing::TempDir&, const std::string& path, const std::string&) {
                                     // The new record would match the search for 12AB as well, so
                                     // if it were wrongly taken for part of the old file it would
                                     // show up as an unexpected row.
                                     writeFile(path, "099-1;7;1;;;;12AB;Other\n");
                                 },
                                 true, false},
                      ChangeCase{"appended_to",
                                 [](const testing::TempDir&, const std::string& path, const std::string&) {
                                     // The stream is a temporary and is closed at the end of the
                                     // statement, so the bytes are in the file before the scan
                                     // goes on. The appended record matches, yet it must not be
                                     // listed, because the file was opened without it.
                                     std::ofstream(path, std::ios::binary | std::ios::app)
                                         << "099-1;7;1;;;;12AB;Other\n";
                                 },
                                 true, true},
                      ChangeCase{"replaced_by_rename",
                                 [](const testing::TempDir& dir, const std::string& path, const std::string&) {
                                     const std::string other = dir.write("new.txt", "099-1;7;1;;;;12AB;Other\n");
                                     // Renaming gives the path to another file, while the open
                                     // descriptor goes on referring to the old one. The scan
                                     // therefore finds all rows and has no change to report.
                                     ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
                                 },
                                 false, true},
                      ChangeCase{"deleted",
                                 [](const testing::TempDir&, const std::string& path, const std::string&) {
                                     // On POSIX systems the contents of an unlinked file stay
                                     // available as long as it is open, so only the name is gone.
                                     ASSERT_EQ(::unlink(path.c_str()), 0);
                                 },
                                 false, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace quorvale

// The parallel runner's own tests: the same in either build.
#ifndef QUORVALE_TEST_SCAN_RANGES

#include "scan/ParallelScan.h"
#include "scan/SearchRanges.h"
#include "scan/SplitPoints.h"

namespace quorvale {
namespace {

// A row as one line of text, the cells joined by "|", the street's presence
// marked: what both the single pass and the range workers write here.
void appendRowText(std::string& out, const ResultRow& row) {
    for (std::size_t cell = 0; cell < row.cells.size(); ++cell) {
        out += (cell == 0 ? "" : "|");
        out += row.cells[cell];
    }
    // A row of number, name, town and street with its last two cells empty becomes
    // "012-346|Berg|Oslo|Main Street|||s".
    out += row.hasStreet ? "|s\n" : "|-\n";
}

class TextSink : public RowSink {
public:
    void appendRow(const ResultRow& row) override { appendRowText(text, row); }
    std::string text;
};

class TextRangeSink : public RangeRowSink {
public:
    // Writes into the buffer that the base class provides through out(), using the same function
    // as TextSink, so any difference between the outputs comes from the scan and not from the
    // formatting.
    void appendRow(const ResultRow& row) override { appendRowText(out(), row); }
};

struct ScanOutput {
    std::string text;
    std::uint64_t matches = 0;
    std::uint64_t skipped = 0;
    // Compares the text and both counts, so one ASSERT_EQ covers the whole result.
    bool operator==(const ScanOutput&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ScanOutput& output) {
    return out << output.matches << " matches, " << output.skipped << " skipped:\n" << output.text;
}

// Gives the expectation for the parallel runs: one scan without ranges, by the read path, from the
// first block to the last.
ScanOutput singlePass(const std::string& path, const SearchCriteria& criteria, std::size_t window) {
    TextSink sink;
    GoOnHost host;
    SubscriberScan scan(criteria, testTowns(), sink, window, FileAccess::read);
    EXPECT_TRUE(scan.open(path));
    while (scan.runPass(host)) {
    }
    return {sink.text, scan.matchCount(), scan.skippedRecords()};
}

// Runs the same search through the parallel runner and brings the result into the same form as
// singlePass. An empty `splitNear` leaves the division of the file to the runner; `ranges`, if not
// null, receives the number of ranges used.
ScanOutput onThreads(const std::string& path, const SearchCriteria& criteria, std::size_t window, unsigned threads,
                     const std::vector<std::uint64_t>& splitNear, std::size_t* ranges = nullptr) {
    SearchRangeWorkers workers(criteria, testTowns(), [] { return std::make_unique<TextRangeSink>(); });
    ParallelScanOptions options;
    options.threads = threads;
    options.windowSize = window;
    options.splitNear = splitNear;
    ScanOutput output;
    const ParallelScanResult result = runParallelScan(
        path, workers,
        [&](std::string_view bytes) {
            // The pieces are joined just as they arrive, so the text equals that of the single
            // pass only if the runner hands them over in file order.
            output.text += bytes;
            return true;
        },
        options);
    EXPECT_TRUE(result.opened);
    EXPECT_FALSE(result.changed);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.readError, 0);
    // The two counts come from different places: the matches from the workers once the run is
    // over, the skipped records from the runner's result.
    output.matches = workers.matchCount();
    output.skipped = result.skippedRecords;
    if (ranges != nullptr) {
        *ranges = result.ranges;
    }
    return output;
}

// The split points of a file are record starts of the plain rule.
TEST(ParallelScanSplit, EverySplitPointIsARecordStart) {
    testing::TempDir dir;
    for (const unsigned seed : {1u, 2u, 20240611u}) {
        const std::string file = awkwardFile(seed, 300, seed != 2);
        const std::string path = dir.write("subscriber.txt", file);
        std::vector<std::uint64_t> starts{0};
        for (const ReferenceRecord& record : referenceRecords(file)) {
            // The running sum of the record lengths: records of 18 and 21 bytes give the starts 0,
            // 18 and 39. The list is thus in ascending order, which the binary search below
            // requires.
            starts.push_back(starts.back() + record.span);
        }
        std::vector<std::uint64_t> every;
        // Asks for a split near every single offset, the end of the file included, where no
        // further record can follow.
        for (std::uint64_t offset = 0; offset <= file.size(); ++offset) {
            every.push_back(offset);
        }
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        const std::vector<std::uint64_t> points = splitPointsNear(descriptor, file.size(), every);
        ::close(descriptor);
        ASSERT_FALSE(points.empty());
        for (const std::uint64_t point : points) {
            EXPECT_TRUE(std::binary_search(starts.begin(), starts.end(), point))
                << "seed " << seed << " at " << point;
            // A split point has to be greater than 0 for this index, and a split at 0 would only
            // cut off an empty range.
            EXPECT_EQ(file[point - 1], '\n');
            EXPECT_TRUE(isDecimalDigit(file[point]));
        }
    }
}

// Rows, counts and skipped records on threads are byte for byte those of the
// single pass: for the awkward files and fixtures, every kind of criteria,
// windows small enough to skip records, several thread counts, and split
// points forced everywhere.
TEST(ParallelScan, WritesWhatTheSinglePassWritesWhereverTheFileIsSplit) {
    std::vector<std::string> files{awkwardFile(20240611, 70, true), awkwardFile(20240611, 70, false),
                                   awkwardFile(77, 150, true), awkwardFile(5, 40, false)};
    // Only the files of these fixtures are used; their names and criteria stay empty, since the
    // criteria sets below apply to all files.
    for (const FixtureCase& fixture : std::vector<FixtureCase>{
             {"",
              "012-345;7;1;;;;12AB;Smith;Anna\nSmith second line\n013-1;7;1;;;;;Berg\n;Smith\n014-2;;;;;;;Smith",
              {}},
             {"", "1-2;7;;;;;;Smith\n\n\n1-3;7;;;;;;Smith\r\n\r\n1-4;7;;;;;;Smith\n\n", {}},
             {"", "Smith;x\nSmith;y\n1-2;;;;;;;Smith\nz;;;;;;;Smith\n", {}},
             {"", "1-2;a\nb\nc;;;;;;;Smith\nd\ne;;;;;;;Smith\nf\n5-6;;;;;;;Smith\ng\nh\ni;;;;;;;Smith", {}}}) {
        files.push_back(fixture.file);
    }
    testing::TempDir dir;
    const std::vector<SearchCriteria> criteriaSets{criteriaOf({{7, "smith"}}), criteriaOf({{6, "12AB"}}),
                                                   criteriaOf({{1, "7"}, {2, "1"}}), criteriaOf({{10, "012"}}),
                                                   criteriaOf({})};
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::string& file = files[f];
        const std::string path = dir.write("subscriber.txt", file);
        const std::size_t smallest = smallestWindow(referenceRecords(file));
        // The first window is about half of what the longest record needs, so records are skipped
        // and the skipped counts have to agree as well.
        for (const std::size_t window : {smallest / 2 + 1, smallest, LineBlockReader::defaultWindowSize}) {
            for (const SearchCriteria& criteria : criteriaSets) {
                const ScanOutput expected = singlePass(path, criteria, window);
                // One split near every offset, then many at once.
                for (std::uint64_t offset = 0; offset < file.size(); offset += 1 + file.size() / 41) {
                    ASSERT_EQ(onThreads(path, criteria, window, 2, {offset}), expected)
                        << "file " << f << " window " << window << " split near " << offset;
                }
                std::vector<std::uint64_t> many;
                // An offset every 29 bytes is often closer than the records are long, so several
                // of them may lead to the same split point.
                for (std::uint64_t offset = 3; offset < file.size(); offset += 29) {
                    many.push_back(offset);
                }
                for (const unsigned threads : {1u, 2u, 3u, 8u}) {
                    std::size_t ranges = 0;
                    ASSERT_EQ(onThreads(path, criteria, window, threads, many, &ranges), expected)
                        << "file " << f << " window " << window << " threads " << threads;
                    // Checks that the file was really divided. For small files it asks only for
                    // one range, as they may have few record starts to split at.
                    EXPECT_GT(ranges, file.size() > 2000 ? 10u : 0u);
                    ASSERT_EQ(onThreads(path, criteria, window, threads, {}), expected)
                        << "file " << f << " window " << window << " threads " << threads << ", no forced split";
                }
            }
        }
    }
}

// If `sparse` is set, `content` is not used for the scanned file, which is then built with holes.
// `ranges` is the number of ranges the runner has to report.
struct OddFileCase {
    const char* name;
    bool sparse;
    std::string content;
    std::size_t ranges;
};

class ParallelScanOddFile : public ::testing::TestWithParam<OddFileCase> {};

// An empty file is no range; a file with holes is split as any other (its
// ranges are read, never mapped, so no hole takes memory): the output is the
// single pass's.
TEST_P(ParallelScanOddFile, GivesWhatTheSinglePassGives) {
    const OddFileCase& c = GetParam();
    testing::TempDir dir(testing::sparseFileBase());
    std::string path = dir.write("subscriber.txt", c.content);
    if (c.sparse) {
        path = dir.file("sparse.txt");
        // The second piece has 17 bytes and so ends exactly at the end of the mebibyte. Holes read
        // as zero bytes, so the 9 begins one record that reaches to the LF near the end; it is
        // much longer than the window of 4096 and is skipped.
        ASSERT_TRUE(testing::writeSparseFile(path, 1 << 20,
                                             {{0, "1-1;;;;;;;Smith\n9"}, {(1 << 20) - 17, "\n1-2;;;;;;;Smith\n"}}));
    }
    const SearchCriteria criteria = criteriaOf({{7, "smith"}});
    std::size_t ranges = 0;
    // For the empty file both offsets lie behind its end, and the runner has to cope with that
    // too.
    EXPECT_EQ(onThreads(path, criteria, 4096, 4, {100, 2000}, &ranges), singlePass(path, criteria, 4096));
    EXPECT_EQ(ranges, c.ranges);
}

// The file with holes has one split point, behind the LF before its last
// record: offsets 100 and 2000 both move to it.
INSTANTIATE_TEST_SUITE_P(Cases, ParallelScanOddFile,
                         ::testing::Values(OddFileCase{"empty_file", false, "", 0},
                                           OddFileCase{"file_with_holes", true, "", 2}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ParallelScan, AMissingFileIsNotOpened) {
    testing::TempDir dir;
    SearchRangeWorkers workers(criteriaOf({{7, "smith"}}), testTowns(),
                               [] { return std::make_unique<TextRangeSink>(); });
    const ParallelScanResult result =
        runParallelScan(dir.file("missing.txt"), workers, [](std::string_view) { return true; }, {});
    // A missing file is reported in the result, with the system's error number beside it.
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(result.openError, ENOENT);
}

// An output that fails stops the run: nothing is written behind it.
TEST(ParallelScan, StopsWhenTheOutputFails) {
    testing::TempDir dir;
    const std::string file = awkwardFile(3, 2000, true);
    const std::string path = dir.write("subscriber.txt", file);
    const SearchCriteria criteria = criteriaOf({});
    const ScanOutput all = singlePass(path, criteria, 4096);
    std::vector<std::uint64_t> near;
    for (std::uint64_t offset = 1000; offset < file.size(); offset += 1000) {
        near.push_back(offset);
    }
    SearchRangeWorkers workers(criteria, testTowns(), [] { return std::make_unique<TextRangeSink>(); });
    ParallelScanOptions options;
    options.threads = 4;
    options.windowSize = 4096;
    options.splitNear = near;
    std::string written;
    int calls = 0;
    const ParallelScanResult result = runParallelScan(
        path, workers,
        [&](std::string_view bytes) {
            // The third call fails and keeps nothing, so `written` holds the first two pieces. Had
            // the runner called again after the failure, `calls` would have gone beyond 3.
            if (++calls == 3) {
                return false;
            }
            written += bytes;
            return true;
        },
        options);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(calls, 3);
    EXPECT_GT(written.size(), 0u);
    EXPECT_LT(written.size(), all.text.size());
    // What was written before the failure has to be the beginning of the full output, without a
    // gap or rows out of order.
    EXPECT_EQ(all.text.compare(0, written.size(), written), 0);
}

// A stop asked for by another thread, here the hook once range `stopAt` is
// opened: that range and every one behind it go unexamined, those before it
// are examined whole, and the result says the run stopped.
TEST(ParallelScan, StopsBehindTheRangeInHandWhenAsked) {
    class CountingWorkers : public RangeWorkerFactory {
    public:
        std::unique_ptr<RangeWorker> makeWorker() override {
            // Adds a counter for each worker made. The checks below use its position as the
            // range's number, so they rely on one worker per range, made in file order.
            blocks.push_back(0);
            return std::make_unique<Worker>(blocks.back());
        }
        // A deque and not a vector: appending to it leaves references to the existing elements
        // valid, and each worker holds a reference to its own counter.
        std::deque<int> blocks;  // per range, the blocks examined

    private:
        class Worker : public RangeWorker {
        public:
            explicit Worker(int& blocks) : blocks_(blocks) {}
            std::size_t examine(const char*, std::uint64_t, std::size_t, std::size_t length, bool,
                                std::string&) override {
                ++blocks_;
                // Says that the whole block has been consumed, so nothing is carried over into the
                // next one and only the number of calls matters.
                return length;
            }
            void finish() override {}

        private:
            int& blocks_;
        };
    };
    testing::TempDir dir;
    const std::string file = awkwardFile(3, 2000, true);
    const std::string path = dir.write("subscriber.txt", file);
    // 0 stops before any range is examined, 1 after a single one, and 6 lies beyond the first
    // ranges that three threads can take up together.
    for (const std::size_t stopAt : {std::size_t{0}, std::size_t{1}, std::size_t{6}}) {
        CountingWorkers workers;
        std::atomic<bool> stop{false};
        ParallelScanOptions options;
        options.threads = 3;
        options.windowSize = 4096;
        for (std::uint64_t offset = 1000; offset < file.size(); offset += 1000) {
            options.splitNear.push_back(offset);
        }
        options.stop = &stop;
        options.pauseBeforeRange = stopAt;
        // The hook runs once range `stopAt` has been opened and sets the flag itself, so the
        // moment of the stop does not depend on how fast the threads run.
        options.pause = [&] { stop.store(true); };
        const ParallelScanResult result = runParallelScan(
            path, workers, [](std::string_view) { return true; }, options);
        EXPECT_TRUE(result.stopped) << stopAt;
        // Stopped early, the run must not have gone on to all the ranges that the split offsets
        // ask for.
        EXPECT_LT(result.ranges, options.splitNear.size()) << stopAt;
        for (std::size_t range = 0; range < workers.blocks.size(); ++range) {
            if (range < stopAt) {
                EXPECT_GT(workers.blocks[range], 0) << "range " << range << ", stopped at " << stopAt;
            } else {
                EXPECT_EQ(workers.blocks[range], 0) << "range " << range << ", stopped at " << stopAt;
            }
        }
    }
    // Not asked, the same run examines every range.
    CountingWorkers workers;
    const std::atomic<bool> stop{false};
    ParallelScanOptions options;
    options.threads = 3;
    options.stop = &stop;
    // Two offsets divide the file into three ranges, hence the three counters expected below.
    options.splitNear = {file.size() / 3, file.size() * 2 / 3};
    EXPECT_FALSE(runParallelScan(
                     path, workers, [](std::string_view) { return true; }, options)
                     .stopped);
    EXPECT_EQ(workers.blocks.size(), 3u);
    for (const int blocks : workers.blocks) {
        EXPECT_GT(blocks, 0);
    }
}

// A file cut short during the run: it ends with whole rows of the file and
// says that the file changed.
TEST(ParallelScan, AFileCutDuringTheRunEndsWithWholeRows) {
    testing::TempDir dir;
    std::string file;
    for (int i = 0; i < 40000; ++i) {
        file += "012-" + std::to_string(100000 + i) + ";7;1;;;;12AB;Smith;Anna\n";
    }
    const std::string path = dir.write("subscriber.txt", file);
    const SearchCriteria criteria = criteriaOf({{6, "12AB"}});
    const ScanOutput all = singlePass(path, criteria, 4096);
    std::vector<std::uint64_t> near;
    // The file has 1360000 bytes, so the offsets run from 50000 to 1350000, which is 27 of them
    // and up to 28 ranges for only two threads.
    for (std::uint64_t offset = 50000; offset < file.size(); offset += 50000) {
        near.push_back(offset);
    }
    SearchRangeWorkers workers(criteria, testTowns(), [] { return std::make_unique<TextRangeSink>(); });
    ParallelScanOptions options;
    options.threads = 2;
    options.windowSize = 4096;
    options.splitNear = near;
    std::string written;
    const ParallelScanResult result = runParallelScan(
        path, workers,
        [&](std::string_view bytes) {
            if (written.empty()) {
                // Cuts the file when the first output arrives, to 453333 bytes. That is 13333
                // records of 34 bytes and 11 bytes of the next, so the new end falls inside a
                // record.
                EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(file.size() / 3)), 0);
            }
            written += bytes;
            return true;
        },
        options);
    EXPECT_TRUE(result.changed);
    EXPECT_LT(written.size(), all.text.size());
    // Holds only if the output breaks off at the cut and nothing from ranges behind it is written.
    EXPECT_EQ(all.text.compare(0, written.size(), written), 0);
}

// Without split points, the ranges' lengths follow what they write: a
// search that writes much gets short ranges whose output fits the threads'
// share of the bound, one that writes nothing ranges of a share of the file;
// the output is the single pass's either way.
TEST(ParallelScan, RangesFollowTheOutputTheyWrite) {
    testing::TempDir dir;
    std::string file;
    // The records have 34 bytes each and make up 6800000 bytes, enough for the runner to find out
    // how much the search writes and to adjust the ranges.
    for (int i = 0; i < 200000; ++i) {
        file += "012-" + std::to_string(100000 + i) + ";7;1;;;;12AB;Smith;Anna\n";
    }
    const std::string path = dir.write("subscriber.txt", file);
    for (const bool writes : {true, false}) {
        // Every record has the surname Smith, so the first search writes a row for each record and
        // the second writes none.
        const SearchCriteria criteria = criteriaOf({{7, writes ? "smith" : "nobody"}});
        const ScanOutput expected = singlePass(path, criteria, LineBlockReader::defaultWindowSize);
        SearchRangeWorkers workers(criteria, testTowns(), [] { return std::make_unique<TextRangeSink>(); });
        ParallelScanOptions options;
        options.threads = 4;
        // 65536 bytes for four threads is 16384 for each, a small part of the millions of bytes
        // that the writing search produces.
        options.heldOutputLimit = 64 * 1024;
        ScanOutput output;
        const ParallelScanResult result = runParallelScan(
            path, workers,
            [&](std::string_view bytes) {
                output.text += bytes;
                return true;
            },
            options);
        output.matches = workers.matchCount();
        output.skipped = result.skippedRecords;
        // Not EXPECT_EQ, which on a mismatch would print both texts, each of them millions of
        // bytes long.
        EXPECT_TRUE(output == expected) << writes;
        if (writes) {
            EXPECT_GT(result.ranges, 10u);
        } else {
            EXPECT_GT(result.ranges, 1u);
            EXPECT_LT(result.ranges, 10u);
        }
    }
}

// `limit` becomes the bound on the output held for the writer and `piece` the size at which a
// range passes on its output.
struct HeldOutputCase {
    const char* name;
    std::size_t limit;
    std::size_t piece;
    unsigned threads;
};

class ParallelScanHeldOutput : public ::testing::TestWithParam<HeldOutputCase> {};

// A writer slower than the ranges: its first write waits until a worker has
// been made to wait for it. The output held meanwhile stays within the bound
// (passed by at most the one piece of the range being written), even where
// one range's output alone passes it, and every row arrives in file order.
TEST_P(ParallelScanHeldOutput, WorkersWaitForTheWriterAndLoseNoRow) {
    const HeldOutputCase& c = GetParam();
    testing::TempDir dir;
    const std::string file = awkwardFile(3, 2000, true);
    const std::string path = dir.write("subscriber.txt", file);
    const SearchCriteria criteria = criteriaOf({});
    const ScanOutput expected = singlePass(path, criteria, 4096);
    // The output has to be many times the bound, otherwise the workers might finish without ever
    // having to wait and the first write would block for good.
    ASSERT_GT(expected.text.size(), 20 * c.limit);
    std::vector<std::uint64_t> near;
    for (std::uint64_t offset = 2000; offset < file.size(); offset += 2000) {
        near.push_back(offset);
    }
    SearchRangeWorkers workers(criteria, testTowns(), [] { return std::make_unique<TextRangeSink>(); });
    ParallelScanOptions options;
    options.threads = c.threads;
    options.windowSize = 4096;
    options.splitNear = near;
    options.heldOutputLimit = c.limit;
    options.outputPiece = c.piece;
    std::mutex mutex;
    std::condition_variable waited;
    std::size_t waits = 0;
    // Called on the threads of the workers, so the counter is changed under the mutex that the
    // writer also takes for its wait.
    options.waitingForWriter = [&] {
        const std::lock_guard<std::mutex> lock(mutex);
        ++waits;
        waited.notify_all();
    };
    ScanOutput output;
    std::size_t largestPiece = 0;
    const ParallelScanResult result = runParallelScan(
        path, workers,
        [&](std::string_view bytes) {
            // Holds for the first piece only, as long as nothing has been added to the text. The
            // lock is released at the end of the block, before the piece is stored.
            if (output.text.empty()) {
                std::unique_lock<std::mutex> lock(mutex);
                // The condition is tested before sleeping, so a worker that had already waited is
                // not missed. There is no time limit: the test depends on some worker reaching the
                // bound.
                waited.wait(lock, [&] { return waits > 0; });
            }
            largestPiece = std::max(largestPiece, bytes.size());
            output.text += bytes;
            return true;
        },
        options);
    output.matches = workers.matchCount();
    output.skipped = result.skippedRecords;
    EXPECT_EQ(output, expected);
    EXPECT_GT(result.ranges, 10u);
    EXPECT_GT(waits, 0u);
    EXPECT_GT(result.mostHeld, 0u);
    // With a limit of 3000 and a largest piece of 1000 bytes, for example, at most 4000 bytes may
    // have been held at any time.
    EXPECT_LE(result.mostHeld, c.limit + largestPiece);
    // Shows that the output arrived in parts; otherwise the bound above could be met with one huge
    // piece and would say little.
    EXPECT_LT(largestPiece, expected.text.size() / 4);
}

// With a limit of 1 byte, a single row already exceeds the bound. In the last case 500 bytes for
// eight threads is about 62 for each, less than one piece of 200, so not all of them can hold a
// piece at the same time.
INSTANTIATE_TEST_SUITE_P(Cases, ParallelScanHeldOutput,
                         ::testing::Values(HeldOutputCase{"one_byte_every_block_a_piece", 1, 1, 4},
                                           HeldOutputCase{"a_few_pieces", 3000, 1000, 3},
                                           HeldOutputCase{"more_threads_than_room", 500, 200, 8}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace quorvale

#endif  // QUORVALE_TEST_SCAN_RANGES
