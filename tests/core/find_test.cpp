// quorvale-find run as a whole process on small directories written here.

#ifdef QUORVALE_FIND_EXE

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/CodePage.h"
#include "common/DataDirectory.h"
#include "common/TempFile.h"
#include "directory/LineBlockReader.h"
#include "find/FindOptions.h"
#include "RunProgram.h"
#include "StructuredText.h"

namespace quorvale {
namespace {

using testing::Outcome;
using testing::OutputTarget;
using testing::runProgram;

// Arguments go to the program as given, without --config, so a run through here uses whatever
// settings the environment and the program's own folder offer. Directory::find adds the option and
// is the usual way in; call this directly when the choice of settings is itself under test.
Outcome runFind(const std::vector<std::string>& arguments, const OutputTarget& target = {},
                const std::function<void()>& afterFirstRead = {}) {
    return runProgram(QUORVALE_FIND_EXE, arguments, target, afterFirstRead);
}

// An environment variable set or unset for the life of the object.
class ScopedVariable {
public:
    // The old value is saved before the new one is set, and as a copy: the pointer getenv returns
    // may no longer be good once setenv or unsetenv has run.
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            previous_ = old;
        }
        set(value);
    }
    // A variable that did not exist before leaves previous_ empty, and set then removes it again
    // instead of leaving it behind as an empty string.
    ~ScopedVariable() { set(previous_); }
    // A copy would put the old value back a second time, at the end of its own life, and undo
    // whatever had been set by then.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // No value and an empty value differ: nullopt removes the variable from the environment, ""
    // leaves it set to nothing.
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* name_;
    std::optional<std::string> previous_;
};

// Towns 7 and 12 with two streets each; 8-bit bytes in windows-1252.
constexpr std::string_view townFile =
    "7;\xC9"
    "cole-ville\r\n"
    "12;Springfield\r\n";
// The second field is the town. A subscriber's street field and --street count a town's streets
// from 0 in file order and have nothing to do with the first field here: in town 12, Main Street
// is 0 and High Street is 1, although their lines start with 1 and 3.
constexpr std::string_view streetFile =
    "1;12;Main Street\n"
    "2;7;Rue \xE9t\xE9\n"
    "3;12;High Street\n"
    "4;7;Back Lane\n";
// Fields: phone, town, street, unused, house number, hidden, postal code,
// surname, first name, second name. The last record matches no query here.
constexpr std::string_view subscriberFile =
    "012-3456;12;1;x;07;h;1234AB;Berg;Anna;;\r\n"
    "012-7777;12;0;;12;;1234AB;SMITH;;;\n"
    "013-3456;7;0;;3;;9999ZZ;smith;John;Q\r\n"
    "0123-1;7;1;;;;5555XX;Caf\xE9;;\n"
    "099-3456;007;0;;;;1234AB;Other;;\n"
    "000-0;0;0;;;;;;;\n";

using testing::AsProgramDirectory;
using testing::locationXml;
using testing::settingsXml;

// The same three texts for the tests that build a testing::DataDirectory themselves, because they
// need the settings placed differently from what Directory does.
constexpr testing::DataFiles dataFiles{townFile, streetFile, subscriberFile};

// The data files and settings naming them by absolute paths, and
// quorvale-find run on them.
class Directory : public testing::DataDirectory {
public:
    // The separator is given in UTF-8, and extraData is further XML for the settings, such as a
    // <codepage> element. A test that needs only other subscribers passes "" for extraData and
    // keeps the towns and streets above.
    explicit Directory(std::string_view separator = "", std::string_view extraData = "",
                       std::string_view subscribers = subscriberFile)
        : Directory({townFile, streetFile, subscribers}, separator, extraData) {}
    // For a test that replaces the towns and streets as well; the order is town, street,
    // subscriber.
    Directory(const testing::DataFiles& files, std::string_view separator, std::string_view extraData = "")
        : DataDirectory(files, separator, extraData) {}

    // The arguments are taken by value and moved on with the --config option added, so a caller
    // can run the same query list several times and it stays as it was.
    Outcome find(std::vector<std::string> arguments, const OutputTarget& target = {}) const {
        return runFind(withConfig(std::move(arguments)), target);
    }
};

// The first cell of every line, saved (CR LF) or text (LF).
std::vector<std::string> phoneNumbers(const std::string& out) {
    // Works only for output whose separator is "|" and whose cells hold no line break:
    // "012-3456|Anna  Berg|...\n012-7777|...\n" gives 012-3456 and 012-7777.
    std::vector<std::string> phones;
    std::size_t start = 0;
    while (start < out.size()) {
        // On a last line without LF, end is npos; the length end - start is then still larger than
        // what is left, and substr takes the rest of the text.
        const std::size_t end = out.find('\n', start);
        const std::string line = out.substr(start, end - start);
        // A line without "|" is taken whole, since find then returns npos and substr stops at the
        // end of the line.
        phones.push_back(line.substr(0, line.find('|')));
        // npos + 1 would wrap to 0 and start over from the first line, so a missing LF ends the
        // loop through out.size().
        start = end == std::string::npos ? out.size() : end + 1;
    }
    return phones;
}

