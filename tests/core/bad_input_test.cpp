// The files people have: exported from old systems, cut off by a full disk,
// edited by hand. Each row of the table below is one kind of bad input, put
// into all three data files, with what the town loader, the street loader, the
// scan (over the tables just loaded) and quorvale-find make of it. Nothing may
// crash, hang or lose a record unseen: what cannot be read is reported through
// openError() or readError(), lines and records too long for the window
// through skippedLines() and skippedRecords(), and by quorvale-find on
// standard error. A sparse subscriber file of 5 GiB follows the table.
//
// config.xml is covered row by row in config_test.cpp:
//   empty file ............................ Cases/Settings "empty_file"
//   one byte .............................. Cases/Settings "one_byte"
//   missing ............................... Settings.NoConfigFileLeavesEverythingEmpty
//   a folder (open works, read fails) ..... Settings.UnreadableConfigFileLeavesEverythingEmpty
//   not well-formed ....................... "not_well_formed", "mismatched_tags", "unclosed_root", "not_xml"
//   not UTF-8 throughout .................. "byte_that_is_not_utf8" and the rows after it
//   50 MB ................................. Settings.FiftyMegabyteFileIsRead
//   nested 100,000 deep ................... Settings.HundredThousandLevelsDeepDoNotBreakTheReader
//   two roots, text beside the root ....... "two_roots", "text_after_root", "text_before_root"
//   UTF-16 with a BOM ..................... "utf16_little_endian_with_bom", "utf16_big_endian_with_bom"
//   windows-1252 with bytes above 0x7F .... "windows_1252" and its variants
//   exactly and one past each limit ....... "limits_at_capacity", "limits_one_past",
//                                           "limits_count_characters_not_bytes"
// In every case of a file that cannot be read or is not well-formed, every
// setting stays empty and nothing is reported, as for a missing file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "common/DataDirectory.h"
#include "common/RecordingPickers.h"
#include "common/ScanHelpers.h"
#include "common/TempFile.h"
#include "directory/LineBlockReader.h"
#include "directory/TownTable.h"
#include "RunProgram.h"
#include "scan/SubscriberScan.h"
#include "search/SearchCriteria.h"
#include "search/SubscriberRecord.h"

