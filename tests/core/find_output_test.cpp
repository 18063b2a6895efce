// quorvale-find run as a whole process: the default text of the hostile
// fixture, --output (written whole or not at all, never over a file the run
// reads), where xlsx may go, and the form of every error message.

#ifdef QUORVALE_FIND_EXE

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/TempFile.h"
#include "find/FindOptions.h"
#include "RunProgram.h"

namespace quorvale {
namespace {

using testing::Outcome;
using testing::OutputTarget;
using testing::runProgram;

// Both strings are built before main; hostileConfig reads hostileFolder, so it has to stay below
// it in this file, where initialisation runs from top to bottom.
const std::string hostileFolder = std::string(QUORVALE_FIXTURES) + "/hostile";
const std::string hostileConfig = hostileFolder + "/config.xml";

// The arguments are taken by value, so putting --config in front leaves the caller's list as it
// was. A run with an empty list still carries --config, which does not count as a search argument.
Outcome runFind(std::vector<std::string> arguments, const OutputTarget& target = {}) {
    arguments.insert(arguments.begin(), {"--config", hostileConfig});
    return runProgram(QUORVALE_FIND_EXE, arguments, target);
}

using testing::contentsOf;
using testing::namesIn;

// Used as the exact end of standard error for faults of the command line. The usage part is taken
// from usageLine() and not spelled out here, so only the hint is fixed by this test.
const std::string usageTail = std::string(usageLine()) + "Try 'quorvale-find --help' for more.\n";

TEST(FindText, TheHostileFixtureGivesNoControlByteAndOneLineARow) {
    const Outcome outcome = runFind({"--area", "012"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // The saved format serves as an independent count of the rows, since its rows end in CR LF and
    // can be told from a bare line break inside a cell.
    const Outcome saved = runFind({"--area", "012", "--format", "saved"});
    std::size_t lines = 0;
    for (std::size_t i = 0; i < outcome.out.size(); ++i) {
        // char may be signed; without the cast a byte such as 0xC3 would be negative and fail the
        // >= 0x20 check below.
        const auto byte = static_cast<unsigned char>(outcome.out[i]);
        lines += byte == '\n' ? 1 : 0;
        // Tab and line feed are the two bytes below 0x20 let through. int{byte} makes the failure
        // message show a number and not the raw control character.
        EXPECT_TRUE(byte >= 0x20 || byte == '\t' || byte == '\n') << "byte " << int{byte} << " at " << i;
        EXPECT_NE(byte, 0x7F) << i;
        // UTF-8 writes the C1 controls U+0080 to U+009F as 0xC2 followed by 0x80 to 0x9F. So C2 85
        // fails here, while C2 A0, the no-break space, passes.
        EXPECT_FALSE(byte == 0xC2 && i + 1 < outcome.out.size() &&
                     static_cast<unsigned char>(outcome.out[i + 1]) <= 0x9F)
            << "a C1 control at " << i;
    }
    // One line a row: as many as the saved rows, whose phones start with 012-.
    std::size_t rows = 0;
    // The first row is found by its phone at the start of the text, the later ones by the line end
    // before theirs. A 012- in the middle of a row is therefore not counted.
    for (std::size_t at = saved.out.find("012-"); at != std::string::npos; at = saved.out.find("\r\n012-", at + 1)) {
        ++rows;
    }
    // A line break let through from inside a cell would make lines larger than rows.
    EXPECT_EQ(lines, rows);
    // The doubled backslashes are C++ spelling: the output holds a backslash, x and two hex digits
    // as plain text. The five values from \x81 to \x9D are those windows-1252 assigns no
    // character. The entry with two backslashes in the output shows that a backslash of the data
    // is itself doubled, so data that merely spells \x1B differs from an escaped byte.
    for (const char* escaped : {"\\x1B]0", "\\x07", "\\x1B[31mRed\\x1B[0m", "\\x81\\x8D\\x8F\\x90\\x9D", "\\x00nul",
                                "\\x7Fdel", "\\\\x1B", "Line second part  Two", "Cr Inside"}) {
        EXPECT_NE(outcome.out.find(escaped), std::string::npos) << escaped;
    }
}

// Every format through --output gives the bytes standard output gets.
TEST(FindOutputFile, HoldsWhatStandardOutputGetsInEveryFormat) {
    const testing::TempDir dir;
    for (const char* format : {"text", "saved", "tsv", "csv", "jsonl"}) {
        // The file exists beforehand, so a run that appended or kept a longer old tail would
        // differ from the piped bytes.
        const std::string path = dir.write(std::string("rows.") + format, "old contents\n");
        const Outcome piped = runFind({"--area", "012", "--format", format});
        const Outcome written = runFind({"--area", "012", "--format", format, "-o", path});
        EXPECT_EQ(written.exitCode, 0) << written.err;
        // With -o nothing may go to standard output as well.
        EXPECT_EQ(written.out, "");
        EXPECT_EQ(contentsOf(path), piped.out) << format;
    }
    // This file and count.txt do not exist before their runs, so creating is covered besides
    // replacing. The runs also use all three spellings: -o FILE, --output FILE and --output=FILE.
    const std::string listing = dir.file("towns.tsv");
    EXPECT_EQ(runFind({"--list-towns", "--format", "tsv", "--output", listing}).exitCode, 0);
    EXPECT_EQ(contentsOf(listing), runFind({"--list-towns", "--format", "tsv"}).out);
    const std::string count = dir.file("count.txt");
    EXPECT_EQ(runFind({"--area", "012", "--count", "--output=" + count}).exitCode, 0);
    EXPECT_EQ(contentsOf(count), "10\n");
    // The whole folder is listed, so a temporary file left beside the results would show up as an
    // extra name.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"count.txt", "rows.csv", "rows.jsonl", "rows.saved",
                                                             "rows.text", "rows.tsv", "towns.tsv"}));
}

// Without --format, the name of --output chooses the format; a --format
// that the name contradicts is refused and leaves the file as it was.
TEST(FindOutputFile, TheNameChoosesTheFormatAndAContradictionIsRefused) {
    const testing::TempDir dir;
    struct Named {
        const char* name;
        const char* format;  // what the file then holds
    };
    // The ending is compared without regard to case, and only what follows the last dot counts:
    // rows.xlsx.bak is text. A name without a dot, even "csv", is text too.
    for (const Named& c : std::vector<Named>{{"rows.xlsx", "xlsx"},
                                             {"rows.csv", "csv"},
                                             {"ROWS.CSV", "csv"},
                                             {"rows.tsv", "tsv"},
                                             {"rows.jsonl", "jsonl"},
                                             {"rows.ndjson", "jsonl"},
                                             {"rows.txt", "text"},
                                             {"rows", "text"},
                                             {"csv", "text"},
                                             {"rows.xlsx.bak", "text"}}) {
        const std::string path = dir.file(c.name);
        const Outcome written = runFind({"--area", "012", "-o", path});
        EXPECT_EQ(written.exitCode, 0) << c.name << ": " << written.err;
        // A workbook is refused on a pipe, so there are no piped bytes to compare with; the check
        // is the signature that opens a zip archive.
        if (std::string(c.format) == "xlsx") {
            EXPECT_EQ(contentsOf(path).substr(0, 4), std::string("PK\x03\x04", 4)) << c.name;
        } else {
            EXPECT_EQ(contentsOf(path), runFind({"--area", "012", "--format", c.format}).out) << c.name;
        }
        // Each name starts without a file, so what is read back can only come from its own run.
        std::filesystem::remove(path);
    }
    struct Given {
        std::vector<std::string> arguments;  // the file last
        std::string fault;                   // empty: allowed
    };
    // The refused cases come first, each message cut off just before the quoted path. A .txt name
    // is looser than the others: it goes with saved, although alone it would choose text. --count
    // goes with a .csv name but not with a workbook.
    for (const Given& c : std::vector<Given>{
             {{"--format", "text", "-o", "x.csv"}, "--format text contradicts the name of --output "},
             {{"--format", "csv", "-o", "x.tsv"}, "--format csv contradicts the name of --output "},
             {{"--format", "xlsx", "-o", "x.csv"}, "--format xlsx contradicts the name of --output "},
             {{"--format", "saved", "-o", "x.jsonl"}, "--format saved contradicts the name of --output "},
             {{"--format", "tsv", "-o", "x.xlsx"}, "--format tsv contradicts the name of --output "},
             {{"--count", "-o", "x.xlsx"}, "--count writes counts, not rows: it writes no workbook to "},
             {{"--format", "saved", "-o", "x.txt"}, ""},
             {{"--format", "jsonl", "-o", "x.ndjson"}, ""},
             {{"--format", "xlsx", "-o", "x.XLSX"}, ""},
             {{"--count", "-o", "x.csv"}, ""}}) {
        std::vector<std::string> arguments = c.arguments;
        // The last argument is a bare name such as x.csv. It becomes a file with known contents,
        // and its full path takes the name's place before the run.
        const std::string path = dir.write(arguments.back(), "old contents\n");
        arguments.back() = path;
        arguments.insert(arguments.begin(), {"--area", "012"});
        const Outcome outcome = runFind(arguments);
        if (c.fault.empty()) {
            EXPECT_EQ(outcome.exitCode, 0) << path << ": " << outcome.err;
            // This shows only that the file was replaced; the contents per format are compared in
            // the tests above.
            EXPECT_NE(contentsOf(path), "old contents\n") << path;
        } else {
            EXPECT_EQ(outcome.exitCode, 2) << path;
            // rfind with position 0 can match only at index 0, so a result of 0 means "starts
            // with". For the first case the start is "quorvale-find: --format text contradicts the
            // name of --output " and then the path in single quotes.
            EXPECT_EQ(outcome.err.rfind("quorvale-find: " + c.fault + "'" + path + "'", 0), 0u) << outcome.err;
            EXPECT_EQ(contentsOf(path), "old contents\n") << path;
        }
        std::filesystem::remove(path);
    }
    // The file is made empty and read back first, so the 10 found below is the run's own. A count
    // keeps its plain form under a .csv name, with no header line.
    EXPECT_EQ(contentsOf(dir.write("count.csv", "")), "");
    EXPECT_EQ(runFind({"--area", "012", "--count", "-o", dir.file("count.csv")}).exitCode, 0);
    EXPECT_EQ(contentsOf(dir.file("count.csv")), "10\n");
}

TEST(FindOutputFile, NoRowIsAWrittenFileAndAFailedRunLeavesTheOldOne) {
    const testing::TempDir dir;
    const std::string path = dir.write("rows.tsv", "old contents\n");
    // A search that finds nothing is exit status 1, not a failure: the old contents give way to a
    // file with the header line alone.
    const Outcome none = runFind({"--surname", "Nobody", "--format", "tsv", "-o", path});
    EXPECT_EQ(none.exitCode, 1) << none.err;
    EXPECT_EQ(contentsOf(path), "phone\tname\ttown\tstreet\thouse_number\tpostal_code\n");

    // The run above replaced the contents, so they are put back before the failing runs.
    dir.write("rows.tsv", "old contents\n");
    // The file is not checked here; the comparison after the next run covers both failures, since
    // nothing restores the contents in between.
    const Outcome unknownTown = runFind({"--town", "Atlantis", "-o", path});
    EXPECT_EQ(unknownTown.exitCode, 2);
    // The settings name a town file that is not there: the rows are found but
    // the run fails, so the file is not replaced.
    const std::string settings =
        dir.write("settings.xml", "<quorvale><data><location><town.txt>" + dir.file("absent.txt") +
                                      "</town.txt><subscriber.txt>" + hostileFolder + "/subscriber.txt" +
                                      "</subscriber.txt></location></data></quorvale>");
    // runProgram is called directly because runFind would put the hostile settings in front.
    const Outcome unreadable = runProgram(QUORVALE_FIND_EXE, {"--config", settings, "--area", "012", "-o", path});
    EXPECT_EQ(unreadable.exitCode, 2);
    EXPECT_NE(unreadable.err.find("absent.txt"), std::string::npos) << unreadable.err;
    EXPECT_EQ(contentsOf(path), "old contents\n");
    // Neither failure leaves a temporary file behind, and the town file named in the settings is
    // not created.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"rows.tsv", "settings.xml"}));
}

// A write that fails part-way: the file size limit (RLIMIT_FSIZE, set by
// prlimit) makes the write past 4 KiB fail with EFBIG.
TEST(FindOutputFile, AWriteThatFailsLeavesTheOldFileAsItWas) {
    if (::access("/usr/bin/prlimit", X_OK) != 0) {
        GTEST_SKIP() << "/usr/bin/prlimit (util-linux) is not there";
    }
    const testing::TempDir dir;
    // Rows enough to pass the limit: the long cells of the fixture, many times.
    std::string subscribers;
    const std::string fixture = contentsOf(hostileFolder + "/subscriber.txt");
    // 64 KiB is sixteen times the limit of 4096 bytes.
    while (subscribers.size() < 64 * 1024) {
        subscribers += fixture;
    }
    dir.write("subscriber.txt", subscribers);
    dir.write("town.txt", contentsOf(hostileFolder + "/town.txt"));
    dir.write("street.txt", contentsOf(hostileFolder + "/street.txt"));
    // The settings are copied unchanged next to the enlarged data. The test relies on the names in
    // them leading to these copies and not back to the fixture.
    const std::string settings = dir.write("config.xml", contentsOf(hostileConfig));
    // The parentheses matter: with braces, 100 and 'o' would be read as a list of two characters.
    // At 100 bytes the old file is itself well below the limit.
    const std::string old(100, 'o');
    for (const char* format : {"text", "saved", "xlsx"}) {
        const std::string path = dir.write(std::string("rows.") + format, old);
        // prlimit sets the limit and then runs the program named after its own options. The limit
        // thus holds for that process alone, and this one can go on writing its larger files.
        const Outcome outcome =
            runProgram("/usr/bin/prlimit", {"--fsize=4096", QUORVALE_FIND_EXE, "--config", settings, "--area", "012",
                                            "--format", format, "-o", path});
        // Past the limit the kernel also sends SIGXFSZ, whose default action ends the process. A
        // status of 2 with a message needs the program to outlive that signal and report the
        // failed write.
        EXPECT_EQ(outcome.exitCode, 2) << format << ": " << outcome.err;
        EXPECT_EQ(outcome.err.rfind("quorvale-find: ", 0), 0u) << outcome.err;
        EXPECT_EQ(contentsOf(path), old) << format;
    }
    // The three row files are the old ones; a partly written file left by one of the runs would be
    // an extra name.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"config.xml", "rows.saved", "rows.text", "rows.xlsx",
                                                             "street.txt", "subscriber.txt", "town.txt"}));
}