TEST(FindOutput, WritesEachRowAsASavedSearchLineWithTheConfiguredSeparator) {
    // "§|§" is three characters; § is the byte 0xA7 in windows-1252.
    const Directory directory("\xC2\xA7|\xC2\xA7");
    const Outcome outcome = directory.find({"--town", "7", "--format", "saved"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    // Names are put together as first name, second name, surname, so the first row has "John Q
    // smith", while a record with a surname alone gives just that. The second record has no house
    // number, and its empty cell shows as two separators in a row. The bytes of the data, 0xC9 and
    // 0xE9, come out unchanged.
    EXPECT_EQ(outcome.out,
              "013-3456\xA7|\xA7John Q smith\xA7|\xA7\xC9"
              "cole-ville\xA7|\xA7Rue \xE9t\xE9\xA7|\xA7"
              "3\xA7|\xA7"
              "9999ZZ\r\n"
              "0123-1\xA7|\xA7"
              "Caf\xE9\xA7|\xA7\xC9"
              "cole-ville\xA7|\xA7"
              "Back Lane\xA7|\xA7\xA7|\xA7"
              "5555XX\r\n");
}

// With no separator the cells run together. "Anna  Berg" has two blanks because the empty second
// name still stands between its own two. The house number field 07, followed by h in the next
// field, comes out as -7, directly before the postal code.
TEST(FindOutput, JoinsTheCellsDirectlyWithAnEmptySeparator) {
    const Directory directory("");
    // For this row the two formats may differ only in the line end, as all its characters are
    // ASCII and none is a line break or a backslash.
    for (const auto& [format, lineEnd] : {std::pair{"saved", "\r\n"}, std::pair{"text", "\n"}}) {
        const Outcome outcome = directory.find({"--town", "12", "--street", "1", "--format", format});
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.out, "012-3456Anna  BergSpringfieldHigh Street-71234AB" + std::string(lineEnd));
    }
}

// The postal code 1234AB is on 012-3456, 012-7777 and 099-3456, hence 3. The status follows the
// number and not the output: a count of 0 is printed, yet the status is 1.
TEST(FindOutput, CountPrintsOnlyTheNumberOfMatches) {
    const Directory directory("|");
    const Outcome some = directory.find({"--postal", "1234AB", "--count"});
    EXPECT_EQ(some.exitCode, 0) << some.err;
    EXPECT_EQ(some.out, "3\n");
    const Outcome none = directory.find({"--surname", "Nobody", "--count"});
    EXPECT_EQ(none.exitCode, 1) << none.err;
    EXPECT_EQ(none.out, "0\n");
}

TEST(FindOutput, NoMatchIsStatus1WithNoOutput) {
    const Directory directory("|");
    const Outcome outcome = directory.find({"--surname", "Nobody"});
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
}

// A name written as a pattern that finds nothing points to the -like option,
// on one line of standard error; the status stays 1.
TEST(FindOutput, APatternGivenAsANameThatFindsNothingPointsToTheLikeOption) {
    const Directory directory("|");
    // --surname compares the text as it stands, and no surname is literally "Smi*", although the
    // same text as a pattern would find two.
    const Outcome surname = directory.find({"--surname", "Smi*"});
    EXPECT_EQ(surname.exitCode, 1);
    EXPECT_EQ(surname.out, "");
    EXPECT_EQ(surname.err,
              "quorvale-find: no rows; --surname takes a name as written: for a pattern use --surname-like 'Smi*'\n");
    // With --count the 0 still goes to standard output and the hint to standard error, so a script
    // that reads the number is not disturbed.
    const Outcome firstName = directory.find({"--first-name", "Ann?", "--count"});
    EXPECT_EQ(firstName.exitCode, 1);
    EXPECT_EQ(firstName.out, "0\n");
    EXPECT_EQ(firstName.err,
              "quorvale-find: no rows; --first-name takes a name as written: for a pattern use "
              "--first-name-like 'Ann?'\n");
    // The surname Smith does occur, and of the two names given only "J*" contains a pattern
    // character, so the hint speaks of --first-name alone.
    const Outcome found = directory.find({"--surname", "Smith", "--first-name", "J*"});
    EXPECT_EQ(found.err,
              "quorvale-find: no rows; --first-name takes a name as written: for a pattern use "
              "--first-name-like 'J*'\n");
    const Outcome plain = directory.find({"--surname", "Nobody"});
    EXPECT_EQ(plain.err, "") << "a name without * or ? gets no hint";
    // The same text given to the -like option finds rows, and then there is nothing to point out.
    const Outcome rows = directory.find({"--surname-like", "Smi*"});
    EXPECT_EQ(rows.exitCode, 0);
    EXPECT_EQ(rows.err, "");
}

// One search and the records it must find. The arguments leave out --config, which Directory::find
// adds.
struct CriterionCase {
    // Becomes part of the test's name, so it has to be unique in the list and may hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> arguments;
    // In the order of the subscriber file. An empty list also makes the test expect status 1 in
    // place of 0.
    std::vector<std::string> phones;
};

class FindCriterion : public ::testing::TestWithParam<CriterionCase> {};

TEST_P(FindCriterion, FindsTheRecordsThatMeetIt) {
    // Written once and shared by all the cases, which only read it. The separator must stay "|",
    // because phoneNumbers cuts there.
    static const Directory directory("|");
    const Outcome outcome = directory.find(GetParam().arguments);
    EXPECT_EQ(outcome.exitCode, GetParam().phones.empty() ? 1 : 0) << outcome.err;
    EXPECT_EQ(phoneNumbers(outcome.out), GetParam().phones);
}

// Numbers are compared in two ways. --town 012 is read as the number 12, but the record's field is
// compared as text, so --town 7 does not find 099-3456, whose town is written 007. A phone without
// an area, "34–56", loses its dash and finds 3456 in three areas. In surnames case is ignored and
// the accent counts: "CAFÉ" and an e followed by a combining accent both find the record, "Cafe"
// does not.
INSTANTIATE_TEST_SUITE_P(
    Options, FindCriterion,
    ::testing::Values(
        CriterionCase{"area", {"--area", "012"}, {"012-3456", "012-7777"}},
        CriterionCase{"number", {"--number", "3456"}, {"012-3456", "013-3456", "099-3456"}},
        CriterionCase{"area_and_number", {"--area", "012", "--number", "3456"}, {"012-3456"}},
        CriterionCase{"phone_local_number",
                      {"--phone",
                       "34\xE2\x80\x93"
                       "56"},
                      {"012-3456", "013-3456", "099-3456"}},
        CriterionCase{
            "phone_with_dashes_and_no_break_space", {"--phone", "012\xC2\xA0\xE2\x88\x92 3456"}, {"012-3456"}},
        CriterionCase{"town_is_decimal_text", {"--town", "7"}, {"013-3456", "0123-1"}},
        CriterionCase{"town_with_leading_zero_is_the_number", {"--town", "012"}, {"012-3456", "012-7777"}},
        CriterionCase{"town_and_street", {"--town", "12", "--street", "0"}, {"012-7777"}},
        CriterionCase{"postal_code", {"--postal", "1234AB"}, {"012-3456", "012-7777", "099-3456"}},
        CriterionCase{
            "postal_code_ignores_case_and_blanks", {"--postal", " 1234 ab"}, {"012-3456", "012-7777", "099-3456"}},
        CriterionCase{"postal_code_of_other_letters", {"--postal", "1234AC"}, {}},
        CriterionCase{"surname_ignores_ascii_case", {"--surname", "Smith"}, {"012-7777", "013-3456"}},
        CriterionCase{"surname_converted_to_the_data_code_page", {"--surname", "Caf\xC3\xA9"}, {"0123-1"}},
        CriterionCase{"surname_accent_ignores_its_case", {"--surname", "CAF\xC3\x89"}, {"0123-1"}},
        CriterionCase{"surname_decomposed_accent", {"--surname", "Cafe\xCC\x81"}, {"0123-1"}},
        CriterionCase{"surname_accent_kept", {"--surname", "Cafe"}, {}},
        CriterionCase{"surname_blanks_around_dropped", {"--surname", "\xC2\xA0 Smith  "}, {"012-7777", "013-3456"}},
        CriterionCase{"all_criteria_together",
                      {"--area", "013", "--number", "3456", "--town", "7", "--street", "0", "--postal", "9999ZZ",
                       "--surname", "SMITH"},
                      {"013-3456"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(FindSettings, TakesTheDefaultDataNamesFromTheConfigFilesFolder) {
    // The settings hold a separator and no file locations, so the data can only be found by the
    // default names in the folder of config.xml.
    const testing::DataDirectory directory(dataFiles, AsProgramDirectory{settingsXml(";", "")});
    const Outcome outcome = runFind(directory.withConfig({"--town", "12", "--street", "1"}));
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "012-3456;Anna  Berg;Springfield;High Street;-7;1234AB\n");
}

TEST(FindSettings, ReadsConfigXmlBesideTheProgramWithoutConfigOption) {
    const testing::DataDirectory directory(dataFiles, AsProgramDirectory{settingsXml("/", "")});
    const testing::TempDir& dir = directory.dir;
    const std::string program = dir.file("quorvale-find");
    // The program looks for config.xml in the folder it runs from, so a copy is placed beside the
    // test's own settings and the build folder stays untouched.
    std::filesystem::copy_file(QUORVALE_FIND_EXE, program);
    // No user's settings to come first.
    const ScopedVariable xdg("XDG_CONFIG_HOME", dir.file("no-user-settings"));
    // runFind would start the program from the build folder, so the copy is started by its path.
    // The "/" between the cells shows that the settings beside it were read.
    const Outcome outcome = runProgram(program, {"--surname", "berg"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "012-3456/Anna  Berg/Springfield/High Street/-7/1234AB\n");
}

TEST(FindSettings, SettingsThatAreNotWellFormedAreNamedAndTheSearchGoesOnWithEmptySettings) {
    // Empty settings take the data files from the settings file's folder and
    // an empty separator.
    testing::TempDir dir;
    // These are the names the program falls back on when the settings name no data files; with
    // others the search would find nothing to open.
    dir.write("town.txt", townFile);
    dir.write("street.txt", streetFile);
    dir.write("subscriber.txt", subscriberFile);
    const std::string config = dir.write("config.xml", "<quorvale>\n  <export><file></export>\n</quorvale>\n");
    const Outcome outcome = runFind({"--config", config, "--town", "12", "--street", "1"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err,
              "quorvale-find: " + config +
                  ":2:19: not well-formed XML (Start-end tags mismatch); going on with empty settings\n");
    // The search succeeds with status 0 although a message was written, and the cells are joined
    // without a separator, because the empty settings give none.
    EXPECT_EQ(outcome.out, "012-3456Anna  BergSpringfieldHigh Street-71234AB\n");
}

TEST(FindSettings, UsesTheConfiguredCodePage) {
    // 0xE9 is é in windows-1252 but й in windows-1251.
    const Directory directory("|", "<codepage>windows-1251</codepage>");
    // й becomes 0xE9 in windows-1251 and so equals the last byte of the surname in the file. é has
    // no place in that code page, so the second search is refused with status 2 instead of merely
    // finding nothing.
    EXPECT_EQ(directory.find({"--surname", "Caf\xD0\xB9", "--count"}).out, "1\n");
    EXPECT_EQ(directory.find({"--surname", "Caf\xC3\xA9", "--count"}).exitCode, 2);
}

// A command line that must be refused before anything is written to standard output.
struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string errorPart;  // a part of the message on standard error
};

class FindRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(FindRefusal, ExitsWithStatus2AndAMessage) {
    // Shared by all the cases of the suite; a refused run leaves the files as they are.
    static const Directory directory("|");
    const Outcome outcome = directory.find(GetParam().arguments);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.out, "");
    // Only a part is looked for, because a usage error adds the usage lines to its message.
    EXPECT_NE(outcome.err.find(GetParam().errorPart), std::string::npos) << outcome.err;
}

// A town made of digits alone is a number and must be from 1 to 4999; anything else is looked up
// as a name, which is why "x7" and "+7" are reported as unknown names. 99999999999999999999 does
// not fit in 64 bits and must be refused as out of range, not wrapped round to some town that
// exists. "\xC4\x80" is Ā, which windows-1252 does not have.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, FindRefusal,
    ::testing::Values(
        RefusalCase{"unknown_flag", {"--colour", "red"}, "usage: quorvale-find"},
        RefusalCase{"missing_value", {"--surname"}, "usage: quorvale-find"},
        RefusalCase{"street_without_town", {"--street", "0"}, "--street needs --town"},
        RefusalCase{"town_not_a_number_nor_a_name", {"--town", "x7"}, "no town is named \"x7\""},
        RefusalCase{"town_with_sign", {"--town", "+7"}, "no town is named \"+7\""},
        RefusalCase{"town_zero", {"--town", "0"}, "--town takes a town number from 1 to 4999"},
        RefusalCase{"town_past_the_table", {"--town", "5000"}, "--town takes a town number from 1 to 4999"},
        RefusalCase{"town_overflowing", {"--town", "99999999999999999999"}, "--town takes a town number"},
        RefusalCase{"street_negative", {"--town", "7", "--street", "-1"}, "town 7 has no street named \"-1\""},
        RefusalCase{"value_outside_the_code_page", {"--surname", "\xC4\x80"}, "--surname"},
        RefusalCase{"read_only_pass_with_criterion", {"--read-only-pass", "--surname", "Berg"}, "usage:"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// This plain test shares its suite name with the fixture above without a clash, because the cases
// of the fixture run under the name CommandLine/FindRefusal.
TEST(FindRefusal, WithoutCriterionSaysSoAndExitsWithStatus2) {
    const Directory directory("|");
    // The type is written out for the first element because the loop deduces the type of the list
    // from it. --count is no criterion, and a surname of no characters counts as none given.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"--count"}, {"--surname", ""}}) {
        const Outcome outcome = directory.find(arguments);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.out, "");
        // The window's own message, as every usage error is given.
        EXPECT_EQ(outcome.err, "quorvale-find: You must enter at least 1 search argument\n" +
                                   std::string(usageLine()) + "Try 'quorvale-find --help' for more.\n");
    }
}

TEST(FindRefusal, AnUnknownCodePageIsAnError) {
    const Directory directory("|", "<codepage>no-such-page</codepage>");
    // A code page that is not known ends the run, unlike settings that are not well-formed, which
    // cost a message only.
    const Outcome outcome = directory.find({"--surname", "Berg"});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.err.find("no-such-page"), std::string::npos) << outcome.err;
}

TEST(FindHelp, PrintsTheUsageOnStandardOutput) {
    const Outcome outcome = runFind({"--help"});
    EXPECT_EQ(outcome.exitCode, 0);
    // rfind with position 0 can match only at the very start, so this tests what the output begins
    // with.
    EXPECT_EQ(outcome.out.rfind("usage: quorvale-find", 0), 0u) << outcome.out;
    EXPECT_EQ(outcome.err, "");
}

TEST(FindFailure, AMissingSubscriberFileIsAnErrorNamingTheFile) {
    Directory directory("|");
    // Removed after the settings have been written, so they still name the path and the message
    // can be checked against it.
    std::filesystem::remove(directory.subscriberPath);
    for (const char* mode : {"--count", "--read-only-pass"}) {
        // --read-only-pass must stand alone, as a criterion beside it is a usage error; --count
        // needs one. Each therefore gets its own argument list.
        const std::vector<std::string> arguments = std::string_view(mode) == "--count"
                                                       ? std::vector<std::string>{"--surname", "Berg", mode}
                                                       : std::vector<std::string>{mode};
        const Outcome outcome = directory.find(arguments);
        EXPECT_EQ(outcome.exitCode, 2) << mode;
        EXPECT_EQ(outcome.out, "") << mode;
        EXPECT_NE(outcome.err.find(directory.subscriberPath), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find(std::strerror(ENOENT)), std::string::npos) << outcome.err;
    }
}

TEST(FindFailure, ATownOrStreetFileThatCannotBeReadIsReportedAndTheRowsStillWritten) {
    // Finding a subscriber by surname needs the subscriber file alone. The other two supply only
    // names for the row, so the row is written without them and status 2 reports that something
    // was missing.
    for (const char* missing : {"towns.dat", "streets.dat"}) {
        const Directory directory("|");
        const std::string path = directory.dir.file(missing);
        std::filesystem::remove(path);
        const Outcome outcome = directory.find({"--surname", "berg"});
        EXPECT_EQ(outcome.exitCode, 2) << missing;
        EXPECT_EQ(outcome.err, "quorvale-find: cannot open " + path + ": " + std::strerror(ENOENT) + "\n");
        // Only the phone number is compared, since it comes from the subscriber file and does not
        // depend on the file that was removed.
        EXPECT_EQ(phoneNumbers(outcome.out), std::vector<std::string>{"012-3456"}) << missing;
        // The count needs neither file.
        const Outcome count = directory.find({"--surname", "berg", "--count"});
        EXPECT_EQ(count.exitCode, 0) << missing;
        EXPECT_EQ(count.out, "1\n") << missing;
    }
}

TEST(FindFailure, LinesAndRecordsTooLongForTheWindowAreReported) {
    // As long as the reader's whole window, so a record with "012-9;" in front of it and a line
    // feed behind cannot fit.
    const std::string tooLong(LineBlockReader::defaultWindowSize, 'x');
    // The good record after the long one shows that reading takes up again at the next record:
    // both 012-3456 and 012-3457 must be found.
    const Directory directory(
        "|", "", std::string(subscriberFile) + "012-9;" + tooLong + "\n" + "012-3457;12;1;x;07;h;1234AB;Berg;;;\n");
    const Outcome outcome = directory.find({"--surname", "berg"});
    // A skipped record is reported but does not make the search a failure.
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err, "quorvale-find: " + directory.subscriberPath + ": 1 record longer than " +
                               std::to_string(LineBlockReader::defaultWindowSize) + " bytes skipped\n");
    EXPECT_EQ(phoneNumbers(outcome.out), (std::vector<std::string>{"012-3456", "012-3457"}));
}

TEST(FindFailure, AMissingConfigFileIsAnError) {
    testing::TempDir dir;
    // A settings file named on the command line must exist. This differs from giving no --config
    // at all, where the program goes on with defaults.
    const Outcome outcome = runFind({"--config", dir.file("absent.xml"), "--surname", "Berg"});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.err.find("absent.xml"), std::string::npos) << outcome.err;
}

// The separator makes two conversions: from the encoding config.xml declares to a character, and
// from there to the code page of the data. Rows are therefore the same for 0xA4 in ISO-8859-15 and
// 0x80 in windows-1250, with 0x80 between the cells in both.
TEST(FindSettings, DecodesAnEightBitConfigAndRefusesOneItCannotDecode) {
    struct Case {
        const char* encoding;
        std::string separator;  // as config.xml holds it
        int exitCode;
        std::string out;  // the row of 013-3456 and 0123-1 with --town 7
    };
    // 0x80 stands between the cells. The second row has two in a row before the postal code
    // because its house number is empty.
    const std::string rows =
        "013-3456\x80John Q smith\x80\xC9"
        "cole-ville\x80Rue \xE9t\xE9\x80"
        "3\x80"
        "9999ZZ\r\n"
        "0123-1\x80"
        "Caf\xE9\x80\xC9"
        "cole-ville\x80"
        "Back Lane\x80\x80"
        "5555XX\r\n";
    const std::vector<Case> cases = {
        // The euro sign: 0xA4 in ISO-8859-15, 0x80 in windows-1250 and in
        // the data's windows-1252.
        {"ISO-8859-15", "\xA4", exitFound, rows},
        {"windows-1250", "\x80", exitFound, rows},
        {"Shift_JIS", "\x82\xA0", exitTrouble, ""},
    };
    for (const Case& c : cases) {
        // Supplies the data files only; its own settings are passed over for the settings.xml
        // written below.
        const Directory directory;
        std::string xml = settingsXml(c.separator, "");
        // 5 is the length of "UTF-8". Only the declared name changes; the separator's bytes are
        // already in the encoding that is to be declared, so text and declaration agree again.
        xml.replace(xml.find("UTF-8"), 5, c.encoding);
        // 13 is the length of "<data></data>", the empty element left by settingsXml for an empty
        // second argument. If that wording changes, find returns npos and replace throws, so the
        // test stops instead of running on the wrong settings.
        xml.replace(
            xml.find("<data></data>"), 13,
            "<data>" + locationXml(directory.townPath, directory.streetPath, directory.subscriberPath) + "</data>");
        const std::string path = directory.dir.write("settings.xml", xml);
        const Outcome outcome = runFind({"--config", path, "--town", "7", "--format", "saved"});
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.encoding << ": " << outcome.err;
        EXPECT_EQ(outcome.out, c.out) << c.encoding;
        // The whole text is compared, so a settings file that was decoded must leave standard
        // error empty, and a refused one must give this message and nothing more.
        const std::string err = c.exitCode == exitFound
                                    ? ""
                                    : "quorvale-find: The settings in " + path +
                                          " are not used: the encoding it declares, \"" + c.encoding +
                                          "\", is not a single-byte code page known here. Save the file "
                                          "as UTF-8 or declare such a code page (ISO-8859-2, "
                                          "windows-1250, ...).\n";
        EXPECT_EQ(outcome.err, err) << c.encoding;
    }
}

TEST(FindFailure, AFullOutputIsAnError) {
    const Directory directory("|");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--postal", "1234AB"}, {"--postal", "1234AB", "--count"}}) {
        // Writing to /dev/full fails with ENOSPC however little is written, so both a few rows and
        // a single count must end in status 2 and name that reason.
        const Outcome outcome = directory.find(arguments, OutputTarget{"/dev/full", false});
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_NE(outcome.err.find(std::strerror(ENOSPC)), std::string::npos) << outcome.err;
    }
}