namespace quorvale {
namespace {

using testing::GoOnHost;
using testing::Names;
using testing::storedNames;
using testing::streetLists;
using testing::Streets;

enum class Made {
    written,      // the three files hold the contents given
    missing,      // none of them exists
    folder,       // each path is a folder
    failingRead,  // written, but every read past the first line and 3 bytes fails with EIO
};

struct BadInputCase {
    const char* name;
    Made made;
    std::string towns;
    std::string streets;
    std::string subscribers;
    // What comes of it.
    bool opened;  // what the loaders and the scan's open() return
    int error;    // openError() when not opened, else readError(); 0 when read whole
    Names names;  // the town names stored
    Streets streetLists;
    std::vector<std::string> rows;  // the scan's rows for postal code 1000AA, cells joined by "|"
    std::uint64_t skipped;          // per file, lines or records too long for the window
};

void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.name; }

constexpr std::size_t kib = 1024;
constexpr std::size_t mib = 1024 * kib;

// Reads that deliver the file up to `limit` bytes and then fail, as a disk
// that breaks at that place would.
LineBlockReader::ReadCall failingPast(std::size_t limit) {
    return [limit](int descriptor, void* buffer, std::size_t count) -> ssize_t {
        const off_t offset = ::lseek(descriptor, 0, SEEK_CUR);
        if (offset < 0 || static_cast<std::size_t>(offset) >= limit) {
            errno = EIO;
            return -1;
        }
        return ::read(descriptor, buffer, std::min(count, limit - static_cast<std::size_t>(offset)));
    };
}

std::size_t firstLineAndThreeBytes(const std::string& content) { return content.find('\n') + 1 + 3; }

// A subscriber record of postal code 1000AA, house number 5 and no first name.
std::string subscriber(std::string_view phone, std::string_view town, std::string_view street,
                       std::string_view surname) {
    return std::string(phone) + ";" + std::string(town) + ";" + std::string(street) + ";;5;;1000AA;" +
           std::string(surname) + ";;;\n";
}

std::vector<BadInputCase> badInputCases() {
    using namespace std::string_literals;
    const std::string longLine300k(300 * kib, 'x');
    const std::string longLine5m(5 * mib, 'y');
    std::string tenThousandFields;
    for (int i = 0; i < 9999; ++i)
        tenThousandFields += "f;";
    tenThousandFields += "f";

    return {
        // Nothing to read: no town, no street, no row; not an error.
        {"empty_file", Made::written, "", "", "", true, 0, {}, {}, {}, 0},
        // One line without a separator: passed over; as a record it has
        // no postal code.
        {"one_byte", Made::written, "7", "7", "7", true, 0, {}, {}, {}, 0},
        // Reported by openError(); the tables stay empty, no pass runs.
        {"missing_file", Made::missing, "", "", "", false, ENOENT, {}, {}, {}, 0},
        {"folder_instead_of_file", Made::folder, "", "", "", false, EISDIR, {}, {}, {}, 0},
        // What was read before the failure is kept, the line or record it
        // cut is not taken for a whole one, and readError() says that the
        // file was not read to its end.
        {"read_fails_after_the_first_line",
         Made::failingRead,
         "1;Aston\n2;Berg\n3;Crewe\n",
         "1;1;Main Street\n1;1;High Street\n",
         subscriber("010-1", "1", "0", "Aston") + subscriber("010-2", "1", "1", "Berg"),
         true,
         EIO,
         {{1, "Aston"}},
         {{1, {"Main Street"}}},
         {"010-1|Aston|Aston|Main Street|5|1000AA"},
         0},
        // A NUL byte is a byte like any other: the line keeps it and nothing
        // behind it is hidden. A number field of a NUL byte has no digits:
        // town 0.
        {"nul_bytes_inside_lines",
         Made::written,
         "1;As\0ton\n2;Berg\0\n\0;Nul\n"s,
         "1;1;Main\0Street\n1;1;High Street\n"s,
         subscriber("010-1", "1", "0", "As\0ton"s) + subscriber("010-2", "1", "1", "Be\0rg"s),
         true,
         0,
         {{0, "Nul"}, {1, "As\0ton"s}, {2, "Berg\0"s}},
         {{1, {"Main\0Street"s, "High Street"}}},
         {"010-1|As\0ton|As\0ton|Main\0Street|5|1000AA"s, "010-2|Be\0rg|As\0ton|High Street|5|1000AA"s},
         0},
        // CR alone ends no line: the file is one line, read as such, its
        // final CR kept as no LF follows it. As a
        // subscriber record it is the first record's ten fields; the rest
        // stands behind the tenth ";", where a record's further fields are
        // ignored.
        {"cr_only_line_ends",
         Made::written,
         "1;Aston\r2;Berg\r3;Crewe\r",
         "1;1;Main\r1;1;High\r",
         "010-1;1;0;;5;;1000AA;Aston;;;\r010-2;1;0;;5;;1000AA;Berg;;;\r",
         true,
         0,
         {{1, "Aston\r2;Berg\r3;Crewe\r"}},
         {{1, {"Main\r1;1;High\r"}}},
         {"010-1|Aston|Aston\r2;Berg\r3;Crewe\r|Main\r1;1;High\r|5|1000AA"},
         0},
        // Longer than the window: skipped up to their line feed, counted, and
        // the lines and records around them read.
        {"lines_of_300_kib_and_5_mib",
         Made::written,
         "1;Aston\n2;" + longLine300k + "\n3;Crewe\n4;" + longLine5m + "\n5;Dover\n",
         "1;1;Main\n1;1;" + longLine300k + "\n1;1;High\n1;1;" + longLine5m + "\n1;3;Low\n",
         subscriber("010-1", "1", "0", "Aston") + "010-9;" + longLine300k + "\n" +
             subscriber("010-2", "3", "0", "Crewe") + "010-8;" + longLine5m + "\n" +
             subscriber("010-3", "5", "0", "Dover"),
         true,
         0,
         {{1, "Aston"}, {3, "Crewe"}, {5, "Dover"}},
         {{1, {"Main", "High"}}, {3, {"Low"}}},
         {"010-1|Aston|Aston|Main|5|1000AA", "010-2|Crewe|Crewe|Low|5|1000AA", "010-3|Dover|Dover||5|1000AA"},
         2},
        // 10,000 fields: the town name is everything behind the first ";"
        // (the street name everything behind the second), cut to 255 bytes;
        // a record's fields behind the tenth are ignored.
        {"line_of_10000_fields",
         Made::written,
         "1;Aston\n2;" + tenThousandFields + "\n3;Crewe\n",
         "1;1;Main\n1;2;" + tenThousandFields + "\n",
         subscriber("010-1", "1", "0", "Aston") + "010-2;2;0;;5;;1000AA;Berg;;;" +
             tenThousandFields.substr(0, 2 * 9990 - 1) + "\n",
         true,
         0,
         {{1, "Aston"}, {2, tenThousandFields.substr(0, 255)}, {3, "Crewe"}},
         {{1, {"Main"}}, {2, {tenThousandFields}}},
         {"010-1|Aston|Aston|Main|5|1000AA",
          "010-2|Berg|" + tenThousandFields.substr(0, 255) + "|" + tenThousandFields + "|5|1000AA"},
         0},
        // Only 0 to 4999 have a record (and only 1 to 4999 streets); lines
        // of other numbers are passed over, and a record of another town
        // number shows no town and no street. The line-by-line cases are in
        // town_table_test.cpp.
        {"town_numbers_outside_the_table",
         Made::written,
         "-1;Minus\n4999;Last\n5000;Past\n2147483648;Far\n-2147483649;Below\n",
         "1;-1;Minus Road\n1;4999;Last Road\n1;5000;Past Road\n1;2147483648;Far Road\n",
         subscriber("010-1", "-1", "0", "Minus") + subscriber("010-2", "4999", "0", "Last") +
             subscriber("010-3", "5000", "0", "Past") + subscriber("010-4", "2147483648", "0", "Far"),
         true,
         0,
         {{4999, "Last"}},
         {{4999, {"Last Road"}}},
         {"010-1|Minus|||5|1000AA", "010-2|Last|Last|Last Road|5|1000AA", "010-3|Past|||5|1000AA",
          "010-4|Far|||5|1000AA"},
         0},
        // A street index that is not a position in the town's list shows no
        // street.
        {"street_indexes_outside_the_list",
         Made::written,
         "1;Aston\n",
         "1;1;Main\n",
         subscriber("010-1", "1", "-1", "Minus") + subscriber("010-2", "1", "0", "Zero") +
             subscriber("010-3", "1", "1", "Past") + subscriber("010-4", "1", "2147483648", "Far") +
             subscriber("010-5", "1", "99999999999999999999", "Huge"),
         true,
         0,
         {{1, "Aston"}},
         {{1, {"Main"}}},
         {"010-1|Minus|Aston||5|1000AA", "010-2|Zero|Aston|Main|5|1000AA", "010-3|Past|Aston||5|1000AA",
          "010-4|Far|Aston||5|1000AA", "010-5|Huge|Aston||5|1000AA"},
         0},
    };
}

struct DirectoryFiles {
    std::string towns;
    std::string streets;
    std::string subscribers;
};

DirectoryFiles makeFiles(const testing::TempDir& dir, const BadInputCase& c) {
    DirectoryFiles files{dir.file("town.txt"), dir.file("street.txt"), dir.file("subscriber.txt")};
    switch (c.made) {
        case Made::written:
        case Made::failingRead:
            dir.write("town.txt", c.towns);
            dir.write("street.txt", c.streets);
            dir.write("subscriber.txt", c.subscribers);
            break;
        case Made::missing:
            break;
        case Made::folder:
            for (const std::string& path : {files.towns, files.streets, files.subscribers}) {
                std::filesystem::create_directory(path);
            }
            break;
    }
    return files;
}

int errorOf(const LineBlockReader& reader, bool opened) { return opened ? reader.readError() : reader.openError(); }

// The rows as text: the six cells joined by "|".
class RowTexts : public RowSink {
public:
    void appendRow(const ResultRow& row) override {
        std::string text;
        for (std::size_t cell = 0; cell < row.cells.size(); ++cell) {
            text += (cell == 0 ? "" : "|") + std::string(row.cells[cell]);
        }
        rows.push_back(std::move(text));
    }
    std::vector<std::string> rows;
};

SearchCriteria postalCode1000AA() {
    SearchCriteria criteria;
    criteria.slots[postalCodeSlot] = "1000AA";
    return criteria;
}

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, EachPartReadsWhatCanBeReadAndReportsTheRest) {
    const BadInputCase& c = GetParam();
    testing::TempDir dir;
    const DirectoryFiles files = makeFiles(dir, c);
    const auto table = std::make_unique<TownTable>();

    LineBlockReader townReader;
    if (c.made == Made::failingRead) {
        townReader.setReadCall(failingPast(firstLineAndThreeBytes(c.towns)));
    }
    testing::RecordingTownPicker townPicker;
    const bool townsOpened = loadTowns(townReader, files.towns, *table, townPicker);
    EXPECT_EQ(townsOpened, c.opened);
    EXPECT_EQ(errorOf(townReader, townsOpened), c.error);
    EXPECT_EQ(townReader.skippedLines(), c.skipped);
    EXPECT_EQ(storedNames(*table), c.names);
    EXPECT_EQ(townPicker.firstEntries, std::vector<std::string>{std::string(allTownsEntry)});

    LineBlockReader streetReader;
    if (c.made == Made::failingRead) {
        streetReader.setReadCall(failingPast(firstLineAndThreeBytes(c.streets)));
    }
    testing::RecordingStreetPicker streetPicker;
    const bool streetsOpened = loadStreets(streetReader, files.streets, *table, streetPicker);
    EXPECT_EQ(streetsOpened, c.opened);
    EXPECT_EQ(errorOf(streetReader, streetsOpened), c.error);
    EXPECT_EQ(streetReader.skippedLines(), c.skipped);
    EXPECT_EQ(streetLists(*table), c.streetLists);
    EXPECT_EQ(streetPicker.firstEntries, std::vector<std::string>{std::string(allStreetsEntry)});

    RowTexts sink;
    GoOnHost host;
    SubscriberScan scan(postalCode1000AA(), *table, sink);
    if (c.made == Made::failingRead) {
        scan.setReadCall(failingPast(firstLineAndThreeBytes(c.subscribers)));
    }
    const bool scanOpened = scan.open(files.subscribers);
    EXPECT_EQ(scanOpened, c.opened);
    while (scan.runPass(host)) {
    }
    EXPECT_EQ(scanOpened ? scan.readError() : scan.openError(), c.error);
    EXPECT_EQ(scan.skippedRecords(), c.skipped);
    EXPECT_EQ(sink.rows, c.rows);
    EXPECT_EQ(scan.matchCount(), sink.rows.size());
}

