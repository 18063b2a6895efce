// quorvale-find --queries run as a whole process: many criteria sets in one
// pass, checked against the single search run once per set.

#ifdef QUORVALE_FIND_EXE

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/DataDirectory.h"
#include "common/TempFile.h"
#include "RunProgram.h"

namespace quorvale {
namespace {

using testing::Outcome;
using testing::runProgram;

// The literal is broken after \xC9 because c is a hex digit and would be taken into the escape.
// The data files hold windows-1252 bytes, where 0xC9 is a capital E with an acute accent.
constexpr std::string_view towns =
    "7;\xC9"
    "cole-ville\n12;Springfield\n";
// A subscriber's third cell counts the streets of its town from 0, and is not the first cell here.
// With town 12, 0 gives Main Street and 1 gives High Street, as the expected rows below show.
constexpr std::string_view streets = "1;12;Main Street\n2;7;Rue \xE9t\xE9\n3;12;High Street\n";
// Two-line records, 8-bit bytes, surnames in several cases, CR LF.
constexpr std::string_view subscribers =
    "012-3456;12;1;x;07;h;1234AB;Berg;Anna;;\r\n"
    "012-7777;12;0;;12;;1234AB;SMITH;;;\n"
    "013-3456;7;0;;3;;9999ZZ;smith;John;Q\r\n"
    "0123-1;7;1;;;;5555XX;Caf\xE9;;\n"
    "a second line of the record above\n"
    "099-3456;007;0;;;;1234AB;Other;;\n"
    "000-0;0;0;;;;;;;\n";

// The data files and settings naming them, the file separator "|".
class QueryDirectory : public testing::DataDirectory {
public:
    // A test can replace the town lines alone; streets and subscribers stay the same.
    explicit QueryDirectory(std::string_view townLines = towns)
        : DataDirectory({townLines, streets, subscribers}, "|") {}