TEST(FindOutputFile, IsNeverAFileTheRunReads) {
    const testing::TempDir dir;
    const std::string subscribers = hostileFolder + "/subscriber.txt";
    // Comparing path texts would miss both links: the symbolic link has to be followed, and the
    // hard link shares only the file's identity with town.txt. A hard link cannot cross file
    // systems, so the temporary folder must be on the one that holds the fixtures.
    std::filesystem::create_symlink(subscribers, dir.file("link.txt"));
    std::filesystem::create_hard_link(hostileFolder + "/town.txt", dir.file("hard.txt"));
    const std::string queries = dir.write("queries.tsv", "area\n012\n");
    // The runs below aim at the real fixture, so its contents are kept to be compared at the end.
    const std::string before = contentsOf(subscribers);
    struct Case {
        std::vector<std::string> arguments;
        std::string what;
    };
    // Between them the cases name a file directly, through links, through a "/./" in the path and
    // as the queries file. The listing of towns is refused the town file as well.
    for (const Case& c : std::vector<Case>{
             {{"--area", "012", "-o", subscribers}, "the subscriber file"},
             {{"--area", "012", "-o", dir.file("link.txt")}, "the subscriber file"},
             {{"--area", "012", "-o", dir.file("hard.txt")}, "the town file"},
             {{"--area", "012", "-o", hostileFolder + "/./street.txt"}, "the street file"},
             {{"--area", "012", "--output", hostileConfig}, "the settings file"},
             {{"--queries", queries, "--output", queries}, "the queries file"},
             {{"--list-towns", "--format", "xlsx", "--output", hostileFolder + "/town.txt"}, "the town file"}}) {
        const Outcome outcome = runFind(c.arguments);
        EXPECT_EQ(outcome.exitCode, 2) << c.what;
        const std::string& path = c.arguments[c.arguments.size() - 1];
        // The message repeats the path as it was given: link.txt appears under its own name,
        // though the reason names the file it leads to.
        EXPECT_EQ(outcome.err.rfind("quorvale-find: --output " + path + " is " + c.what, 0), 0u) << outcome.err;
        EXPECT_TRUE(outcome.err.ends_with(usageTail)) << outcome.err;
    }
    EXPECT_EQ(contentsOf(subscribers), before);
    EXPECT_EQ(contentsOf(queries), "area\n012\n");
}