#ifdef QUORVALE_FIND_EXE
// quorvale-find on the same files, named by a config.xml beside them: the
// rows on standard output as saved-search lines, each file that could not be
// read and each count of lines or records too long for the window on standard
// error; exit status 2 when a file could not be read, otherwise 0 with rows
// and 1 without. A read
// cannot be made to fail inside the process, so that row is left out here.
// Usage errors (status 2), a full output (/dev/full: status 2 and a message)
// and a reader that closes the pipe early (status 0, no message) are in
// find_test.cpp.
class BadInputForFind : public ::testing::TestWithParam<BadInputCase> {};

// A config.xml beside the files that names them, with "|" as the separator.
std::string writeConfig(const testing::TempDir& dir, const DirectoryFiles& files) {
    return dir.write("config.xml",
                     testing::settingsXml("|", testing::locationXml(files.towns, files.streets, files.subscribers)));
}

TEST_P(BadInputForFind, QuorvaleFindReportsWhatItCouldNotRead) {
    const BadInputCase& c = GetParam();
    testing::TempDir dir;
    const DirectoryFiles files = makeFiles(dir, c);
    const std::string config = writeConfig(dir, files);
    const testing::Outcome outcome =
        testing::runProgram(QUORVALE_FIND_EXE, {"--config", config, "--postal", "1000AA", "--format", "saved"});

    // The saved line cuts every cell to 255 bytes, as the window's Save search
    // does; no cell of these rows holds the separator.
    std::string expectedOut;
    for (const std::string& row : c.rows) {
        std::size_t start = 0;
        while (true) {
            const std::size_t end = std::min(row.find('|', start), row.size());
            expectedOut += row.substr(start, std::min<std::size_t>(end - start, 255));
            if (end == row.size()) {
                break;
            }
            expectedOut += '|';
            start = end + 1;
        }
        expectedOut += "\r\n";
    }
    std::string expectedErr;
    const auto message = [&](const std::string& text) { expectedErr += "quorvale-find: " + text + "\n"; };
    if (!c.opened) {
        for (const std::string& path : {files.towns, files.streets, files.subscribers}) {
            message("cannot open " + path + ": " + std::strerror(c.error));
        }
    } else if (c.skipped != 0) {
        const std::string tooLong =
            " longer than " + std::to_string(LineBlockReader::defaultWindowSize) + " bytes skipped";
        message(files.towns + ": " + std::to_string(c.skipped) + " lines" + tooLong);
        message(files.streets + ": " + std::to_string(c.skipped) + " lines" + tooLong);
        message(files.subscribers + ": " + std::to_string(c.skipped) + " records" + tooLong);
    }
    EXPECT_EQ(outcome.exitCode, !c.opened ? 2 : c.rows.empty() ? 1 : 0);
    EXPECT_EQ(outcome.out, expectedOut);
    EXPECT_EQ(outcome.err, expectedErr);
}