TEST(FindFailure, AReaderThatClosesThePipeEarlyEndsTheRunQuietly) {
    // Far more output than a pipe holds, so that writing goes on after the close.
    std::string subscribers;
    // A row is at least 50 bytes long, so the output comes to a million bytes or more, while a
    // pipe on Linux holds 65536 by default.
    for (int i = 0; i < 20000; ++i) {
        subscribers += "012-" + std::to_string(i) + ";12;0;;1;;1234AB;Berg;Anna;;\n";
    }
    subscribers += "000-0;0;0;;;;;;;\n";
    const Directory directory("|", "", subscribers);
    // The second member asks for the reading end to be closed early. The reader has what it
    // wanted, so the broken pipe counts as a normal end, with status 0 and no message.
    const Outcome outcome = directory.find({"--surname", "Berg"}, OutputTarget{std::nullopt, true});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err, "");
    // Only the start is compared, because how much arrives before the close is not fixed.
    EXPECT_EQ(outcome.out.rfind("012-0|Anna  Berg|Springfield|Main Street|1|1234AB\n", 0), 0u);
}

TEST(FindReadOnlyPass, PrintsTheNumberOfBytesReadAcrossSeveralWindows) {
    std::string subscribers;
    // Whole copies of the small file are added until the text is at least 600000 bytes long.
    while (subscribers.size() < 600000) {
        subscribers += subscriberFile;
    }
    // The bytes of a last line without LF must be counted too.
    subscribers += "no line feed at the end";
    const Directory directory("|", "", subscribers);
    const Outcome outcome = directory.find({"--read-only-pass"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // The expected number is exactly the size of the file, so a byte counted twice or left out
    // where two windows meet would show.
    EXPECT_EQ(outcome.out, std::to_string(subscribers.size()) + "\n");
}

// A directory whose cells are awkward for every format: separators, quotes
// and backslashes, line breaks of two-line records (CR LF, LF, a CR alone),
// 8-bit bytes, empty cells and a street name of 300 bytes. The first seven
// town lines are never offered in the town picker; the others are, and two of
// them share a name. The saved separator, ¤ (0xA4), is in no cell.
constexpr std::string_view namedTownFile =
    "91;One\n92;Two\n93;Three\n94;Four\n95;Five\n96;Six\n97;Seven\n"
    "12;Springfield\n"
    "30;Zeist\n"
    "31;apeldoorn\n"
    "32;Amsterdam\n"
    "33;\xC9mmen\n"
    "34;emmen\n"
    "35;Ede\n"
    "36;ede\n"
    "37;\xC7"
    "elik\n"
    "38;Assen\n"
    "40;Comma, \"Quote\"\tTab;Semi|Pipe\\Back\n"
    "41;springfield\n";
// Must stay defined before namedStreetFile, which is put together from it: within one file such
// objects are initialised in the order they are written.
const std::string longStreet(300, 'L');
// Town 12 gets the indexes 0 Main Street, 1 High Street, 2 main street, 3 Kerkstraat, 4 the long
// name and 5 Café Straße; the tests below refer to streets by these numbers. Streets 0 and 2
// differ only in case, which makes that name ambiguous. Adding a line for town 12 anywhere but at
// the end shifts them.
const std::string namedStreetFile =
    "1;12;Main Street\n"
    "2;12;High Street\n"
    "3;12;main street\n"
    "4;12;Kerkstraat\n"
    "5;12;" +
    longStreet +
    "\n"
    "6;12;Caf\xE9 Stra\xDF"
    "e\n"
    "7;30;Dorpsstraat\n";
// Eight records are in area 012, and the tests select them by it; 099-1 is there to be left out.
// The breaks inside 012-4, 012-7 and 012-8 belong to their first names, so a reader that took
// every line for a record would get more rows.
constexpr std::string_view awkwardSubscriberFile =
    "012-1;12;3;;7;;1234AB;Berg;Anna;;\r\n"
    "012-2;40;0;;1;;;Comma;;\n"
    "012-3;12;4;;9a;;1111ZZ;Long;;\n"
    "012-4;12;0;;;;2222YY;Two;Line\r\nsecond part;;\n"
    "012-5;33;0;;;;;\xC7"
    "elik;\xE9\xE9n;;\n"
    "012-6;12;1;;;;3333XX;Quote\"Tab\tBack\\;;\n"
    "012-7;12;5;;5;;4444AA;Lf;First\nsecond;;\n"
    "012-8;30;0;;;;;Cr\rInside;;\n"
    "099-1;30;0;;;;;Other;;\n";

// Two bytes in UTF-8 but a single one in windows-1252, which lets savedRows split the saved output
// at one character.
constexpr std::string_view savedSeparator = "\xC2\xA4";  // ¤ in UTF-8, 0xA4 in windows-1252

// Written at the first call and shared by the tests from here on, so none of them may change its
// files. A test that has to do so builds a Directory of its own.
const Directory& namedDirectory() {
    static const Directory directory({namedTownFile, namedStreetFile, awkwardSubscriberFile}, savedSeparator);
    return directory;
}

using testing::Table;

// The rows of saved-search output with the ¤ separator (0xA4).
Table savedRows(std::string_view out) {
    std::optional<Table> rows = testing::readSavedRows(out, '\xA4');
    if (!rows) {
        // Marks the test as failed but lets the function return, here with an empty table; an
        // ASSERT cannot be used in a function that returns a value.
        ADD_FAILURE() << "a row without its line end: " << out;
    }
    return rows.value_or(Table{});
}

// The saved rows decoded from windows-1252: what every structured format must hold.
Table decodedRows(const Table& saved) { return testing::decodedRows(saved, *CodePage::named("windows-1252")); }

// The search runs once and its rows are kept as the reference for the other formats. They are
// checked cell by cell in the next test, so if that one fails, look there before trusting a
// difference in another format.
const Table& savedAwkwardRows() {
    static const Table rows = [] {
        const Outcome outcome = namedDirectory().find({"--area", "012", "--format", "saved"});
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        return savedRows(outcome.out);
    }();
    return rows;
}

TEST(FindFormats, TheSavedRowsHoldTheAwkwardCellsAsTheWindowSavesThem) {
    const Table& rows = savedAwkwardRows();
    // ASSERT and not EXPECT, since the lines below index into the rows and would read past the end
    // of a shorter table.
    ASSERT_EQ(rows.size(), 8u);
    for (const std::vector<std::string>& row : rows) {
        ASSERT_EQ(row.size(), 6u);
    }
    EXPECT_EQ(rows[0], (std::vector<std::string>{"012-1", "Anna  Berg", "Springfield", "Kerkstraat", "7", "1234AB"}));
    EXPECT_EQ(rows[1][2], "Comma, \"Quote\"\tTab;Semi|Pipe\\Back");
    // Town 40 has no streets in the street file, so the street index 0 of this record leads to an
    // empty cell and not to an error.
    EXPECT_EQ(rows[1][3], "");
    EXPECT_EQ(rows[1][5], "");
    // A street name is cut to 255 bytes in the rows, although 300 are in the file.
    EXPECT_EQ(rows[2][3], longStreet.substr(0, 255));
    // The line break in the first name stays as it is in the saved format. Two blanks follow
    // because the second name is empty.
    EXPECT_EQ(rows[3][1], "Line\r\nsecond part  Two");
    EXPECT_EQ(rows[4][1],
              "\xE9\xE9n  \xC7"
              "elik");
    EXPECT_EQ(rows[5][1], "Quote\"Tab\tBack\\");
    EXPECT_EQ(rows[6][1], "First\nsecond  Lf");
    EXPECT_EQ(rows[6][3],
              "Caf\xE9 Stra\xDF"
              "e");
    EXPECT_EQ(rows[7][1], "Cr\rInside");
}

// The header row of tsv and csv. The script in readJsonLines has the same names as its keys, so a
// change here must be made there too.
const std::vector<std::string> columnNames{"phone", "name", "town", "street", "house_number", "postal_code"};

// Reads JSON lines back with python3's json module: every line one object
// with exactly the six keys in order and string values; the cells come back
// as hexadecimal UTF-8, one row a line, cells separated by commas.
std::optional<Table> readJsonLines(const std::string& text) {
    testing::TempDir dir;
    const std::string path = dir.write("rows.jsonl", text);
    // The cells are printed as hexadecimal so that commas and line breaks inside them cannot be
    // confused with the ones that separate the output. A failed assertion gives Python a status
    // other than 0, which the caller turns into a test failure. The text must end in a line feed,
    // so empty output is refused here and cannot be checked with this function.
    const char* script =
        "import json, sys\n"
        "keys = ['phone', 'name', 'town', 'street', 'house_number', 'postal_code']\n"
        "data = open(sys.argv[1], 'rb').read().decode('utf-8', 'strict')\n"
        "assert data.endswith('\\n')\n"
        "for line in data[:-1].split('\\n'):\n"
        "    row = json.loads(line)\n"
        "    assert isinstance(row, dict) and list(row.keys()) == keys, line\n"
        "    assert all(isinstance(v, str) for v in row.values()), line\n"
        "    print(','.join(row[k].encode('utf-8').hex() for k in keys))\n";
    const Outcome outcome = runProgram("/usr/bin/env", {"python3", "-c", script, path});
    if (outcome.exitCode != 0) {
        ADD_FAILURE() << outcome.err;
        return std::nullopt;
    }
    Table rows;
    std::size_t start = 0;
    while (start < outcome.out.size()) {
        // print ends each row with a line feed, so one is always found from the start of a row.
        const std::size_t end = outcome.out.find('\n', start);
        const std::string line = outcome.out.substr(start, end - start);
        // Starting with one empty cell and adding another at each comma keeps empty cells:
        // "41,,42" gives "A", "" and "B".
        std::vector<std::string> cells(1);
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == ',') {
                cells.emplace_back();
            } else {
                cells.back() += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
                // Two digits make one byte, so the second is skipped here and the loop's own step
                // goes to what follows.
                ++i;
            }
        }
        rows.push_back(cells);
        start = end + 1;
    }
    return rows;
}

