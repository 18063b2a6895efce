// quorvale-find run as a whole process on small directories written here.

#ifdef QUORVALE_FIND_EXE

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "common/TempFile.h"
#include "directory/LineBlockReader.h"

namespace quorvale {
namespace {

using testing::Outcome;
using testing::OutputTarget;
using testing::runProgram;

Outcome runFind(const std::vector<std::string>& arguments, const OutputTarget& target = {}) {
    return runProgram(QUORVALE_FIND_EXE, arguments, target);
}

// An environment variable set or unset for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            previous_ = old;
        }
        set(value);
    }
    ~ScopedVariable() { set(previous_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    const char* name_;
    std::optional<std::string> previous_;
};

// Towns 7 and 12 with two streets each; 8-bit bytes in windows-1252.
constexpr std::string_view townFile =
    "7;\xC9" "cole-ville\r\n"
    "12;Springfield\r\n";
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

std::string configXml(std::string_view separator, std::string_view dataLocation,
                      std::string_view extraData = "") {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quorvale>";
    xml += "<export><file><seperator>" + std::string(separator) + "</seperator></file></export>";
    xml += "<data>" + std::string(dataLocation) + std::string(extraData) + "</data>";
    xml += "</quorvale>\n";
    return xml;
}

// A directory with the three data files and a config.xml naming them by
// absolute paths.
class Directory {
public:
    explicit Directory(std::string_view separator = "", std::string_view extraData = "",
                       std::string_view subscribers = subscriberFile) {
        const std::string towns = dir.write("towns.dat", townFile);
        const std::string streets = dir.write("streets.dat", streetFile);
        subscriberPath = dir.write("subscribers.dat", subscribers);
        const std::string location = "<location><town.txt>" + towns + "</town.txt><street.txt>" + streets +
                                     "</street.txt><subscriber.txt>" + subscriberPath +
                                     "</subscriber.txt></location>";
        configPath = dir.write("settings.xml", configXml(separator, location, extraData));
    }

    Outcome find(std::vector<std::string> arguments, const OutputTarget& target = {}) const {
        arguments.insert(arguments.begin(), {"--config", configPath});
        return runFind(arguments, target);
    }

    testing::TempDir dir;
    std::string configPath;
    std::string subscriberPath;
};

// The first cell of every line.
std::vector<std::string> phoneNumbers(const std::string& out) {
    std::vector<std::string> phones;
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find("\r\n", start);
        const std::string line = out.substr(start, end - start);
        phones.push_back(line.substr(0, line.find('|')));
        start = end == std::string::npos ? out.size() : end + 2;
    }
    return phones;
}