// The same on threads, the file split at every record start that allows it
// (ranges of 1 byte) or every few: the output, the messages and the exit
// status are those of one thread.
TEST_P(BadInputForFind, EveryThreadCountWritesWhatOneThreadWrites) {
    const BadInputCase& c = GetParam();
    testing::TempDir dir;
    const DirectoryFiles files = makeFiles(dir, c);
    const std::string config = writeConfig(dir, files);
    for (const std::vector<std::string>& query :
         {std::vector<std::string>{"--postal", "1000AA"}, {"--postal", "1000AA", "--count"}}) {
        std::vector<std::string> arguments{"--config", config, "--threads", "1"};
        arguments.insert(arguments.end(), query.begin(), query.end());
        const testing::Outcome expected = testing::runProgram(QUORVALE_FIND_EXE, arguments);
        for (const char* rangeSize : {"1", "7", "4096"}) {
            ::setenv("QUORVALE_FIND_RANGE_SIZE", rangeSize, 1);
            for (const char* threads : {"2", "5"}) {
                arguments[3] = threads;
                const testing::Outcome outcome = testing::runProgram(QUORVALE_FIND_EXE, arguments);
                EXPECT_EQ(outcome.exitCode, expected.exitCode) << threads << " threads, ranges of " << rangeSize;
                EXPECT_EQ(outcome.out, expected.out) << threads << " threads, ranges of " << rangeSize;
                EXPECT_EQ(outcome.err, expected.err) << threads << " threads, ranges of " << rangeSize;
            }
            ::unsetenv("QUORVALE_FIND_RANGE_SIZE");
        }
    }
}

