// The command line of quorvale-find, parsed in the process: each convention
// of getopt_long, each fault by name.

#ifdef QUORVALE_FIND_EXE

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/CommandLineArguments.h"
#include "find/FindOptions.h"

namespace quorvale {
using testing::parseArguments;

namespace {

// A command line that must parse, with the values expected afterwards. An empty optional means
// that the option must be unset, which differs from an empty string: "--surname=" gives a surname
// of "".
struct AcceptedCase {
    const char* name;
    std::vector<std::string> arguments;
    // What the options must hold.
    std::optional<std::string> surname;
    std::optional<std::string> town;
    // Stays empty when no --format is given: the parser leaves the choice open and fills in no
    // default.
    std::optional<RowFormat> format;
    // The table leaves this out, so each case also checks that --count was not set. That matters
    // for {"--surname", "--count"}, where "--count" is the surname's value and must not act as the
    // flag.
    bool count = false;
};

class AcceptedCommandLine : public ::testing::TestWithParam<AcceptedCase> {};

// A good parse gives options and an empty fault. The assertion on the options comes first because
// the lines after it dereference them.
TEST_P(AcceptedCommandLine, ParsesIntoTheOptions) {
    const AcceptedCase& c = GetParam();
    const CommandLine line = parseArguments(c.arguments);
    ASSERT_TRUE(line.options.has_value()) << line.fault;
    EXPECT_EQ(line.fault, "");
    EXPECT_EQ(line.options->criterion("surname"), c.surname);
    EXPECT_EQ(line.options->criterion("town"), c.town);
    EXPECT_EQ(line.options->format, c.format);
    EXPECT_EQ(line.options->count, c.count);
}

// A value is split off at the first equals sign, so "--surname=a=b" gives "a=b". An abbreviation
// counts when it fits one option: "--to" can only be --town. A full name wins even where longer
// names begin with it: --surname is accepted beside --surname-like and --surname-near. Town values
// are kept as typed, be it the number "7" or a name with blanks.
INSTANTIATE_TEST_SUITE_P(
    Conventions, AcceptedCommandLine,
    ::testing::Values(
        AcceptedCase{"value_as_next_argument", {"--surname", "Smit"}, "Smit", std::nullopt, std::nullopt},
        AcceptedCase{"value_after_equals", {"--surname=Smit"}, "Smit", std::nullopt, std::nullopt},
        AcceptedCase{"value_with_equals_inside", {"--surname=a=b"}, "a=b", std::nullopt, std::nullopt},
        AcceptedCase{"empty_value_after_equals", {"--surname="}, "", std::nullopt, std::nullopt},
        AcceptedCase{
            "value_that_looks_like_an_option", {"--surname", "--count"}, "--count", std::nullopt, std::nullopt},
        AcceptedCase{"unambiguous_abbreviation", {"--to", "7", "--th", "2"}, std::nullopt, "7", std::nullopt},
        AcceptedCase{"abbreviation_with_equals", {"--to=Springfield"}, std::nullopt, "Springfield", std::nullopt},
        AcceptedCase{"double_dash_ends_the_options", {"--town", "7", "--"}, std::nullopt, "7", std::nullopt},
        AcceptedCase{
            "town_name_with_blanks", {"--town", "Bergen op Zoom"}, std::nullopt, "Bergen op Zoom", std::nullopt},
        AcceptedCase{"format_saved", {"--surname", "x", "--format", "saved"}, "x", std::nullopt, RowFormat::saved},
        AcceptedCase{"format_tsv", {"--surname", "x", "--format=tsv"}, "x", std::nullopt, RowFormat::tsv},
        AcceptedCase{"format_csv", {"--surname", "x", "--form", "csv"}, "x", std::nullopt, RowFormat::csv},
        AcceptedCase{"format_jsonl", {"--surname", "x", "--format", "jsonl"}, "x", std::nullopt, RowFormat::jsonl},
        AcceptedCase{"format_text", {"--surname", "x", "--format", "text"}, "x", std::nullopt, RowFormat::text},
        AcceptedCase{"format_xlsx", {"--surname", "x", "--format", "xlsx"}, "x", std::nullopt, RowFormat::xlsx}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Help and version are accepted without any search option. The parser just sets the flag, and each
// form must leave the other flag unset.
TEST(AcceptedCommandLine, HelpAndVersionInShortAndLongForm) {
    for (const char* help : {"-h", "--help", "--he"}) {
        const CommandLine line = parseArguments({help});
        ASSERT_TRUE(line.options.has_value()) << help << ": " << line.fault;
        EXPECT_TRUE(line.options->help) << help;
        EXPECT_FALSE(line.options->version) << help;
    }
    for (const char* version : {"-V", "--version", "--vers"}) {
        const CommandLine line = parseArguments({version});
        ASSERT_TRUE(line.options.has_value()) << version << ": " << line.fault;
        EXPECT_TRUE(line.options->version) << version;
        EXPECT_FALSE(line.options->help) << version;
    }
}

// "--list-t" is the shortest form that tells the two listings apart, since both begin with
// "--list-". The town listing is a plain flag, while the street listing stores the town it was
// given.
TEST(AcceptedCommandLine, ListingsTakeTheirTown) {
    const CommandLine towns = parseArguments({"--list-t"});
    ASSERT_TRUE(towns.options.has_value()) << towns.fault;
    EXPECT_TRUE(towns.options->listTowns);
    const CommandLine streets = parseArguments({"--list-streets=Springfield"});
    ASSERT_TRUE(streets.options.has_value()) << streets.fault;
    EXPECT_EQ(streets.options->listStreetsOf, "Springfield");
}

// Four spellings must store the same file name: the short option with its value apart or attached,
// the long one, and an abbreviation with an equals sign.
TEST(AcceptedCommandLine, OutputInShortAndLongForm) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-o", "rows.txt"}, {"-orows.txt"}, {"--output", "rows.txt"}, {"--out=rows.txt"}}) {
        // The output option is joined to a plain surname search, so that its spelling is all that
        // varies between the runs.
        std::vector<std::string> all{"--surname", "x"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        const CommandLine line = parseArguments(all);
        ASSERT_TRUE(line.options.has_value()) << arguments.front() << ": " << line.fault;
        EXPECT_EQ(line.options->output, "rows.txt") << arguments.front();
    }
    // Without the option the output is unset, not an empty name, so a caller can tell the two
    // apart.
    EXPECT_EQ(parseArguments({"--surname", "x"}).options->output, std::nullopt);
}

TEST(AcceptedCommandLine, ParsingTwiceGivesTheSameOptions) {
    // getopt_long keeps its state in globals: a second parse must start afresh.
    const CommandLine first = parseArguments({"--surname", "Smit", "--count"});
    // The same options come again on purpose: if the record of options already seen outlived the
    // first parse, this one would be refused with "--surname is given more than once".
    const CommandLine second = parseArguments({"--surname", "Smit", "--count"});
    ASSERT_TRUE(first.options && second.options);
    EXPECT_EQ(second.options->criterion("surname"), "Smit");
    EXPECT_TRUE(second.options->count);
}

// A command line that must be refused, with the whole message expected. The text is compared
// exactly, so a change of wording in the parser needs the same change here.
struct FaultCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string fault;
};

class RefusedCommandLine : public ::testing::TestWithParam<FaultCase> {};

// A refused line gives no options at all, so a caller cannot go on with a half-read command line.
TEST_P(RefusedCommandLine, NamesItsFault) {
    const FaultCase& c = GetParam();
    const CommandLine line = parseArguments(c.arguments);
    EXPECT_FALSE(line.options.has_value());
    EXPECT_EQ(line.fault, c.fault);
}

// Messages about a known option use its full name even if it was abbreviated: "--pos" gives
// "--postal needs a value", and "--town" followed by "--to" counts as a repeat. Unknown and
// ambiguous ones are quoted as typed, with any value after the equals sign. In the cluster "-xh"
// just the faulty "-x" is named. Control bytes are written as two uppercase hex digits, so a line
// feed becomes \x0A and cannot break up the message. The last cases refuse options that are valid
// alone but not together, including a format that contradicts the ending of the output file's
// name.
INSTANTIATE_TEST_SUITE_P(
    Faults, RefusedCommandLine,
    ::testing::Values(
        FaultCase{"unknown_long_option", {"--colour", "red"}, "unknown option '--colour'"},
        FaultCase{"unknown_long_option_with_value", {"--colour=red"}, "unknown option '--colour=red'"},
        FaultCase{"unknown_long_option_beginning_with_a_known_one",
                  {"--postal-code", "x"},
                  "unknown option '--postal-code' (did you mean --postal?)"},
        FaultCase{"unknown_long_option_near_a_known_one",
                  {"--surnmae=x"},
                  "unknown option '--surnmae=x' (did you mean --surname?)"},
        FaultCase{"unknown_short_option", {"-x"}, "unknown option '-x'"},
        FaultCase{"unknown_short_option_in_a_cluster_after_a_long_one", {"--count", "-xh"}, "unknown option '-x'"},
        FaultCase{"value_to_help", {"--help=x"}, "--help takes no value"},
        FaultCase{"ambiguous_abbreviation",
                  {"--s", "x"},
                  "option '--s' is ambiguous: it may be --street, --surname, --surname-like, --surname-near or "
                  "--sounds-like"},
        FaultCase{"ambiguous_with_equals",
                  {"--c=x"},
                  "option '--c=x' is ambiguous: it may be --config, --count or --country-code"},
        FaultCase{"ambiguous_listing",
                  {"--list"},
                  "option '--list' is ambiguous: it may be --list-towns or --list-streets"},
        FaultCase{"missing_value", {"--surname"}, "--surname needs a value"},
        FaultCase{"missing_value_of_an_abbreviation", {"--pos"}, "--postal needs a value"},
        FaultCase{"value_to_a_flag", {"--count=3"}, "--count takes no value"},
        FaultCase{"repeated_option", {"--surname", "a", "--surname", "b"}, "--surname is given more than once"},
        FaultCase{"repeated_through_an_abbreviation", {"--town", "7", "--to", "8"}, "--town is given more than once"},
        FaultCase{"repeated_flag", {"--count", "--surname", "a", "--count"}, "--count is given more than once"},
        FaultCase{"help_in_both_forms", {"-h", "--help"}, "--help is given more than once"},
        FaultCase{"operand", {"--surname", "a", "Smit"}, "unexpected argument 'Smit'"},
        FaultCase{"operand_after_double_dash", {"--", "--surname"}, "unexpected argument '--surname'"},
        FaultCase{"control_bytes_quoted", {"--\x01\n"}, "unknown option '--\\x01\\x0A'"},
        FaultCase{"unknown_format",
                  {"--surname", "a", "--format", "xml"},
                  "--format takes text, saved, tsv, csv, jsonl or xlsx, not 'xml'"},
        FaultCase{"count_with_xlsx",
                  {"--surname", "a", "--count", "--format", "xlsx"},
                  "--count writes counts, not rows: it takes no --format xlsx"},
        FaultCase{"output_name_with_control_bytes_quoted",
                  {"--surname", "a", "--format", "csv", "-o", "\r:.tsv"},
                  "--format csv contradicts the name of --output '\\x0D:.tsv', which says tsv"},
        FaultCase{"workbook_name_with_control_bytes_quoted",
                  {"--surname", "a", "--count", "-o", "\x12.xlsx"},
                  "--count writes counts, not rows: it writes no workbook to '\\x12.xlsx'"},
        FaultCase{"read_only_workbook_name_with_control_bytes_quoted",
                  {"--read-only-pass", "-o", "\x16.xlsx"},
                  "--read-only-pass writes a count, not rows: it writes no workbook to '\\x16.xlsx'"},
        FaultCase{"output_without_file", {"--surname", "a", "-o"}, "--output needs a value"},
        FaultCase{"output_twice", {"--surname", "a", "-o", "x", "--output=y"}, "--output is given more than once"},
        FaultCase{"street_without_town", {"--street", "0"}, "--street needs --town"},
        FaultCase{"both_listings",
                  {"--list-towns", "--list-streets", "7"},
                  "--list-towns and --list-streets cannot go together"},
        FaultCase{"listing_with_criterion",
                  {"--list-towns", "--surname", "a"},
                  "--list-towns takes no search option, no --count and no --read-only-pass"},
        FaultCase{"read_only_pass_with_criterion",
                  {"--read-only-pass", "--surname", "a"},
                  "--read-only-pass takes no search option, no --count and no --format"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The line is the fixed program name, one blank and the version, with no line end.
// QUORVALE_VERSION is a macro from outside this code and must expand to something that can be
// added to a std::string, such as a string literal.
TEST(FindVersion, IsTheProgramNameAndTheBuildsVersion) {
    EXPECT_EQ(versionLine(), std::string("quorvale-find ") + QUORVALE_VERSION);
}

}  // namespace
}  // namespace quorvale

#endif  // QUORVALE_FIND_EXE