TEST(FindOutput, WritesEachRowAsASavedSearchLineWithTheConfiguredSeparator) {
    // "§|§" is three characters; § is the byte 0xA7 in windows-1252.
    const Directory directory("\xC2\xA7|\xC2\xA7");
    const Outcome outcome = directory.find({"--town", "7"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out,
              "013-3456\xA7|\xA7John Q smith\xA7|\xA7\xC9" "cole-ville\xA7|\xA7Rue \xE9t\xE9\xA7|\xA7" "3\xA7|\xA7"
              "9999ZZ\r\n"
              "0123-1\xA7|\xA7" "Caf\xE9\xA7|\xA7\xC9" "cole-ville\xA7|\xA7" "Back Lane\xA7|\xA7\xA7|\xA7" "5555XX\r\n");
}

TEST(FindOutput, JoinsTheCellsDirectlyWithAnEmptySeparator) {
    const Directory directory("");
    const Outcome outcome = directory.find({"--town", "12", "--street", "1"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "012-3456Anna  BergSpringfieldHigh Street-71234AB\r\n");
}

TEST(FindOutput, CountPrintsOnlyTheNumberOfMatches) {
    const Directory directory("|");
    const Outcome some = directory.find({"--postal", "1234AB", "--count"});
    EXPECT_EQ(some.exitCode, 0) << some.err;
    EXPECT_EQ(some.out, "3\n");
    const Outcome none = directory.find({"--surname", "Nobody", "--count"});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out, "0\n");
}

TEST(FindOutput, NoMatchIsSuccessWithNoOutput) {
    const Directory directory("|");
    const Outcome outcome = directory.find({"--surname", "Nobody"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
}

struct CriterionCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> phones;
};

class FindCriterion : public ::testing::TestWithParam<CriterionCase> {};

TEST_P(FindCriterion, FindsTheRecordsThatMeetIt) {
    static const Directory directory("|");
    const Outcome outcome = directory.find(GetParam().arguments);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(phoneNumbers(outcome.out), GetParam().phones);
}

INSTANTIATE_TEST_SUITE_P(
    Options, FindCriterion,
    ::testing::Values(
        CriterionCase{"area", {"--area", "012"}, {"012-3456", "012-7777"}},
        CriterionCase{"number", {"--number", "3456"}, {"012-3456", "013-3456", "099-3456"}},
        CriterionCase{"area_and_number", {"--area", "012", "--number", "3456"}, {"012-3456"}},
        CriterionCase{"town_is_decimal_text", {"--town", "7"}, {"013-3456", "0123-1"}},
        CriterionCase{"town_with_leading_zero_is_the_number", {"--town", "012"}, {"012-3456", "012-7777"}},
        CriterionCase{"town_and_street", {"--town", "12", "--street", "0"}, {"012-7777"}},
        CriterionCase{"postal_code", {"--postal", "1234AB"}, {"012-3456", "012-7777", "099-3456"}},
        CriterionCase{"postal_code_keeps_case", {"--postal", "1234ab"}, {}},
        CriterionCase{"surname_ignores_ascii_case", {"--surname", "Smith"}, {"012-7777", "013-3456"}},
        CriterionCase{"surname_converted_to_the_data_code_page", {"--surname", "Caf\xC3\xA9"}, {"0123-1"}},
        CriterionCase{"surname_accent_keeps_its_case", {"--surname", "CAF\xC3\x89"}, {}},
        CriterionCase{"all_criteria_together",
                      {"--area", "013", "--number", "3456", "--town", "7", "--street", "0", "--postal", "9999ZZ",
                       "--surname", "SMITH"},
                      {"013-3456"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(FindSettings, TakesTheDefaultDataNamesFromTheConfigFilesFolder) {
    testing::TempDir dir;
    dir.write("town.txt", townFile);
    dir.write("street.txt", streetFile);
    dir.write("subscriber.txt", subscriberFile);
    const std::string config = dir.write("config.xml", configXml(";", ""));
    const Outcome outcome = runFind({"--config", config, "--town", "12", "--street", "1"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "012-3456;Anna  Berg;Springfield;High Street;-7;1234AB\r\n");
}

TEST(FindSettings, ReadsConfigXmlBesideTheProgramWithoutConfigOption) {
    testing::TempDir dir;
    const std::string program = dir.file("quorvale-find");
    std::filesystem::copy_file(QUORVALE_FIND_EXE, program);
    dir.write("town.txt", townFile);
    dir.write("street.txt", streetFile);
    dir.write("subscriber.txt", subscriberFile);
    dir.write("config.xml", configXml("/", ""));
    // No user's settings to come first.
    const ScopedVariable xdg("XDG_CONFIG_HOME", dir.file("no-user-settings"));
    const Outcome outcome = runProgram(program, {"--surname", "berg"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "012-3456/Anna  Berg/Springfield/High Street/-7/1234AB\r\n");
}

TEST(FindSettings, UsesTheConfiguredCodePage) {
    // 0xE9 is é in windows-1252 but й in windows-1251.
    const Directory directory("|", "<codepage>windows-1251</codepage>");
    EXPECT_EQ(directory.find({"--surname", "Caf\xD0\xB9", "--count"}).out, "1\n");
    EXPECT_EQ(directory.find({"--surname", "Caf\xC3\xA9", "--count"}).exitCode, 2);
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string errorPart;  // a part of the message on standard error
};

class FindRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(FindRefusal, ExitsWithStatus2AndAMessage) {
    static const Directory directory("|");
    const Outcome outcome = directory.find(GetParam().arguments);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(GetParam().errorPart), std::string::npos) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, FindRefusal,
    ::testing::Values(
        RefusalCase{"unknown_flag", {"--colour", "red"}, "usage: quorvale-find"},
        RefusalCase{"missing_value", {"--surname"}, "usage: quorvale-find"},
        RefusalCase{"street_without_town", {"--street", "0"}, "--street needs --town"},
        RefusalCase{"town_not_a_number", {"--town", "x7"}, "usage: quorvale-find"},
        RefusalCase{"town_with_sign", {"--town", "+7"}, "usage: quorvale-find"},
        RefusalCase{"town_zero", {"--town", "0"}, "usage: quorvale-find"},
        RefusalCase{"town_past_the_table", {"--town", "5000"}, "usage: quorvale-find"},
        RefusalCase{"town_overflowing", {"--town", "99999999999999999999"}, "usage: quorvale-find"},
        RefusalCase{"street_negative", {"--town", "7", "--street", "-1"}, "usage: quorvale-find"},
        RefusalCase{"value_outside_the_code_page", {"--surname", "\xC4\x80"}, "--surname"},
        RefusalCase{"read_only_pass_with_criterion", {"--read-only-pass", "--surname", "Berg"}, "usage:"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(FindRefusal, WithoutCriterionSaysSoAndExitsWithStatus2) {
    const Directory directory("|");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"--count"}, {"--surname", ""}}) {
        const Outcome outcome = directory.find(arguments);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "You must enter at least 1 search argument\n");
    }
}

TEST(FindRefusal, AnUnknownCodePageIsAnError) {
    const Directory directory("|", "<codepage>no-such-page</codepage>");
    const Outcome outcome = directory.find({"--surname", "Berg"});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.err.find("no-such-page"), std::string::npos) << outcome.err;
}

TEST(FindHelp, PrintsTheUsageOnStandardOutput) {
    const Outcome outcome = runFind({"--help"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out.rfind("usage: quorvale-find", 0), 0u) << outcome.out;
    EXPECT_EQ(outcome.err, "");
}

TEST(FindFailure, AMissingSubscriberFileIsAnErrorNamingTheFile) {
    Directory directory("|");
    std::filesystem::remove(directory.subscriberPath);
    for (const char* mode : {"--count", "--read-only-pass"}) {
        const std::vector<std::string> arguments =
            std::string_view(mode) == "--count" ? std::vector<std::string>{"--surname", "Berg", mode}
                                                : std::vector<std::string>{mode};
        const Outcome outcome = directory.find(arguments);
        EXPECT_EQ(outcome.exitCode, 1) << mode;
        EXPECT_EQ(outcome.out, "") << mode;
        EXPECT_NE(outcome.err.find(directory.subscriberPath), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find(std::strerror(ENOENT)), std::string::npos) << outcome.err;
    }
}

TEST(FindFailure, ATownOrStreetFileThatCannotBeReadIsReportedAndTheRowsStillWritten) {
    for (const char* missing : {"towns.dat", "streets.dat"}) {
        const Directory directory("|");
        const std::string path = directory.dir.file(missing);
        std::filesystem::remove(path);
        const Outcome outcome = directory.find({"--surname", "berg"});
        EXPECT_EQ(outcome.exitCode, 1) << missing;
        EXPECT_EQ(outcome.err, "quorvale-find: cannot open " + path + ": " + std::strerror(ENOENT) + "\n");
        EXPECT_EQ(phoneNumbers(outcome.out), std::vector<std::string>{"012-3456"}) << missing;
        // The count needs neither file.
        const Outcome count = directory.find({"--surname", "berg", "--count"});
        EXPECT_EQ(count.exitCode, 0) << missing;
        EXPECT_EQ(count.out, "1\n") << missing;
    }
}

TEST(FindFailure, LinesAndRecordsTooLongForTheWindowAreReported) {
    const std::string tooLong(LineBlockReader::defaultWindowSize, 'x');
    const Directory directory("|", "", std::string(subscriberFile) + "012-9;" + tooLong + "\n" +
                                            "012-3457;12;1;x;07;h;1234AB;Berg;;;\n");
    const Outcome outcome = directory.find({"--surname", "berg"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err, "quorvale-find: " + directory.subscriberPath + ": 1 record longer than " +
                               std::to_string(LineBlockReader::defaultWindowSize) + " bytes skipped\n");
    EXPECT_EQ(phoneNumbers(outcome.out), (std::vector<std::string>{"012-3456", "012-3457"}));
}

TEST(FindFailure, AMissingConfigFileIsAnError) {
    testing::TempDir dir;
    const Outcome outcome = runFind({"--config", dir.file("absent.xml"), "--surname", "Berg"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find("absent.xml"), std::string::npos) << outcome.err;
}

TEST(FindSettings, DecodesAnEightBitConfigAndRefusesOneItCannotDecode) {
    struct Case {
        const char* encoding;
        std::string separator;  // as config.xml holds it
        int exitCode;
        std::string out;        // the row of 013-3456 and 0123-1 with --town 7
    };
    const std::string rows = "013-3456\x80John Q smith\x80\xC9" "cole-ville\x80Rue \xE9t\xE9\x80" "3\x80" "9999ZZ\r\n"
                             "0123-1\x80" "Caf\xE9\x80\xC9" "cole-ville\x80" "Back Lane\x80\x80" "5555XX\r\n";
    const std::vector<Case> cases = {
        // The euro sign: 0xA4 in ISO-8859-15, 0x80 in windows-1250 and in
        // the data's windows-1252.
        {"ISO-8859-15", "\xA4", 0, rows},
        {"windows-1250", "\x80", 0, rows},
        {"Shift_JIS", "\x82\xA0", 1, ""},
    };
    for (const Case& c : cases) {
        const Directory directory;
        std::string xml = configXml(c.separator, "");
        xml.replace(xml.find("UTF-8"), 5, c.encoding);
        const std::string location = "<data><location><town.txt>" + directory.dir.file("towns.dat") +
                                     "</town.txt><street.txt>" + directory.dir.file("streets.dat") +
                                     "</street.txt><subscriber.txt>" + directory.subscriberPath +
                                     "</subscriber.txt></location></data>";
        xml.replace(xml.find("<data></data>"), 13, location);
        const std::string path = directory.dir.write("settings.xml", xml);
        const Outcome outcome = runFind({"--config", path, "--town", "7"});
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.encoding << ": " << outcome.err;
        EXPECT_EQ(outcome.out, c.out) << c.encoding;
        const std::string err = c.exitCode == 0 ? ""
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
        const Outcome outcome = directory.find(arguments, OutputTarget{"/dev/full", false});
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_NE(outcome.err.find(std::strerror(ENOSPC)), std::string::npos) << outcome.err;
    }
}

TEST(FindFailure, AReaderThatClosesThePipeEarlyEndsTheRunQuietly) {
    // Far more output than a pipe holds, so that writing goes on after the close.
    std::string subscribers;
    for (int i = 0; i < 20000; ++i) {
        subscribers += "012-" + std::to_string(i) + ";12;0;;1;;1234AB;Berg;Anna;;\n";
    }
    subscribers += "000-0;0;0;;;;;;;\n";
    const Directory directory("|", "", subscribers);
    const Outcome outcome = directory.find({"--surname", "Berg"}, OutputTarget{std::nullopt, true});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out.rfind("012-0|Anna  Berg|Springfield|Main Street|1|1234AB\r\n", 0), 0u);
}

TEST(FindReadOnlyPass, PrintsTheNumberOfBytesReadAcrossSeveralWindows) {
    std::string subscribers;
    while (subscribers.size() < 600000) {
        subscribers += subscriberFile;
    }
    subscribers += "no line feed at the end";
    const Directory directory("|", "", subscribers);
    const Outcome outcome = directory.find({"--read-only-pass"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, std::to_string(subscribers.size()) + "\n");
}

// Which settings the program reads, told by the separator of its rows:
// "=U=" in the user's file, "=C=" in the one named by --config.
struct FindSettingsCase {
    const char* name;
    bool xdgConfigHomeSet;
    const char* userFolder;  // under the case's folder: where config.xml is written, or "" for none
    bool withConfigOption;
    const char* separator;   // expected between the cells, or "" when neither file may be used
};

class FindSettingsChoice : public ::testing::TestWithParam<FindSettingsCase> {};

TEST_P(FindSettingsChoice, UsesTheFirstSettingsFileThatApplies) {
    const FindSettingsCase& testCase = GetParam();
    testing::TempDir dir;
    const std::string data = "<location><town.txt>" + dir.write("towns.dat", townFile) + "</town.txt><street.txt>" +
                             dir.write("streets.dat", streetFile) + "</street.txt><subscriber.txt>" +
                             dir.write("subscribers.dat", subscriberFile) + "</subscriber.txt></location>";
    if (*testCase.userFolder != '\0') {
        std::filesystem::create_directories(dir.path() / testCase.userFolder);
        dir.write(std::string(testCase.userFolder) + "/config.xml", configXml("=U=", data));
    }
    const std::string named = dir.write("named.xml", configXml("=C=", data));
    const ScopedVariable xdg("XDG_CONFIG_HOME",
                             testCase.xdgConfigHomeSet ? std::optional<std::string>(dir.file("xdg")) : std::nullopt);
    const ScopedVariable home("HOME", dir.file("home"));

    std::vector<std::string> arguments{"--town", "12", "--street", "1"};
    if (testCase.withConfigOption) {
        arguments.insert(arguments.begin(), {"--config", named});
    }
    const Outcome outcome = runFind(arguments);
    if (*testCase.separator == '\0') {
        EXPECT_EQ(outcome.out.find("=U="), std::string::npos) << outcome.out;
        EXPECT_EQ(outcome.out.find("=C="), std::string::npos) << outcome.out;
    } else {
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        const std::string sep = testCase.separator;
        EXPECT_EQ(outcome.out, "012-3456" + sep + "Anna  Berg" + sep + "Springfield" + sep + "High Street" + sep +
                                   "-7" + sep + "1234AB\r\n");
    }
}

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
    dir.write("quorvale/config.xml", configXml(";", ""));
    dir.write("quorvale/town.txt", townFile);
    dir.write("quorvale/street.txt", streetFile);
    dir.write("quorvale/subscriber.txt", subscriberFile);
    const ScopedVariable xdg("XDG_CONFIG_HOME", dir.path().string());
    const Outcome outcome = runFind({"--surname", "smith", "--count"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "2\n");
}

}  // namespace
}  // namespace quorvale

#endif  // QUORVALE_FIND_EXE