TEST(FindXlsx, GoesOnlyToAFile) {
    const testing::TempDir dir;
    const std::string refusal =
        "quorvale-find: --format xlsx writes only to a file: give --output FILE or send "
        "standard output to a file\n" +
        usageTail;
    const Outcome piped = runFind({"--area", "012", "--format", "xlsx"});
    EXPECT_EQ(piped.exitCode, 2);
    EXPECT_EQ(piped.out, "");
    EXPECT_EQ(piped.err, refusal);
    // A terminal gets the very text a pipe gets.
    const Outcome terminal = runFind({"--area", "012", "--format", "xlsx"}, OutputTarget{std::nullopt, false, true});
    EXPECT_EQ(terminal.exitCode, 2);
    EXPECT_EQ(terminal.err, refusal);
    // /dev/null can be opened and written, but it is not a regular file; it is refused with a
    // message of its own that names the path.
    const Outcome device = runFind({"--area", "012", "--format", "xlsx", "-o", "/dev/null"});
    EXPECT_EQ(device.exitCode, 2);
    EXPECT_EQ(device.err,
              "quorvale-find: --format xlsx writes only to a regular file, not to /dev/null\n" + usageTail);

    // A standard output that is a file gets the workbook: a zip archive.
    const std::string redirected = dir.write("redirected.xlsx", "");
    // Without -o the kind of file behind standard output decides, so a redirection to a regular
    // file is accepted.
    const Outcome toFile = runFind({"--area", "012", "--format", "xlsx"}, OutputTarget{redirected, false});
    EXPECT_EQ(toFile.exitCode, 0) << toFile.err;
    EXPECT_EQ(contentsOf(redirected).substr(0, 4), std::string("PK\x03\x04", 4));
    const std::string named = dir.file("named.xlsx");
    EXPECT_EQ(runFind({"--area", "012", "--format", "xlsx", "-o", named}).exitCode, 0);
    EXPECT_EQ(contentsOf(named).substr(0, 4), std::string("PK\x03\x04", 4));
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"named.xlsx", "redirected.xlsx"}));
}