// A structured format and how to turn its output back into rows.
struct FormatCase {
    // Serves as the value of --format as well as the test's name.
    const char* name;
    // A plain function pointer, which lambdas without captures convert to; a reader gives nullopt
    // for text it cannot accept.
    std::optional<Table> (*read)(const std::string& text);
    // Whether the first row read back is the column names and has to be taken off before
    // comparing.
    bool header;
};

class FindStructuredFormat : public ::testing::TestWithParam<FormatCase> {};

// The expected rows come from the saved format of the same search, decoded from windows-1252. Only
// the encoding and the quoting may differ between the formats, not the contents of a cell.
TEST_P(FindStructuredFormat, ReadsBackAsTheSavedRowsInUtf8) {
    const FormatCase& c = GetParam();
    const Outcome outcome = namedDirectory().find({"--area", "012", "--format", c.name});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_TRUE(isValidUtf8(outcome.out));
    std::optional<Table> rows = c.read(outcome.out);
    ASSERT_TRUE(rows.has_value()) << outcome.out;
    // Checked and removed, so that what remains lines up with the saved rows, which have no
    // header.
    if (c.header) {
        ASSERT_FALSE(rows->empty());
        EXPECT_EQ(rows->front(), columnNames);
        rows->erase(rows->begin());
    }
    EXPECT_EQ(*rows, decodedRows(savedAwkwardRows()));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FindStructuredFormat,
    ::testing::Values(FormatCase{"tsv", [](const std::string& text) { return testing::readTsv(text); }, true},
                      FormatCase{"csv", [](const std::string& text) { return testing::readCsv(text); }, true},
                      FormatCase{"jsonl", readJsonLines, false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// JSON lines carry their keys in each object, so without rows nothing at all is written, while tsv
// and csv still give a header that a reader can use. The csv line ends with CR LF, the tsv line
// with LF.
TEST(FindStructuredFormat, NoRowsGiveTheHeaderAloneAndStatus1) {
    for (const auto& [format, expected] : std::vector<std::pair<std::string, std::string>>{
             {"tsv", "phone\tname\ttown\tstreet\thouse_number\tpostal_code\n"},
             {"csv", "phone,name,town,street,house_number,postal_code\r\n"},
             {"jsonl", ""}}) {
        const Outcome outcome = namedDirectory().find({"--surname", "Nobody", "--format", format});
        EXPECT_EQ(outcome.exitCode, 1) << format;
        EXPECT_EQ(outcome.out, expected) << format;
    }
}

// The saved lines as the text format writes them: UTF-8, LF, every line
// break in a cell a blank, a backslash doubled (the fixture holds no other
// control character).
std::string textLines(const Table& saved) {
    std::string text;
    for (const std::vector<std::string>& row : decodedRows(saved)) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) {
                text += savedSeparator;
            }
            const std::string& cell = row[i];
            for (std::size_t j = 0; j < cell.size(); ++j) {
                // The pair has to be tested before the single characters: it gives one blank, so
                // "Line\r\nsecond part  Two" becomes "Line second part  Two". Taken one at a time,
                // CR and LF would give two.
                if (cell.compare(j, 2, "\r\n") == 0) {
                    text += ' ';
                    ++j;
                } else if (cell[j] == '\\') {
                    text += "\\\\";
                } else {
                    // A CR or LF on its own also becomes one blank. Everything else is copied as
                    // it is, the tab and the bytes of a longer UTF-8 character included.
                    text += cell[j] == '\r' || cell[j] == '\n' ? ' ' : cell[j];
                }
            }
        }
        text += '\n';
    }
    return text;
}