std::vector<BadInputCase> casesWithoutInjectedReads() {
    std::vector<BadInputCase> cases = badInputCases();
    std::erase_if(cases, [](const BadInputCase& c) { return c.made == Made::failingRead; });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, BadInputForFind, ::testing::ValuesIn(casesWithoutInjectedReads()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });
#endif  // QUORVALE_FIND_EXE

INSTANTIATE_TEST_SUITE_P(Files, BadInput, ::testing::ValuesIn(badInputCases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Progress as the host sees it.
class ProgressHost : public ScanHost {
public:
    HostAnswer betweenBlocks(const ScanProgress& progress) override {
        EXPECT_GE(progress.percent, lastPercent);
        lastPercent = progress.percent;
        totalDelivered = progress.totalDelivered;
        return HostAnswer::goOn;
    }
    int lastPercent = 0;
    std::uint64_t totalDelivered = 0;
};

// A subscriber file of 5 GiB, sparse, read in one pass: real records at its
// start and at its end, the hole between them one record of NUL bytes (it
// begins with a digit, so the first record ends before it), far too long for
// the window and skipped. The last record, without a line feed, is found and
// the progress reaches 100.
TEST(BadInputLargeFile, TheScanReadsAFiveGibibyteFileToItsLastRecord) {
    testing::TempDir dir(testing::sparseFileBase());
    const std::string path = dir.file("subscriber.txt");
    const std::int64_t size = std::int64_t{5} << 30;
    const std::string head = subscriber("010-1", "1", "0", "First") + "9";
    std::string tail = "\n" + subscriber("010-2", "1", "0", "Second to last") + subscriber("010-3", "1", "0", "Last");
    tail.pop_back();
    const std::int64_t tailOffset = size - static_cast<std::int64_t>(tail.size());
    ASSERT_TRUE(testing::writeSparseFile(path, size, {{0, head}, {tailOffset, tail}}));

    const auto table = std::make_unique<TownTable>();
    table->record(1)->name = "Aston";
    RowTexts sink;
    ProgressHost host;
    SubscriberScan scan(postalCode1000AA(), *table, sink);
    ASSERT_TRUE(scan.open(path));
    while (scan.runPass(host)) {
    }
    EXPECT_EQ(sink.rows,
              (std::vector<std::string>{"010-1|First|Aston||5|1000AA", "010-2|Second to last|Aston||5|1000AA",
                                        "010-3|Last|Aston||5|1000AA"}));
    EXPECT_EQ(scan.skippedRecords(), 1u);
    EXPECT_EQ(scan.readError(), 0);
    EXPECT_EQ(scan.progress().fileSize, size);
    EXPECT_EQ(host.totalDelivered, static_cast<std::uint64_t>(size));
    EXPECT_EQ(host.lastPercent, 100);
}

}  // namespace
}  // namespace quorvale