// Every message begins with the program's name; a fault of the command line
// ends with the usage and the hint.
TEST(FindMessages, BeginWithTheProgramsNameAndUsageFaultsEndWithTheHint) {
    const testing::TempDir dir;
    const std::string notUtf8 = dir.write("queries.tsv", "area\tsurname\n012\tM\xFCller\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
        bool usage;
    };
    // An empty --surname counts as no search argument. The cases marked false have a well-formed
    // command line and fail on what it leads to: a town, a queries file, a folder. They end
    // without the usage.
    for (const Case& c :
         std::vector<Case>{{{}, "You must enter at least 1 search argument", true},
                           {{"--count"}, "You must enter at least 1 search argument", true},
                           {{"--surname", ""}, "You must enter at least 1 search argument", true},
                           {{"--colour"}, "unknown option '--colour'", true},
                           {{"--format", "xls", "--surname", "x"},
                            "--format takes text, saved, tsv, csv, jsonl or xlsx, not 'xls'",
                            true},
                           {{"--town", "Atlantis"}, "no town is named \"Atlantis\" (--list-towns lists them)", false},
                           {{"--queries", notUtf8},
                            notUtf8 + ":2: line 2 is not UTF-8 (byte 0xFC at column 6); save the file as UTF-8",
                            false},
                           {{"--area", "012", "-o", dir.file("missing/rows.txt")},
                            "cannot write " + dir.file("missing/rows.txt") + ": " + std::strerror(ENOENT),
                            false}}) {
        const Outcome outcome = runFind(c.arguments);
        EXPECT_EQ(outcome.exitCode, 2) << c.message;
        // The whole of standard error is compared, so a second message or a missing hint fails.
        // The text for ENOENT comes from strerror, so the system's wording is not fixed here.
        EXPECT_EQ(outcome.err, "quorvale-find: " + c.message + "\n" + (c.usage ? usageTail : "")) << c.message;
    }
}

}  // namespace
}  // namespace quorvale

#endif  // QUORVALE_FIND_EXE