TEST(FindTerminal, ATerminalAndAPipeGetTheSameTextByDefault) {
    const Directory& directory = namedDirectory();
    // The third member runs the program on a terminal. Its output must equal that of a pipe, so
    // what is seen on the screen is also what a following program reads.
    const Outcome terminal = directory.find({"--area", "012"}, OutputTarget{std::nullopt, false, true});
    EXPECT_EQ(terminal.exitCode, 0) << terminal.err;
    EXPECT_EQ(terminal.out, textLines(savedAwkwardRows()));
    EXPECT_EQ(terminal.out.find('\r'), std::string::npos);

    const Outcome pipe = directory.find({"--area", "012"});
    EXPECT_EQ(pipe.exitCode, 0) << pipe.err;
    EXPECT_EQ(pipe.out, terminal.out);
    EXPECT_EQ(directory.find({"--area", "012", "--format", "text"}).out, terminal.out);

    // The saved format is kept even on a terminal when it is asked for. The rows are compared
    // after reading them back, with the data's own bytes and line breaks in them.
    const Outcome forced =
        directory.find({"--area", "012", "--format", "saved"}, OutputTarget{std::nullopt, false, true});
    EXPECT_EQ(savedRows(forced.out), savedAwkwardRows());
}

TEST(FindTerminal, ListingsAreTextUnlessTheSavedBytesAreAsked) {
    const Directory& directory = namedDirectory();
    // The default listing is UTF-8, where é and ß take two bytes; --format saved gives the single
    // bytes of the data file instead.
    const Outcome terminal = directory.find({"--list-streets", "12"}, OutputTarget{std::nullopt, false, true});
    EXPECT_NE(terminal.out.find("5\tCaf\xC3\xA9 Stra\xC3\x9F"
                                "e\n"),
              std::string::npos)
        << terminal.out;
    const Outcome pipe = directory.find({"--list-streets", "12"});
    EXPECT_EQ(pipe.out, terminal.out);
    const Outcome saved = directory.find({"--list-streets", "12", "--format", "saved"});
    EXPECT_NE(saved.out.find("5\tCaf\xE9 Stra\xDF"
                             "e\n"),
              std::string::npos)
        << saved.out;
    const Outcome tsv = directory.find({"--list-streets", "12", "--format", "tsv"});
    // The tsv listing is the text listing with a header in front. This holds because no street
    // name of town 12 contains a tab or a backslash, which tsv would escape.
    EXPECT_EQ(tsv.out, "index\tname\n" + terminal.out);
}