    // The optional input is the path of a file to be given as standard input; without it only the
    // arguments are passed.
    Outcome find(std::vector<std::string> arguments, const std::optional<std::string>& input = std::nullopt) const {
        return runProgram(QUORVALE_FIND_EXE, withConfig(std::move(arguments)), {}, {}, input);
    }
    // Each call writes the same sets.tsv, so a later call replaces the sets of an earlier one.
    // This works because each run has ended before the next call, and it lets a test know the path
    // that a message will name.
    Outcome findSets(std::string_view sets, std::vector<std::string> more = {}) const {
        more.insert(more.begin(), {"--queries", dir.write("sets.tsv", sets)});
        return find(more);
    }
};

// Made at the first call and then shared by the tests of this process. Tests may add files to its
// folder but must leave the three data files alone; one that removes a file needs a directory of
// its own.
const QueryDirectory& directory() {
    static const QueryDirectory shared;
    return shared;
}

TEST(FindQueries, WritesEachRowAfterItsSetsNumberOncePerSetInFileOrder) {
    // The sets are 1: number 3456, 2: surname smith, 3: number 7777, 4: the same as 1. A line may
    // stop before its last column, as "3456" does; the cells it lacks are no criterion.
    const Outcome outcome =
        directory().findSets("number\tsurname\n3456\n\tsmith\n7777\n3456\n", {"--format", "saved"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    // The order is that of the subscriber file, and within one record that of the set numbers.
    // 012-7777 matches by surname and by number, so it comes out for sets 2 and 3; the equal sets
    // 1 and 4 each get their own copy. The saved format keeps the bytes of the data, such as \xC9,
    // and ends rows in CR LF.
    EXPECT_EQ(outcome.out,
              "1|012-3456|Anna  Berg|Springfield|High Street|-7|1234AB\r\n"
              "4|012-3456|Anna  Berg|Springfield|High Street|-7|1234AB\r\n"
              "2|012-7777|SMITH|Springfield|Main Street|12|1234AB\r\n"
              "3|012-7777|SMITH|Springfield|Main Street|12|1234AB\r\n"
              "1|013-3456|John Q smith|\xC9"
              "cole-ville|Rue \xE9t\xE9|3|9999ZZ\r\n"
              "2|013-3456|John Q smith|\xC9"
              "cole-ville|Rue \xE9t\xE9|3|9999ZZ\r\n"
              "4|013-3456|John Q smith|\xC9"
              "cole-ville|Rue \xE9t\xE9|3|9999ZZ\r\n"
              "1|099-3456|Other|\xC9"
              "cole-ville|Rue \xE9t\xE9||1234AB\r\n"
              "4|099-3456|Other|\xC9"
              "cole-ville|Rue \xE9t\xE9||1234AB\r\n");
}

// Each set's lines, the number and separator taken off, are the single
// search's output for the same options, byte for byte.
TEST(FindQueries, EverySetFindsWhatTheSingleSearchFindsWithTheSameOptions) {
    // Each entry alternates option and value, which the loops below rely on. Values are UTF-8
    // while the data is windows-1252, so the accented surnames are found only after a conversion.
    // The search by number 3456 stands twice, as sets 3 and 13, to have equal sets in one pass.
    const std::vector<std::vector<std::string>> sets = {
        {"--area", "012"},
        {"--area", "012", "--number", "3456"},
        {"--number", "3456"},
        {"--town", "7"},
        {"--town", "012"},
        {"--town", "12", "--street", "0"},
        {"--postal", "1234AB"},
        {"--postal", "1234ab"},
        {"--surname", "SMITH"},
        {"--surname", "Caf\xC3\xA9"},
        {"--surname", "CAF\xC3\x89"},
        {"--surname", "smith", "--town", "7", "--postal", "9999ZZ"},
        {"--number", "3456"},
    };
    // The columns have the order of the names list below: a value's position there is its cell
    // here.
    std::string file = "area\tnumber\ttown\tstreet\tpostal\tsurname\r\n";
    for (const auto& options : sets) {
        std::vector<std::string> cells(6);
        // The options become one line of the file. --town 12 --street 0 fills cells 2 and 3 and
        // gives two tabs, 12, a tab, 0 and two more tabs.
        for (std::size_t i = 0; i < options.size(); i += 2) {
            const std::vector<std::string> names = {"--area",   "--number", "--town",
                                                    "--street", "--postal", "--surname"};
            // An option that is not in the list would give index 6, past the last cell, so the
            // list has to hold each option used in the sets.
            cells[static_cast<std::size_t>(std::find(names.begin(), names.end(), options[i]) - names.begin())] =
                options[i + 1];
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            file += (i == 0 ? "" : "\t") + cells[i];
        }
        file += "\r\n";
    }
    const Outcome bulk = directory().findSets(file);
    ASSERT_EQ(bulk.exitCode, 0) << bulk.err;
    for (std::size_t set = 0; set < sets.size(); ++set) {
        const Outcome single = directory().find(sets[set]);
        // A single search ends with 1 when it finds nothing, so the expected status is derived
        // from its output; another status would make the comparison below meaningless.
        ASSERT_EQ(single.exitCode, single.out.empty() ? 1 : 0) << single.err;
        // The separator belongs to the prefix: with "1" alone the rows of sets 10 to 13 would be
        // taken for those of set 1.
        const std::string prefix = std::to_string(set + 1) + "|";
        std::string ofSet;
        for (std::size_t at = 0; at < bulk.out.size();) {
            // When no line end is left, find gives npos, and adding 1 wraps it to 0. The assertion
            // stops there, since at = 0 would start the loop over.
            const std::size_t end = bulk.out.find('\n', at) + 1;
            ASSERT_NE(end, 0u) << "a row without its line end";
            if (bulk.out.compare(at, prefix.size(), prefix) == 0) {
                ofSet += bulk.out.substr(at + prefix.size(), end - at - prefix.size());
            }
            at = end;
        }
        // A set without rows leaves ofSet empty, which has to equal the empty output of its single
        // search.
        EXPECT_EQ(ofSet, single.out) << "set " << set + 1;
    }
}

// The rows of set `set` in the saved output of a bulk search (file separator "|").
std::string rowsOfSet(const std::string& out, std::size_t set) {
    // The separator after the number keeps set 1 apart from set 10.
    const std::string prefix = std::to_string(set) + "|";
    std::string rows;
    for (std::size_t at = 0; at < out.size();) {
        // Saved rows end in CR LF, so the search is for the pair and the step is two characters. A
        // rest without a line end counts as a last row, which keeps the loop moving to the end of
        // the text.
        const std::size_t lineEnd = out.find("\r\n", at);
        const std::size_t end = lineEnd == std::string::npos ? out.size() : lineEnd + 2;
        if (out.compare(at, prefix.size(), prefix) == 0) {
            rows += out.substr(at + prefix.size(), end - at - prefix.size());
        }
        at = end;
    }
    // Empty when the set has no row, just like the output of a single search that finds nothing.
    return rows;
}

// The phone, first_name and sounds_like columns, and towns and streets by
// name: each set finds what the single search with the same options finds.
TEST(FindQueries, TheLooserColumnsFindWhatTheirOptionsFind) {
    // The two members say the same thing twice, once as a line of the queries file and once as
    // options, and have to be changed together.
    struct LooseSet {
        std::string cells;  // phone, first_name, sounds_like, town, street
        std::vector<std::string> options;
    };
    // Phones appear with blanks, brackets and both international forms; "+31 (0)12-7777" stands
    // for 012-7777. The options of a single search carry --country-code only where the number is
    // international.
    const std::vector<LooseSet> sets{
        {"012 3456\t\t\t\t", {"--phone", "012 3456"}},
        {"+31 (0)12-7777\t\t\t\t", {"--phone", "+31 (0)12-7777", "--country-code", "31"}},
        {"0031 13 3456\t\t\t\t", {"--phone", "0031 13 3456", "--country-code", "31"}},
        {"(0123) 1\t\t\t\t", {"--phone", "(0123) 1"}},
        {"\tanna\t\t\t", {"--first-name", "anna"}},
        {"\t\tSmit\t\t", {"--sounds-like", "Smit"}},
        {"\t\tKaff\xC3\xA9\t\t", {"--sounds-like", "Kaff\xC3\xA9"}},
        {"\t\t\tSpringfield\thigh street", {"--town", "Springfield", "--street", "high street"}},
        {"\tJohn\t\t7\t", {"--first-name", "John", "--town", "7"}},
        {"\t\tSmith\t\xC3\x89"
         "cole-ville\t",
         {"--sounds-like", "Smith", "--town",
          "\xC3\x89"
          "cole-ville"}},
    };
    std::string file = "phone\tfirst_name\tsounds_like\ttown\tstreet\n";
    for (const LooseSet& set : sets) {
        file += set.cells + "\n";
    }
    // The town picker offers no town of the town file's first seven lines.
    const QueryDirectory named(std::string("1;a\n2;b\n3;c\n4;d\n5;e\n6;f\n8;g\n") + std::string(towns));
    // One country code serves the whole file. National numbers such as "012 3456" have to be found
    // in spite of it, since their single searches run without it.
    const Outcome bulk = named.findSets(file, {"--country-code", "31", "--format", "saved"});
    ASSERT_EQ(bulk.exitCode, 0) << bulk.err;
    std::size_t found = 0;
    for (std::size_t set = 0; set < sets.size(); ++set) {
        std::vector<std::string> options = sets[set].options;
        // Both sides need the saved format, because rowsOfSet looks for CR LF line ends.
        options.insert(options.end(), {"--format", "saved"});
        const Outcome single = named.find(options);
        ASSERT_EQ(single.exitCode, single.out.empty() ? 1 : 0) << single.err;
        EXPECT_EQ(rowsOfSet(bulk.out, set + 1), single.out) << "set " << set + 1;
        found += single.out.empty() ? 0 : 1;
    }
    // Two empty outputs are equal too, so without this count a column that never found anything
    // would pass.
    EXPECT_EQ(found, sets.size()) << "every set finds a row";
}

TEST(FindQueriesRefusal, PatternsAndDistancesAreForASingleSearch) {
    for (const char* column : {"surname_like", "first_name_like", "surname_near"}) {
        const Outcome outcome = directory().findSets(std::string(column) + "\nJans*\n");
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_NE(outcome.err.find(std::string(":1: column \"") + column +
                                   "\" is not taken: patterns and distances are for a single search"),
                  std::string::npos)
            << outcome.err;
    }
    // --distance belongs to --surname-near, which a run with --queries has no way to give. Only
    // the first line of standard error is compared, so the text after it does not matter here.
    const Outcome distance = directory().findSets("surname\nBerg\n", {"--distance", "2"});
    EXPECT_EQ(distance.exitCode, 2);
    EXPECT_EQ(distance.err.substr(0, distance.err.find('\n')), "quorvale-find: --distance needs --surname-near");
}

TEST(FindQueriesRefusal, AnInternationalNumberNeedsTheCountryCodeOfTheCommandLine) {
    const Outcome none = directory().findSets("phone\n012 3456\n+31 12 3456\n");
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find(":3: phone is international (+ or 00 first): give the directory's country with "
                            "--country-code"),
              std::string::npos)
        << none.err;
    // Here a country code is given but does not fit the number, which is a different fault with
    // its own message.
    const Outcome other = directory().findSets("phone\n+49 12 3456\n", {"--country-code", "31"});
    EXPECT_EQ(other.exitCode, 2);
    EXPECT_NE(other.err.find(":2: phone is not a number of country 31"), std::string::npos) << other.err;
    // A town that is not a number is looked up by name, and an unknown one stops the whole run,
    // not just its set.
    const Outcome unknownTown = directory().findSets("town\tsounds_like\nNowhere\tBerg\n");
    EXPECT_EQ(unknownTown.exitCode, 2);
    EXPECT_NE(unknownTown.err.find(":2: no town is named \"Nowhere\""), std::string::npos) << unknownTown.err;
    const Outcome noLetter = directory().findSets("sounds_like\n1234\n");
    EXPECT_EQ(noLetter.exitCode, 2);
    EXPECT_NE(noLetter.err.find(":2: sounds-like: the name has no letter"), std::string::npos) << noLetter.err;
}

// The single search's looser options find what an exact search finds for
// the same records.
TEST(FindLookups, EachLooserOptionFindsWhatItsExactEquivalentFinds) {
    // Each pair holds the looser search and the exact one that must give the same rows. 9999ZZ is
    // the postal code of the John record alone, so it can stand for a search by first name. With
    // --distance 0 the misspelt name finds nothing, as the exact search for it does. The digits
    // 01231 match area 0123 with number 1, although nothing marks where the area ends.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> pairs{
        {{"--surname-like", "smi*"}, {"--surname", "smith"}},
        {{"--surname-like", "?mith"}, {"--surname", "Smith"}},
        {{"--surname-near", "Smiht"}, {"--surname", "smith"}},
        {{"--surname-near", "Smiht", "--distance", "0"}, {"--surname", "smiht"}},
        {{"--sounds-like", "Schmitt"}, {"--surname", "smith"}},
        {{"--first-name", "JOHN"}, {"--postal", "9999ZZ"}},
        {{"--first-name-like", "J?hn"}, {"--postal", "9999ZZ"}},
        {{"--phone", "(012) 34 56"}, {"--area", "012", "--number", "3456"}},
        {{"--phone", "+31 (0)13/3456", "--country-code", "31"}, {"--area", "013", "--number", "3456"}},
        {{"--phone", "01231"}, {"--area", "0123", "--number", "1"}},
    };
    for (const auto& [looser, exact] : pairs) {
        const Outcome found = directory().find(looser);
        const Outcome expected = directory().find(exact);
        // Comparing the status as well separates a search that found nothing (1) from one that was
        // refused (2), both of which print no rows.
        EXPECT_EQ(found.exitCode, expected.exitCode) << looser.front() << " " << looser[1] << ": " << found.err;
        EXPECT_EQ(found.out, expected.out) << looser.front() << " " << looser[1];
    }
    // The two are SMITH at 012-7777 and smith at 013-3456; case plays no part.
    EXPECT_EQ(directory().find({"--surname-like", "smi*", "--count"}).out, "2\n");
}

// config.xml's phone/country-code is --country-code's default, for --phone
// and a queries file; the command line's wins, and a bad one is refused only
// where it would be used.
TEST(FindLookups, TheSettingsCountryCodeIsTheDefault) {
    // The inserted text first closes <data>, then writes the phone element and opens <data> again,
    // so that the closing tag which follows in the settings still has a partner.
    const auto directoryWith = [](std::string_view countryCode) {
        // The element beside <data>, inside which the settings are written.
        return testing::DataDirectory(
            {towns, streets, subscribers}, "|",
            "</data><phone><country-code>" + std::string(countryCode) + "</country-code></phone><data>");
    };
    // A plain DataDirectory supplies only the arguments with its settings, so the run is made
    // here.
    const auto find = [](const testing::DataDirectory& data, std::vector<std::string> arguments) {
        return runProgram(QUORVALE_FIND_EXE, data.withConfig(std::move(arguments)));
    };
    const testing::DataDirectory netherlands = directoryWith("31");
    // The exact search in the shared directory, whose settings add no country code, gives the
    // reference. It must find a row, or the comparisons below could hold between empty outputs.
    const Outcome expected = directory().find({"--area", "013", "--number", "3456"});
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
    EXPECT_EQ(find(netherlands, {"--phone", "+31 (0)13/3456"}).out, expected.out);
    EXPECT_EQ(find(netherlands, {"--phone", "0031 13 3456"}).out, expected.out);
    // The count line reads set 1, one row: the default reaches the numbers in a queries file too.
    const Outcome sets =
        find(netherlands, {"--queries", netherlands.dir.write("sets.tsv", "phone\n+31 13 3456\n"), "--count"});
    EXPECT_EQ(sets.exitCode, 0) << sets.err;
    EXPECT_EQ(sets.out, "1\t1\n");
    // If the settings won, the number would fit country 31 and be found; the refusal naming 49
    // shows which value was used.
    const Outcome overridden = find(netherlands, {"--phone", "+31 13 3456", "--country-code", "49"});
    EXPECT_EQ(overridden.exitCode, 2);
    EXPECT_NE(overridden.err.find("--phone is not a number of country 49"), std::string::npos) << overridden.err;

    // "0031" breaks both rules of the message: it has four digits and begins with 0.
    const testing::DataDirectory bad = directoryWith("0031");
    // The number is national and needs no country code, but --phone is a place where the default
    // would be used, so the bad value is refused and the message names the settings file.
    const Outcome refused = find(bad, {"--phone", "013 3456"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, "quorvale-find: " + bad.configPath +
                               ": phone/country-code takes a country code of 1 to 3 digits, the first not 0 (31, "
                               "49), not \"0031\"\n");
    // Without --phone or --queries the bad value plays no part and the search succeeds.
    EXPECT_EQ(find(bad, {"--area", "013", "--number", "3456"}).out, expected.out);
    // A country code on the command line takes the place of the bad one, so the settings no longer
    // cause a refusal.
    EXPECT_EQ(find(bad, {"--phone", "013 3456", "--country-code", "31"}).out, expected.out);
}

TEST(FindLookups, RefusesWhatIsNoPatternNameOrNumberAndSaysWhy) {
    // Two phone literals are broken before the 3 because it is a hex digit and would extend the
    // escape. The refused character is shown in a form that suits it: a control character as \x01,
    // a letter in quotes, one beyond ASCII by its code point and itself. The bytes E2 80 92 are
    // U+2012, a dash that looks like the hyphen a phone may hold.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refusals{
        {{"--surname-like", ""}, "--surname-like: an empty pattern"},
        {{"--first-name-like", "Ann\\"},
         "--first-name-like: the pattern ends in a \\ with nothing to make literal (\\\\ stands for a \\)"},
        {{"--surname-near", "Berg", "--distance", "4"}, "--distance takes 0 to 3, not '4'"},
        {{"--surname-near", "Berg", "--distance", "x"}, "--distance takes 0 to 3, not 'x'"},
        {{"--surname", "Berg", "--distance", "1"}, "--distance needs --surname-near"},
        {{"--surname-near", ""}, "--surname-near takes a name, not an empty text"},
        {{"--sounds-like", "123"}, "--sounds-like: the name has no letter to compare the sound of"},
        {{"--sounds-like", "-"}, "--sounds-like: the name has no letter to compare the sound of"},
        {{"--phone",
          "012\x01"
          "3"},
         "--phone takes digits, blanks and - / . ( ) with one + first, not \\x01"},
        {{"--phone",
          "012\xE2\x80\x92"
          "3"},
         "--phone takes digits, blanks and - / . ( ) with one + first, not U+2012 (\xE2\x80\x92)"},
        {{"--phone", "012 x"}, "--phone takes digits, blanks and - / . ( ) with one + first, not 'x'"},
        {{"--phone", ""}, "--phone holds no digit"},
        {{"--phone", "+31 12 3456"},
         "--phone is international (+ or 00 first): give the directory's country with --country-code"},
        {{"--phone", "+49 12", "--country-code", "31"},
         "--phone is not a number of country 31: it should begin with +31 or 0031"},
        {{"--phone", "1", "--country-code", "0"},
         "--country-code takes a country code of 1 to 3 digits, the first not 0 (31, 49), not '0'"},
        {{"--surname", "x", "--country-code", "31"}, "--country-code needs --phone or --queries"},
        {{"--first-name", "\xC4\x80"},
         "--first-name: the value cannot be written in the code page windows-1252: it has no U+0100 (\xC4\x80)"},
    };
    for (const auto& [arguments, message] : refusals) {
        const Outcome outcome = directory().find(arguments);
        EXPECT_EQ(outcome.exitCode, 2) << message;
        // The first line has to match in full; a usage text after it is not looked at.
        EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n')), "quorvale-find: " + message);
        EXPECT_EQ(outcome.out, "");
    }
}

TEST(FindQueries, TheStructuredFormatsGiveTheSetsNumberInAFirstColumn) {
    // The set's number gets a column named query in front of the usual ones. Unlike the saved
    // format, tsv is UTF-8: the byte \xC9 of the data comes out as \xC3\x89.
    const Outcome tsv = directory().findSets("surname\nberg\nsmith\n", {"--format", "tsv"});
    EXPECT_EQ(tsv.exitCode, 0) << tsv.err;
    EXPECT_EQ(tsv.out,
              "query\tphone\tname\ttown\tstreet\thouse_number\tpostal_code\n"
              "1\t012-3456\tAnna  Berg\tSpringfield\tHigh Street\t-7\t1234AB\n"
              "2\t012-7777\tSMITH\tSpringfield\tMain Street\t12\t1234AB\n"
              "2\t013-3456\tJohn Q smith\t\xC3\x89"
              "cole-ville\tRue \xC3\xA9t\xC3\xA9\t3\t9999ZZ\n");
    const Outcome jsonl = directory().findSets("surname\nberg\n", {"--format", "jsonl"});
    // The number is a JSON number without quotes, and it is the first member of the object.
    EXPECT_EQ(jsonl.out.rfind("{\"query\":1,\"phone\":\"012-3456\"", 0), 0u) << jsonl.out;
}

TEST(FindQueries, CountPrintsEverySetsCountInSetOrder) {
    // 1234AB is the postal code of 012-3456, 012-7777 and 099-3456, hence 3. A set that finds
    // nothing still gets its line with 0, and one set with a row is enough for status 0.
    const Outcome some = directory().findSets("postal\tsurname\n1234AB\n\tnobody\n\tSmith\n", {"--count"});
    EXPECT_EQ(some.exitCode, 0) << some.err;
    EXPECT_EQ(some.out, "1\t3\n2\t0\n3\t2\n");
    // With no row in any set the status is 1, yet the counts are printed all the same.
    const Outcome none = directory().findSets("postal\tsurname\n1234AC\n\tnobody\n", {"--count"});
    EXPECT_EQ(none.exitCode, 1) << none.err;
    EXPECT_EQ(none.out, "1\t0\n2\t0\n");
}

TEST(FindQueries, NothingFoundIsExitStatus1) {
    const Outcome outcome = directory().findSets("surname\nnobody\n");
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    // Finding nothing is not an error, so standard error stays empty too.
    EXPECT_EQ(outcome.err, "");
}

TEST(FindQueries, ReadsTheSetsFromStandardInputForADash) {
    // write returns the file's path, and that path is handed on as the program's standard input.
    // Two of the records have town 12, which gives the count.
    const std::string sets = directory().dir.write("stdin.tsv", "town\n12\n");
    const Outcome outcome = directory().find({"--queries", "-", "--count"}, sets);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "1\t2\n");
}

// A file of several ranges of the parallel scan: the rows and the counts are
// those of one thread, whatever the number of threads.
TEST(FindQueries, GivesTheSameRowsAndCountsOnEveryNumberOfThreads) {
    std::string subscriberText;
    // The text grows to 12 MiB, at about 85 bytes a record some 147,000 records. The phone numbers
    // count up from 100000, so each occurs once.
    for (int i = 0; subscriberText.size() < (std::size_t{12} << 20); ++i) {
        // Each third record goes to town 12, the rest to town 7. The padding makes the file large
        // with fewer records.
        subscriberText += "012-" + std::to_string(100000 + i) + (i % 3 == 0 ? ";12;0" : ";7;1") +
                          ";;1;;1234AB;Berg;Anna;van der Padding Padding Padding Padding Padding;\n";
        // Some records take two lines, so a range of the scan cannot treat each line start as the
        // start of a record.
        if (i % 1000 == 0) {
            subscriberText += "a second line of the record above\n";
        }
    }
    testing::TempDir dir;
    const std::string xml =
        "<?xml version=\"1.0\"?><quorvale><export><file><seperator>|</seperator></file>"
        "</export><data><location><town.txt>" +
        dir.write("towns.dat", towns) + "</town.txt><street.txt>" + dir.write("streets.dat", streets) +
        "</street.txt><subscriber.txt>" + dir.write("subscribers.dat", subscriberText) +
        "</subscriber.txt></location></data></quorvale>";
    const std::string config = dir.write("settings.xml", xml);
    // The sets are 1: town 12, 2: number 150001, 3: a surname that does not occur, 4: town 7 with
    // number 150002. Number 150001 is i = 50001, a multiple of 3, so that record is in town 12 and
    // belongs to sets 1 and 2. For 150002 the remainder is 1, which puts it in town 7 as set 4
    // asks.
    const std::string sets = dir.write("sets.tsv", "town\tnumber\tsurname\n12\n\t150001\n\t\tnobody\n7\t150002\n");
    std::string rows;
    std::string counts;
    // One thread comes first because its output is the reference for the others.
    for (const char* threads : {"1", "2", "5"}) {
        const Outcome written =
            runProgram(QUORVALE_FIND_EXE, {"--config", config, "--queries", sets, "--threads", threads});
        const Outcome counted =
            runProgram(QUORVALE_FIND_EXE, {"--config", config, "--queries", sets, "--count", "--threads", threads});
        ASSERT_EQ(written.exitCode, 0) << written.err;
        ASSERT_EQ(counted.exitCode, 0) << counted.err;
        // Empty only on the first turn: status 0, asserted above, means that rows were found.
        if (rows.empty()) {
            rows = written.out;
            counts = counted.out;
            continue;
        }
        // The texts are compared outside EXPECT_EQ, which on a failure would print both of these
        // large outputs; the line after it compares four short lines and can afford that.
        EXPECT_TRUE(written.out == rows) << "threads " << threads;
        EXPECT_EQ(counted.out, counts) << "threads " << threads;
    }
    // The counts are those of the rows written.
    std::vector<std::size_t> perSet(4, 0);
    // Each step goes to the character after a line end. The line end of the last row brings at to
    // the size of the text and so ends the loop.
    for (std::size_t at = 0; at < rows.size(); at = rows.find('\n', at) + 1) {
        // The set number is read from a single digit, '4' giving index 3, which holds as long as
        // there are at most nine sets; the vector has room for the four used here.
        ++perSet[static_cast<std::size_t>(rows[at] - '1')];
    }
    // Only the first count is taken from the rows. The others follow from the data: one record
    // each for the two numbers and none for the unknown surname.
    EXPECT_EQ(counts, "1\t" + std::to_string(perSet[0]) + "\n2\t1\n3\t0\n4\t1\n");
    // Makes sure the first set has rows throughout the large file, so that the comparison between
    // thread counts has an order to get wrong.
    EXPECT_GT(perSet[0], 10000u);
    // The first set's rows are those of the single search in one pass.
    const Outcome single = runProgram(QUORVALE_FIND_EXE, {"--config", config, "--town", "12", "--threads", "1"});
    std::string firstSet;
    for (std::size_t at = 0; at < rows.size();) {
        const std::size_t end = rows.find('\n', at) + 1;
        // Two characters, the digit and the separator, are compared and then cut off, which leaves
        // the row as the single search writes it.
        if (rows.compare(at, 2, "1|") == 0) {
            firstSet += rows.substr(at + 2, end - at - 2);
        }
        at = end;
    }
    EXPECT_TRUE(firstSet == single.out);
}

struct QueryRefusal {
    // Used as the name of the set file and as the last part of the test's name. It therefore has
    // to be unique, and made of letters, digits and underscores as GoogleTest requires.
    const char* name;
    std::string sets;               // written to the set file
    std::vector<std::string> more;  // further arguments
    std::string error;              // standard error, the set file's path as FILE
};

// The leading :: is needed: inside this namespace plain testing means quorvale::testing, not
// GoogleTest's namespace.
class FindQueriesRefusal : public ::testing::TestWithParam<QueryRefusal> {};

TEST_P(FindQueriesRefusal, ExitsWithStatus2AndSaysWhy) {
    const QueryRefusal& c = GetParam();
    // Each case has a file of its own, so the cases do not overwrite each other's sets in the
    // shared folder.
    const std::string path = directory().dir.write(std::string(c.name) + ".tsv", c.sets);
    std::vector<std::string> arguments = {"--queries", path};
    arguments.insert(arguments.end(), c.more.begin(), c.more.end());
    const Outcome outcome = directory().find(arguments);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.out, "");
    // The path is known only at run time, so the first FILE in a copy of the text is replaced by
    // it: "FILE:1:" becomes the path followed by ":1:".
    std::string error = c.error;
    if (const std::size_t at = error.find("FILE"); at != std::string::npos) {
        error.replace(at, 4, path);
    }
    // Only the start is compared, as long as the expected text. That allows the last case to stop
    // at "usage: " without repeating the whole usage.
    EXPECT_EQ(outcome.err.substr(0, error.size()), error) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FindQueriesRefusal,
    ::testing::Values(
        QueryRefusal{"unknown_column",
                     "area\tfax\n",
                     {},
                     "quorvale-find: FILE:1: unknown column \"fax\" (the columns are area, number, town, "
                     "street, postal, surname, first_name, sounds_like, phone)\n"},
        QueryRefusal{
            "repeated_column", "area\tarea\n", {}, "quorvale-find: FILE:1: column \"area\" is named twice\n"},
        QueryRefusal{"line_without_criterion",
                     "area\tnumber\n012\n\t\n",
                     {},
                     "quorvale-find: FILE:3: no criterion in this set\n"},
        QueryRefusal{"street_without_town", "town\tstreet\n\t1\n", {}, "quorvale-find: FILE:2: street needs town\n"},
        QueryRefusal{
            "too_many_cells", "area\n1\t2\n", {}, "quorvale-find: FILE:2: 2 cells, but the header names 1 column\n"},
        QueryRefusal{"outside_the_code_page",
                     "surname\n\xC4\x80\n",
                     {},
                     "quorvale-find: FILE:2: surname: the value cannot be written in the code page windows-1252: "
                     "it has no U+0100 (\xC4\x80)\n"},
        QueryRefusal{"saved_in_windows_1252",
                     "area\tsurname\n012\tJansen\n013\tM\xFCller\n",
                     {},
                     "quorvale-find: FILE:3: line 3 is not UTF-8 (byte 0xFC at column 6); save the file as UTF-8\n"},
        QueryRefusal{
            "with_a_search_option",
            "area\n012\n",
            {"--surname", "Berg"},
            "quorvale-find: --queries takes no other search option, no listing and no --read-only-pass\nusage: "}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A file as a spreadsheet saves it finds what the tab-separated file finds:
// ";" cells, quotes, a blank last line, and phone numbers whose leading 0 the
// spreadsheet dropped, read with it and said so once on standard error.
TEST(FindQueries, ReadsAFileAsASpreadsheetSavesIt) {
    // The reference file is tab-separated and has its leading zeros, so nothing has to be mended
    // and standard error stays empty.
    const Outcome expected =
        directory().findSets("surname\tphone\nberg\n\t0123456\n\t0133456\n", {"--country-code", "31"});
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
    EXPECT_EQ(expected.err, "");
    // The text begins with the UTF-8 byte order mark, and the column names are capitalised. 123456
    // is read as 0123456, which is 012-3456, and 133456 as 0133456, which is 013-3456.
    const Outcome saved = directory().findSets("\xEF\xBB\xBFSurname;Phone\r\n\"berg\";\r\n;123456\r\n;133456\r\n\r\n",
                                               {"--country-code", "31"});
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(saved.out, expected.out);
    EXPECT_EQ(saved.err, "quorvale-find: " + directory().dir.file("sets.tsv") +
                             ":3: 2 phone numbers of digits without the leading 0 that a spreadsheet drops read "
                             "with it\n");
}

TEST(FindQueriesRefusal, AMissingSetFileIsAnError) {
    // The name is only formed here and nothing is written under it, so the open fails with ENOENT.
    const std::string path = directory().dir.file("absent.tsv");
    const Outcome outcome = directory().find({"--queries", path});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.err, "quorvale-find: cannot open " + path + ": " + std::strerror(ENOENT) + "\n");
}

TEST(FindQueriesRefusal, AnUnreadableTownFileIsAnErrorAndTheRowsAreStillWritten) {
    // A directory of its own, because the next line removes its town file; doing so in the shared
    // one would break the tests that run after this.
    QueryDirectory broken;
    std::filesystem::remove(broken.dir.file("towns.dat"));
    const Outcome outcome = broken.findSets("surname\nberg\n");
    EXPECT_EQ(outcome.exitCode, 2);
    // The row keeps its place with an empty town cell, and the street is still found because it is
    // looked up by the town's number. Rows alone do not mean success: the status is 2 all the
    // same.
    EXPECT_EQ(outcome.out, "1|012-3456|Anna  Berg||High Street|-7|1234AB\n");
    EXPECT_NE(outcome.err.find("towns.dat"), std::string::npos) << outcome.err;
}

TEST(FindQueriesRefusal, AMissingConfigFileIsAnError) {
    // The queries are to come from standard input, but the settings file is not there, which alone
    // has to give status 2.
    const Outcome outcome =
        runProgram(QUORVALE_FIND_EXE, {"--config", directory().dir.file("absent.xml"), "--queries", "-"});
    EXPECT_EQ(outcome.exitCode, 2);
}

}  // namespace
}  // namespace quorvale

#endif  // QUORVALE_FIND_EXE