TEST(FindNames, ListTownsPrintsThePickersOffersInThePickersOrder) {
    const Outcome outcome = namedDirectory().find({"--list-towns", "--format", "tsv"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // Case ignored, equal names in file order, letters beyond ASCII after z.
    EXPECT_EQ(outcome.out,
              "number\tname\n"
              "32\tAmsterdam\n31\tapeldoorn\n38\tAssen\n40\tComma, \"Quote\"\\tTab;Semi|Pipe\\\\Back\n35\tEde\n"
              "36\tede\n34\temmen\n12\tSpringfield\n41\tspringfield\n30\tZeist\n37\t\xC3\x87"
              "elik\n"
              "33\t\xC3\x89mmen\n");
}

// A town can be given by name here, with case ignored, and the printed index is the number
// --street takes. Town 33 exists but has no streets, which is status 1 and no error.
TEST(FindNames, ListStreetsPrintsATownsStreetsWithTheirIndexes) {
    const Outcome byName = namedDirectory().find({"--list-streets", "zeist", "--format", "csv"});
    EXPECT_EQ(byName.exitCode, 0) << byName.err;
    EXPECT_EQ(byName.out, "index,name\r\n0,Dorpsstraat\r\n");
    const Outcome none = namedDirectory().find({"--list-streets", "33"});
    EXPECT_EQ(none.exitCode, 1) << none.err;
    EXPECT_EQ(none.out, "");
}

// The same search written twice, with names and with numbers.
struct NameCase {
    const char* name;
    std::vector<std::string> byName;
    std::vector<std::string> byNumber;
};

class FindByName : public ::testing::TestWithParam<NameCase> {};

TEST_P(FindByName, FindsWhatTheNumbersFind) {
    const NameCase& c = GetParam();
    const Outcome byName = namedDirectory().find(c.byName);
    const Outcome byNumber = namedDirectory().find(c.byNumber);
    EXPECT_EQ(byName.exitCode, 0) << byName.err;
    EXPECT_EQ(byName.err, "");
    // Without this, two runs that both found nothing would pass as equal.
    EXPECT_NE(byName.out, "");
    EXPECT_EQ(byName.out, byNumber.out);
}

// "éMMEN" must lead to town 33 and not to 34, emmen, since the accent counts and only case is
// ignored. The long street is found by all 300 letters, although the rows show 255 of them.
INSTANTIATE_TEST_SUITE_P(
    Names, FindByName,
    ::testing::Values(
        NameCase{"town", {"--town", "Zeist"}, {"--town", "30"}},
        NameCase{"town_ignoring_case", {"--town", "zEIST"}, {"--town", "30"}},
        NameCase{"town_beyond_ascii_ignoring_case", {"--town", "\xC3\xA9MMEN"}, {"--town", "33"}},
        NameCase{"town_with_separators", {"--town", "comma, \"quote\"\ttab;semi|pipe\\back"}, {"--town", "40"}},
        NameCase{"street_by_name", {"--town", "12", "--street", "kerkstraat"}, {"--town", "12", "--street", "3"}},
        NameCase{"street_beyond_ascii",
                 {"--town", "12", "--street",
                  "CAF\xC3\x89 STRA\xC3\x9F"
                  "E"},
                 {"--town", "12", "--street", "5"}},
        NameCase{"street_by_long_name",
                 {"--town", "12", "--street", std::string(300, 'l')},
                 {"--town", "12", "--street", "4"}},
        NameCase{"count_with_a_name", {"--town", "Zeist", "--count"}, {"--town", "30", "--count"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A name must stand for exactly one town or street. "Zeis" is only the start of a name and matches
// none; "MAIN STREET" fits the streets 0 and 2 of town 12, and the message lists both so that the
// user can pick a number. A street is looked up within its town: Kerkstraat is in town 12, not in
// 30.
TEST(FindByName, RefusesANameThatIsNoneOrSeveral) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {{"--town", "Springfield"}, "the towns 12, 41 are all named \"Springfield\": give the number"},
             {{"--town", "Zeis"}, "no town is named \"Zeis\""},
             {{"--town", "12", "--street", "MAIN STREET"},
              "the streets 0, 2 of town 12 are all named \"MAIN STREET\": give the index"},
             {{"--town", "30", "--street", "Kerkstraat"}, "town 30 has no street named \"Kerkstraat\""},
             {{"--list-streets", "springfield"}, "the towns 12, 41 are all named \"springfield\""}}) {
        const Outcome outcome = namedDirectory().find(c.arguments);
        EXPECT_EQ(outcome.exitCode, 2) << c.message;
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find("quorvale-find: " + c.message), std::string::npos) << outcome.err;
    }
}

// The towns of the town file's first lines, which the picker leaves out, are
// named as any other.
TEST(FindByName, TakesTheTownsThePickerLeavesOut) {
    const Outcome byName = namedDirectory().find({"--town", "sEVEN", "--count"});
    const Outcome byNumber = namedDirectory().find({"--town", "97", "--count"});
    EXPECT_EQ(byName.err, "");
    EXPECT_EQ(byName.exitCode, byNumber.exitCode);
    EXPECT_EQ(byName.out, byNumber.out);
    // No subscriber lives in town 97, so the answer is 0. The fixed text also rules out that both
    // runs were refused in the same way.
    EXPECT_EQ(byName.out, "0\n");
    const Outcome listing = namedDirectory().find({"--list-streets", "Seven"});
    EXPECT_EQ(listing.err, "") << "a town without streets is listed as empty";
}

struct StatusCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
};

class FindExitStatus : public ::testing::TestWithParam<StatusCase> {};

// grep's convention: 0 found, 1 none, 2 every error.
TEST_P(FindExitStatus, IsGrepsConvention) {
    const StatusCase& c = GetParam();
    const Outcome outcome = namedDirectory().find(c.arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    // Here standard error has text exactly when the status is 2. That is true of these cases but
    // not in general: the hint about patterns comes with status 1, and a skipped record is
    // reported with status 0.
    EXPECT_EQ(outcome.err.empty(), c.exitCode != 2) << outcome.err;
}

// Town 13 is in the permitted range but in neither file, so searching it finds nothing and gives
// 1; a name that no town has is an error and gives 2. An option given twice is refused even when
// both values agree.
INSTANTIATE_TEST_SUITE_P(Statuses, FindExitStatus,
                         ::testing::Values(StatusCase{"rows_found", {"--town", "12"}, 0},
                                           StatusCase{"no_row_found", {"--town", "12", "--surname", "Nobody"}, 1},
                                           StatusCase{"count_of_some", {"--town", "12", "--count"}, 0},
                                           StatusCase{"count_of_none", {"--town", "13", "--count"}, 1},
                                           StatusCase{
                                               "structured_without_rows", {"--town", "13", "--format", "csv"}, 1},
                                           StatusCase{"towns_listed", {"--list-towns"}, 0},
                                           StatusCase{"a_town_without_streets", {"--list-streets", "Assen"}, 1},
                                           StatusCase{"help", {"--help"}, 0}, StatusCase{"version", {"-V"}, 0},
                                           StatusCase{"read_only_pass", {"--read-only-pass"}, 0},
                                           StatusCase{"unknown_option", {"--colour"}, 2},
                                           StatusCase{"repeated_option", {"--town", "12", "--town", "12"}, 2},
                                           StatusCase{"no_criterion", {"--format", "tsv"}, 2},
                                           StatusCase{"unknown_town_name", {"--town", "Atlantis"}, 2}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(FindHelp, HelpAndVersionInBothForms) {
    const Outcome help = runFind({"--help"});
    EXPECT_EQ(runFind({"-h"}).out, help.out);
    // Only single parts are looked for, so the help text can be reworded around them.
    for (const char* part :
         {"--format FORMAT", "text: the default", "saved", "tsv", "csv", "jsonl", "xlsx", "-o, --output FILE",
          "--list-towns", "--list-streets", "-V, --version", "Exit status: 0", "1 when none", "2 for every error"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
    const Outcome version = runFind({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // QUORVALE_VERSION has to be the same for the tests and for the program, or this fails without
    // any fault in the program.
    EXPECT_EQ(version.out, std::string("quorvale-find ") + QUORVALE_VERSION + "\n");
    EXPECT_EQ(runFind({"-V"}).out, version.out);
}

TEST(FindHelp, TheLongFormsOfTheConventionsGiveTheSameRows) {
    const Outcome plain = namedDirectory().find({"--town", "12", "--surname", "Berg"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    // The forms are a value joined with "=", a shortened name that fits only one option ("--to"
    // for --town), and "--" to end the options. The first type is written out so that the loop can
    // deduce its list.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--town=12", "--surname=Berg"},
                                                      {"--to", "12", "--surname=Berg"},
                                                      {"--town", "12", "--surname", "Berg", "--"}}) {
        const Outcome outcome = namedDirectory().find(arguments);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.out, plain.out) << arguments.front();
    }
}

TEST(FindSettings, WithoutAnySettingsFileItSaysSoOnceAndUsesTheDefaults) {
    // Without an argument no settings are written, but the data files lie beside the program under
    // their default names, which is how the search still finds its row.
    const testing::DataDirectory directory(dataFiles, AsProgramDirectory{});
    const testing::TempDir& dir = directory.dir;
    const std::string program = dir.file("quorvale-find");
    std::filesystem::copy_file(QUORVALE_FIND_EXE, program);
    // Names a folder that does not exist, so the settings of whoever runs the tests cannot be
    // picked up.
    const ScopedVariable xdg("XDG_CONFIG_HOME", dir.file("xdg"));
    const Outcome outcome = runProgram(program, {"--surname", "berg"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // The default separator is none.
    EXPECT_EQ(outcome.out, "012-3456Anna  BergSpringfieldHigh Street-71234AB\n");
    // Both places are named in the order they are tried: the user's folder first, then the one
    // beside the program.
    EXPECT_EQ(outcome.err, "quorvale-find: no settings file: " + dir.file("xdg") + "/quorvale/config.xml and " +
                               dir.file("config.xml") +
                               " do not exist and no --config was given; going on with the defaults\n");
}

TEST(FindSettings, ASettingsFileThatCannotBeReadIsNamedWithTheReason) {
    testing::TempDir dir;
    const std::string program = dir.file("quorvale-find");
    std::filesystem::copy_file(QUORVALE_FIND_EXE, program);
    // A folder by that name exists but cannot be read as a file. Unlike a file without read
    // permission, this also fails when the tests run as root.
    std::filesystem::create_directory(dir.file("config.xml"));
    const ScopedVariable xdg("XDG_CONFIG_HOME", dir.file("xdg"));
    const std::string reason = std::strerror(EISDIR);
    // Nothing is in the user's folder yet, so the search for settings passes over it and comes to
    // the one beside the program.
    const Outcome beside = runProgram(program, {"--surname", "berg"});
    EXPECT_EQ(beside.exitCode, 2);
    EXPECT_EQ(beside.err,
              "quorvale-find: cannot read the settings file " + dir.file("config.xml") + ": " + reason + "\n");
    const Outcome named = runFind({"--config", dir.path().string(), "--surname", "berg"});
    EXPECT_EQ(named.exitCode, 2);
    EXPECT_EQ(named.err,
              "quorvale-find: cannot read the settings file " + dir.path().string() + ": " + reason + "\n");
    // Added last because the user's settings come first: from here on both exist, and the message
    // must name this one.
    std::filesystem::create_directories(dir.file("xdg") + "/quorvale/config.xml");
    const Outcome user = runProgram(program, {"--surname", "berg"});
    EXPECT_EQ(user.exitCode, 2);
    EXPECT_EQ(user.err, "quorvale-find: cannot read the settings file " + dir.file("xdg") +
                            "/quorvale/config.xml: " + reason + "\n");
}

// Which settings the program reads, told by the separator of its rows:
// "=U=" in the user's file, "=C=" in the one named by --config.
struct FindSettingsCase {
    const char* name;
    // When false the variable is removed altogether, which makes the program turn to .config in
    // the home folder.
    bool xdgConfigHomeSet;
    const char* userFolder;  // under the case's folder: where config.xml is written, or "" for none
    bool withConfigOption;
    const char* separator;  // expected between the cells, or "" when neither file may be used
};

class FindSettingsChoice : public ::testing::TestWithParam<FindSettingsCase> {};

TEST_P(FindSettingsChoice, UsesTheFirstSettingsFileThatApplies) {
    const FindSettingsCase& testCase = GetParam();
    // Supplies the data files; its own settings are not used, as find is not called on it.
    const Directory directory;
    const testing::TempDir& dir = directory.dir;
    // Both settings files name the same data by absolute paths, so the separator is the only thing
    // that tells which of them was read.
    const std::string data = locationXml(directory.townPath, directory.streetPath, directory.subscriberPath);
    if (*testCase.userFolder != '\0') {
        std::filesystem::create_directories(dir.path() / testCase.userFolder);
        dir.write(std::string(testCase.userFolder) + "/config.xml", settingsXml("=U=", data));
    }
    // Written in every case, also where --config is not given, so a file that merely lies there
    // must not be used.
    const std::string named = dir.write("named.xml", settingsXml("=C=", data));
    const ScopedVariable xdg("XDG_CONFIG_HOME",
                             testCase.xdgConfigHomeSet ? std::optional<std::string>(dir.file("xdg")) : std::nullopt);
    // Set in every case, so that the home folder of whoever runs the tests plays no part.
    const ScopedVariable home("HOME", dir.file("home"));

    std::vector<std::string> arguments{"--town", "12", "--street", "1"};
    if (testCase.withConfigOption) {
        arguments.insert(arguments.begin(), {"--config", named});
    }
    const Outcome outcome = runFind(arguments);
    // With neither file to be used, what the program falls back on is not fixed here; only the two
    // separators must not appear.
    if (*testCase.separator == '\0') {
        EXPECT_EQ(outcome.out.find("=U="), std::string::npos) << outcome.out;
        EXPECT_EQ(outcome.out.find("=C="), std::string::npos) << outcome.out;
    } else {
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        const std::string sep = testCase.separator;
        EXPECT_EQ(outcome.out, "012-3456" + sep + "Anna  Berg" + sep + "Springfield" + sep + "High Street" + sep +
                                   "-7" + sep + "1234AB\n");
    }
}

// In the third case the home folder does hold settings, but XDG_CONFIG_HOME is set and its folder
// has none: the home folder must still be passed over.
INSTANTIATE_TEST_SUITE_P(
    Environments, FindSettingsChoice,
    ::testing::Values(FindSettingsCase{"UnderXdgConfigHome", true, "xdg/quorvale", false, "=U="},
                      FindSettingsCase{"UnderTheHomeFolder", false, "home/.config/quorvale", false, "=U="},
                      FindSettingsCase{"HomeIsNotLookedAtWhenXdgConfigHomeIsSet", true, "home/.config/quorvale",
                                       false, ""},
                      FindSettingsCase{"TheConfigOptionComesFirst", true, "xdg/quorvale", true, "=C="},
                      FindSettingsCase{"TheConfigOptionWithoutAUserFile", false, "", true, "=C="}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(FindSettings, DataFilesTheUsersSettingsDoNotNameAreLookedForBesideThem) {
    testing::TempDir dir;
    const std::filesystem::path folder = dir.path() / "quorvale";
    std::filesystem::create_directories(folder);
    dir.write("quorvale/config.xml", settingsXml(";", ""));
    dir.write("quorvale/town.txt", townFile);
    dir.write("quorvale/street.txt", streetFile);
    dir.write("quorvale/subscriber.txt", subscriberFile);
    // The folder quorvale under this one is then the user's settings folder. Its config.xml names
    // no data files, so they are looked for by default names next to it, and smith finds 012-7777
    // and 013-3456.
    const ScopedVariable xdg("XDG_CONFIG_HOME", dir.path().string());
    const Outcome outcome = runFind({"--surname", "smith", "--count"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "2\n");
}

}  // namespace
}  // namespace quorvale

#endif  // QUORVALE_FIND_EXE

#ifdef QUORVALE_FIND_EXE
namespace quorvale {
namespace {

// Small ranges for the runs of quorvale-find started while it is set.
class SmallRanges {
public:
    // The environment is handed to a program when it starts, so the object must exist before the
    // run and last until it has been started.
    explicit SmallRanges(const char* bytes) { ::setenv("QUORVALE_FIND_RANGE_SIZE", bytes, 1); }
    ~SmallRanges() { ::unsetenv("QUORVALE_FIND_RANGE_SIZE"); }
};

// The records are numbered from 100000 so that the phone numbers keep one length. Street, house
// number and surname change with different periods (3, 40 and 7), so queries pick out different
// rows and a row lost or out of place shows in the output.
std::string manySubscribers(int count) {
    std::string subscribers;
    for (int i = 0; i < count; ++i) {
        subscribers += "012-" + std::to_string(100000 + i) + ";12;" + std::to_string(i % 3) + ";;" +
                       std::to_string(i % 40) + ";;1234AB;" + (i % 7 == 0 ? "Berg" : "Smith") + ";Anna;;\n";
        // Continues the record before it, so a range that begins here must not take this line for
        // a record.
        if (i % 500 == 0) {
            subscribers += "second line of a record;Berg\n";
        }
        // A record too long for the reader's window, about every 777 records, so skipped records
        // fall in different ranges and have to be added up into one message.
        if (i % 777 == 0) {
            subscribers += "012-9;" + std::string(LineBlockReader::defaultWindowSize, 'x') + "\n";
        }
    }
    // The last record ends without a line feed and must still be found.
    return subscribers + "013-1;7;0;;;;1234AB;Berg";
}

// Every thread count writes what one thread writes: rows, counts, messages
// and exit status, with the file split into many ranges.
TEST(FindThreads, EveryThreadCountWritesWhatOneThreadWrites) {
    const Directory directory("|", "", manySubscribers(12000));
    // A record is at least 39 bytes long, so 12000 of them are 468000 bytes or more, which makes
    // over nine ranges of this size.
    const SmallRanges ranges("50000");
    for (const std::vector<std::string>& query : {std::vector<std::string>{"--surname", "berg"},
                                                  {"--postal", "1234AB"},
                                                  {"--town", "12", "--street", "1"},
                                                  {"--surname", "berg", "--count"},
                                                  {"--area", "012", "--count"},
                                                  {"--surname", "berg", "--format", "tsv"},
                                                  {"--surname", "berg", "--format", "csv"},
                                                  {"--surname", "berg", "--format", "jsonl"},
                                                  {"--surname", "nobody"}}) {
        std::vector<std::string> one = query;
        one.insert(one.end(), {"--threads", "1"});
        const Outcome expected = directory.find(one);
        // Only the last query has "nobody" as its second argument; the others find something.
        EXPECT_EQ(expected.exitCode, query[1] == "nobody" ? 1 : 0) << expected.err;
        EXPECT_NE(expected.err.find("records longer than"), std::string::npos) << expected.err;
        for (const char* threads : {"2", "3", "8"}) {
            std::vector<std::string> arguments = query;
            arguments.insert(arguments.end(), {"--threads", threads});
            const Outcome outcome = directory.find(arguments);
            EXPECT_EQ(outcome.exitCode, expected.exitCode) << threads;
            // The message gives the number of skipped records for the whole file, so it must not
            // depend on how many threads shared the work.
            EXPECT_EQ(outcome.err, expected.err) << threads;
            // Compared inside EXPECT_TRUE so that a failure prints the query and not two outputs
            // of many thousand lines.
            EXPECT_TRUE(outcome.out == expected.out) << query[0] << " on " << threads << " threads";
        }
        // The default thread count too.
        const Outcome byDefault = directory.find(query);
        EXPECT_TRUE(byDefault.out == expected.out) << query[0];
    }
}

// With room for one byte of output held, every range waits for the writer to
// come to it, and the rows are still those of one thread, none lost.
TEST(FindThreads, OutputHeldToOneByteWritesWhatOneThreadWrites) {
    const Directory directory("|", "", manySubscribers(12000));
    const SmallRanges ranges("50000");
    for (const char* format : {"text", "jsonl", "saved"}) {
        // The pattern "*" fits any surname, so nearly the whole file is written and many ranges
        // have output waiting.
        const std::vector<std::string> query{"--surname-like", "*", "--format", format};
        std::vector<std::string> one = query;
        one.insert(one.end(), {"--threads", "1"});
        const Outcome expected = directory.find(one);
        ASSERT_EQ(expected.exitCode, 0) << expected.err;
        ::setenv("QUORVALE_FIND_HELD_OUTPUT", "1", 1);
        // The limit is set only now, so the run on one thread gives the reference without it. No
        // ASSERT may stand between setting and unsetting it, as that would leave the function with
        // the limit still in force for later tests.
        const Outcome outcome = directory.find(query);
        std::vector<std::string> eight = query;
        eight.insert(eight.end(), {"--threads", "8"});
        const Outcome onEight = directory.find(eight);
        ::unsetenv("QUORVALE_FIND_HELD_OUTPUT");
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.err, expected.err);
        EXPECT_TRUE(outcome.out == expected.out) << format;
        EXPECT_TRUE(onEight.out == expected.out) << format << " on 8 threads";
    }
}

// 257 is a number and is still refused, so there is an upper limit as well as a lower one. An
// empty value is an error too and does not mean the default.
TEST(FindThreads, ACountThatIsNotANumberIsRefused) {
    const Directory directory("|");
    for (const char* threads : {"0", "x", "-1", "257", ""}) {
        const Outcome outcome = directory.find({"--surname", "berg", "--threads", threads});
        EXPECT_EQ(outcome.exitCode, 2) << threads;
        EXPECT_NE(outcome.err.find("--threads"), std::string::npos) << outcome.err;
    }
}

struct FileChangeCase {
    const char* name;
    // Runs in the thread of ChangeAtPause while the program stands still, so it is complete before
    // the search goes on.
    std::function<void(const Directory& directory)> change;
    bool reported;  // an error: the file changed
    bool allRows;   // every row of the file as it was at the start
};

class FindOfAChangingFile : public ::testing::TestWithParam<FileChangeCase> {};

// Changes the subscriber file at a chosen point of a search: QUORVALE_FIND_PAUSE_AT
// stops quorvale-find there until the FIFO has been opened and closed, which a
// thread of the test does around the change while the output is read.
class ChangeAtPause {
public:
    // The members are set up in the order they are declared, and that order matters: the FIFO must
    // exist and the variable must name it before the thread opens it. The variable's value is the
    // point and the path, as in "2:" followed by the path of the FIFO.
    ChangeAtPause(const testing::TempDir& dir, std::size_t at, std::function<void()> change)
        : fifo_(madeFifo(dir.file("pause.fifo"))),
          pauseAt_("QUORVALE_FIND_PAUSE_AT", std::to_string(at) + ":" + fifo_),
          changer_([this, change = std::move(change)] {
              // The open returns once the program waits at the chosen point.
              const int end = ::open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);
              // Made even if the open failed. With the FIFO open, the program waits until the
              // close below, so it sees the file either wholly before or wholly after the change.
              change();
              if (end >= 0) {
                  ::close(end);
              }
          }) {}
    // A program that ended without pausing (a crash) leaves the thread in its
    // open: a reader of the test's own lets it through.
    ~ChangeAtPause() {
        // Has to come before the join, which would otherwise wait for ever on a thread stuck in
        // its open. With O_NONBLOCK this open returns at once, whether or not there is a writer.
        const int release = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        changer_.join();
        if (release >= 0) {
            ::close(release);
        }
    }
    // The thread uses this object through its address, so the object must not be copied.
    ChangeAtPause(const ChangeAtPause&) = delete;
    ChangeAtPause& operator=(const ChangeAtPause&) = delete;

private:
    // Static because it is called while the members are still being set up. It returns the path so
    // that fifo_ can be const, and it uses EXPECT because an ASSERT cannot be used in a function
    // that returns a value.
    static std::string madeFifo(const std::string& path) {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        return path;
    }
    const std::string fifo_;
    const ScopedVariable pauseAt_;
    // Declared last so that the thread starts only when the members it uses are ready.
    std::thread changer_;
};

// The file changes during the search, before the pass (one thread) or the
// range (three threads) chosen: quorvale-find goes on without a crash,
// writes whole lines of the rows of the file as it was, and says so when the
// file it searched changed.
TEST_P(FindOfAChangingFile, WritesWholeRowsAndReportsTheChange) {
    const FileChangeCase& c = GetParam();
    // At 39 bytes or more a record this is over 2.3 million bytes, so with ranges of 300000 there
    // are more than seven, and the fifth, the last point chosen below, does exist.
    const std::string subscribers = manySubscribers(60000);
    const SmallRanges ranges("300000");
    for (const char* threads : {"1", "3"}) {
        for (const std::size_t at : {1, 2, 5}) {
            const std::string context = std::string(threads) + " threads, changed before " +
                                        (std::string(threads) == "1" ? "pass " : "range ") + std::to_string(at);
            // Written anew for each round, because the change spoils the file for the next one.
            const Directory directory("|", "", subscribers);
            // What one thread finds in the untouched file; the output of the changed run must be a
            // beginning of it.
            const Outcome all = directory.find({"--postal", "1234AB", "--threads", "1"});
            ASSERT_EQ(all.exitCode, 0);
            Outcome outcome;
            {
                // The inner block ends the thread and takes the pause out of the environment
                // before anything is checked. The outcome is declared outside so that it is still
                // there.
                const ChangeAtPause change(directory.dir, at, [&] { c.change(directory); });
                outcome = runFind({"--config", directory.configPath, "--postal", "1234AB", "--threads", threads});
            }
            EXPECT_EQ(outcome.exitCode, c.reported ? 2 : 0) << context << ": " << outcome.err;
            const std::string message = "quorvale-find: " + directory.subscriberPath +
                                        " changed during the search; the rows written are those found before\n";
            // Looked for and not compared as a whole, since standard error may also report the
            // records skipped for their length.
            EXPECT_EQ(outcome.err.find(message) != std::string::npos, c.reported) << context << ": " << outcome.err;
            ASSERT_LE(outcome.out.size(), all.out.size()) << context;
            // The rows must be those of the old file from its first row on, in order and with none
            // left out between. Together with the check for a final line feed this rules out half
            // a row.
            EXPECT_EQ(all.out.compare(0, outcome.out.size(), outcome.out), 0) << context;
            EXPECT_TRUE(outcome.out.empty() || outcome.out.ends_with("\n")) << context;
            if (c.allRows) {
                // Equal size together with the comparison above means the two outputs are the
                // same.
                EXPECT_EQ(outcome.out.size(), all.out.size()) << context << ": too few rows";
            } else {
                EXPECT_LT(outcome.out.size(), all.out.size()) << context;
            }
        }
    }
}

// A change is reported only when the file being read is itself altered, by truncating or
// appending. Renaming another file over it or deleting it changes the folder alone: the program
// still has the old file open and reads all of it.
INSTANTIATE_TEST_SUITE_P(
    Changes, FindOfAChangingFile,
    ::testing::Values(
        FileChangeCase{"truncated",
                       [](const Directory& d) { ASSERT_EQ(::truncate(d.subscriberPath.c_str(), 100000), 0); }, true,
                       false},
        FileChangeCase{"appended_to",
                       [](const Directory& d) {
                           // The leading line feed ends the last record, which has none. The new
                           // record has the postal code searched for, so it would add a row if it
                           // were read; the expected rows are those of the file at the start.
                           std::ofstream(d.subscriberPath, std::ios::binary | std::ios::app)
                               << "\n099-1;7;0;;;;1234AB;New\n";
                       },
                       true, true},
        FileChangeCase{"replaced_by_rename",
                       [](const Directory& d) {
                           // Written in the same folder, as rename works only within one file
                           // system. Its row would match the search too, and must not appear.
                           const std::string other = d.dir.write("other.dat", "099-1;7;0;;;;1234AB;New\n");
                           ASSERT_EQ(::rename(other.c_str(), d.subscriberPath.c_str()), 0);
                       },
                       false, true},
        FileChangeCase{"deleted", [](const Directory& d) { ASSERT_EQ(::unlink(d.subscriberPath.c_str()), 0); }, false,
                       true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace quorvale
#endif  // QUORVALE_FIND_EXE
