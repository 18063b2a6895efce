// The loose criteria (patterns, first names, near spellings, sounds-alike,
// phone numbers) through the scan, against the slow models: on a file of
// awkward records, every criterion must find exactly the records whose field
// the model accepts, with every way of examining the blocks, at every window
// from the smallest, and on threads with ranges split anywhere.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/CollectedScans.h"
#include "common/NamedCriteria.h"
#include "common/ReferenceBulk.h"
#include "common/ReferenceLookups.h"
#include "common/ReferenceScan.h"
#include "common/ScanHelpers.h"
#include "common/TempFile.h"
#include "core/LooseCriteria.h"
#include "scan/ParallelScan.h"
#include "scan/SearchRanges.h"
#include "scan/SubscriberScan.h"
#include "search/NearSpelling.h"
#include "search/PhoneNumber.h"

namespace quorvale {
namespace {

using testing::CollectingRangeSink;
using testing::CollectingSink;
using testing::GoOnHost;
using testing::ReferenceRecord;
using testing::Row;
using testing::scanRows;
using testing::testTowns;

using testing::windows1252;

// Surnames and first names spelt many ways, phone numbers split anywhere,
// records of two lines, with few fields, with CR LF, without a last LF.
const std::string lookupFile =
    "020-1234567;7;0;;1;;1000AA;Jansen;Anna;\n"
    "0201-234567;7;0;;2;;1000AA;Janssen;Anne;\r\n"
    "020-123-4567;7;1;;3;;1000AA;Jasnen;ANNA;\n"
    "0201234567;7;1;;4;;1000AA;Hansen;Jan;\n"
    "0-201234567;12;0;;5;;2000BB;Jans*;;\n"
    "030-7654321;12;0;;6;;2000BB;Meyer;Bj\xF6rn;\n"
    "continued on a second line;\n"
    "030-7654322;12;0;;7;;2000BB;Maier;Anna Maria;\n"
    "030-7654323;12;0;;8;;2000BB;M\xFCller-L\xFC"
    "denscheidt;Hans;\n"
    "030-7654324;12;0;;9;;2000BB;Mueller;hans\n"
    ";second line;\n"
    "040-1;7;0;;10;;3000CC;1234;;\n"
    "040-2;7;0;;11;;3000CC;;Anna;\n"
    "040-3;7;0;;12;;3000CC\n"
    "040-4;7;0;;13;;3000CC;JANSEN\n"
    "\n"
    "040-5;7;0;;14;;3000CC;Schmitt;Ann\xE9;\n"
    "040-6;7;0;;15;;3000CC;Schmidt;\\;\n"
    "040-7;7;0;;16;;3000CC;Jan;An;\n"
    "040-8;7;0;;17;;3000CC;Jansenn;Anna\r\n"
    "040-9;7;0;;18;;3000CC;J\xC4NSEN;A?na";

// The model takes the texts the criterion compares, as the reference reads
// them: a name plain and folded, the surname also after its prefix.
struct LooseCase {
    // Becomes the suffix of the test's name, so it must be unique in the list and made of letters,
    // digits and underscores.
    const char* name;
    LooseCriterion criterion;
    // Called by modelAccepts with a text that has already been prepared for the field: surname
    // texts and first names as the reference reads them, the phone field raw. A model therefore
    // has to prepare its own search text, and the field's text only where it compares something
    // other than that form.
    std::function<bool(std::string_view text)> model;
    std::size_t expected;  // rows at the real window
    // The directory's names cannot answer it: it meets a record without the
    // field, which no search for names finds.
    bool meetsAMissingField = false;
};

using testing::firstName;
using testing::letters1252;
using testing::loose;
using testing::near;
using testing::pattern;
using testing::phone;
using testing::soundsLike;

// Pairs a criterion for the scan with a predicate built from the reference functions. Both are
// given the same search text, so a change to one string in a row must be made to the other as
// well. The number after them is the count of matching records in lookupFile, and has to be
// counted again when a record is added there.
std::vector<LooseCase> looseCases() {
    using testing::referenceGlob;
    using testing::referenceOsaDistance;
    const auto fold = [](const std::string& text) { return testing::referenceFolded(text, windows1252()); };
    // The search text is taken by value here and in the builders below, and copied into the inner
    // lambda, because the predicates live on in the LooseCase objects long after this function has
    // returned. Only the pattern is folded, since the field arrives folded.
    const auto glob = [fold](std::string text) {
        return [text, fold](std::string_view f) { return referenceGlob(fold(text), f); };
    };
    // The distance is taken between base letters, not between folded ones, so accents cost
    // nothing. Jansen within 0 finds Jansen, JANSEN and J\xC4NSEN, which makes 3. Within 1 come
    // Janssen (an insertion), Jasnen (one swap), Hansen (a substitution) and Jansenn, which makes
    // 7. Within 2 comes Jans*, with one substitution and one deletion, and within 3 comes Jan,
    // with three deletions, which gives 8 and 9.
    const auto within = [](std::string text, int n) {
        const auto base = [](std::string_view t) { return testing::referenceBaseLetters(t, windows1252()); };
        return [text, n, base](std::string_view f) { return referenceOsaDistance(base(text), base(f)) <= n; };
    };
    // Equal codes count as a match, but an empty code is refused first: two texts without a code
    // would otherwise compare equal, and a record with no surname could match a search text that
    // has no code either. Hansen is among the six for Jansen, as the code passes over the H and
    // both names give 0686, while Jasnen gives 0866.
    const auto sounds = [](std::string text) {
        return [text](std::string_view f) {
            const std::string code = testing::referenceCologne(f, windows1252());
            return !code.empty() && code == testing::referenceCologne(text, windows1252());
        };
    };
    // The phone field is compared as it stands in the record, because the place of its "-"
    // matters. 0201234567 is found as 020-1234567, 0201-234567 and 0-201234567, but not in the
    // field that has no "-".
    const auto digits = [](std::string text) {
        return [text](std::string_view f) { return testing::referencePhoneField(f, text); };
    };
    const auto givenName = [fold](std::string text) {
        return [text, fold](std::string_view f) {
            return testing::referenceGivenName(fold(text), std::string(f), false);
        };
    };
    // Some counts depend on unusual records. The lone star finds all 18, among them the record
    // that ends before its surname, which reads as an empty one. Ab within 2 finds that record,
    // the one with an empty surname, and Jan, which is one insertion and one substitution away.
    // The long literals are broken after \xFC because the d and e that follow would be read as
    // further hex digits.
    return {
        {"surname_prefix", pattern(surnameField, "Jans*"), glob("Jans*"), 5},
        {"surname_escaped_star", pattern(surnameField, "Jans\\*"), glob("Jans\\*"), 1},
        {"surname_star_alone", pattern(surnameField, "*"), glob("*"), 18, true},
        {"surname_inner_wildcards", pattern(surnameField, "M?*er"), glob("M?*er"), 3},
        {"surname_suffix", pattern(surnameField, "*sen"), glob("*sen"), 5},
        {"surname_longer_than_every_field", pattern(surnameField, "Jansen-Janssen-Jasnen*"),
         glob("Jansen-Janssen-Jasnen*"), 0},
        {"surname_eight_bit", pattern(surnameField, "M\xFC*"), glob("M\xFC*"), 1},
        {"first_name_pattern", pattern(firstNameField, "Ann?"), glob("Ann?"), 6},
        {"first_name_pattern_question_mark", pattern(firstNameField, "A\\?na"), glob("A\\?na"), 1},
        {"first_name_pattern_two_lines", pattern(firstNameField, "hans*"), glob("hans*"), 2},
        {"first_name", firstName("anna"), givenName("anna"), 5},
        {"first_name_eight_bit_folded", firstName("ANN\xC9"), givenName("ANN\xC9"), 1},
        {"near_0", near("Jansen", 0), within("Jansen", 0), 3},
        {"near_1", near("Jansen", 1), within("Jansen", 1), 7},
        {"near_2", near("Jansen", 2), within("Jansen", 2), 8},
        {"near_3", near("Jansen", 3), within("Jansen", 3), 9},
        {"near_swapped", near("Jasnen", 1), within("Jasnen", 1), 4},
        {"near_short_name", near("Ja", 1), within("Ja", 1), 1},
        {"near_eight_bit", near("J\xC4nsen", 1), within("J\xC4nsen", 1), 7},
        {"near_the_empty_surname", near("Ab", 2), within("Ab", 2), 3, true},
        {"sounds_like_jansen", soundsLike("Jansen"), sounds("Jansen"), 6},
        {"sounds_like_meier", soundsLike("Meier"), sounds("Meier"), 2},
        {"sounds_like_mueller",
         soundsLike("M\xFCller-L\xFC"
                    "denscheidt"),
         sounds("M\xFCller-L\xFC"
                "denscheidt"),
         1},
        {"sounds_like_schmidt", soundsLike("Schmidt"), sounds("Schmidt"), 2},
        {"phone_any_split", phone("0201234567"), digits("0201234567"), 3},
        {"phone_short", phone("0401"), digits("0401"), 1},
        {"phone_one_digit_a_local_number", phone("5"), digits("5"), 1},
        {"phone_local_number", phone("1234567"), digits("1234567"), 1},
        {"phone_local_number_of_a_short_field", phone("1"), digits("1"), 1},
    };
}

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failure would show the bytes of the struct instead of the case's name.
void PrintTo(const LooseCase& c, std::ostream* out) { *out << c.name; }

// Decides for the model whether a split record matches, by giving the predicate the text that
// belongs to the criterion's field. Fields other than the surname and the first name are passed on
// unchanged; in this list that is the phone number.
bool modelAccepts(const LooseCase& c, const SubscriberRecord& record) {
    const auto& f = record.fields;
    switch (c.criterion.field) {
        case surnameField: {
            const std::vector<std::string> texts =
                testing::referenceSurnameTexts(f[surnameField], f[prefixField], windows1252());
            // One matching text is enough. A surname with a prefix is offered in more than one
            // form, so the record is accepted whether the search text has the prefix or not.
            return std::any_of(texts.begin(), texts.end(), c.model);
        }
        case firstNameField:
            return c.model(testing::referenceFolded(testing::referencePlain(f[firstNameField]), windows1252()));
        default:
            return c.model(f[static_cast<std::size_t>(c.criterion.field)]);
    }
}

// The rows of the records whose texts the model accepts.
std::vector<Row> modelRows(const std::vector<ReferenceRecord>& records, const LooseCase& c, std::size_t window) {
    std::vector<Row> rows;
    // The expected rows are composed by the same builder type that the program has for its
    // results, so a comparison with the scan's rows checks which records were found and in what
    // order, not how a row is laid out.
    ResultRowBuilder builder(testTowns());
    for (const ReferenceRecord& record : records) {
        SubscriberRecord fields;
        splitRecord(record.text, fields);
        // A record that needs a larger window than the one under test is left out of the
        // expectation even if its text matches. That makes the comparison hold at small windows
        // too, where the scan is not expected to report such a record.
        if (record.window > window || !modelAccepts(c, fields)) {
            continue;
        }
        rows.push_back(testing::copyRow(builder.compose(fields)));
    }
    return rows;
}

// The case's criterion alone, and the file in a folder of the test's own.
class LooseCriteria : public ::testing::TestWithParam<LooseCase> {
protected:
    // Runs once for each case, on a new fixture object, so no criterion is carried over from one
    // case to the next. The letters are the scan's counterpart of the windows1252() table that the
    // model reads the eight-bit names with.
    void SetUp() override {
        criteria.letters = letters1252();
        criteria.addLoose(GetParam().criterion);
    }

    SearchCriteria criteria;
    // Must stay declared before path: members are initialised in the order of their declaration,
    // and path is the result of writing into this folder.
    testing::TempDir dir;
    const std::string path = dir.write("subscriber.txt", lookupFile);
};

// Compares the scan with the model at 40 successive window sizes for each of the three methods,
// then once more at the default size. The assertions end the test at the first difference, so the
// message names the smallest window that fails for that method.
TEST_P(LooseCriteria, FindWhatTheModelFindsEveryWayTheFileIsExamined) {
    const LooseCase& c = GetParam();
    const std::vector<ReferenceRecord> records = testing::referenceRecords(lookupFile);
    const std::size_t smallest = testing::smallestWindow(records);
    for (const ScanMethod method : {ScanMethod::automatic, ScanMethod::literalFirst, ScanMethod::recordWalk}) {
        for (std::size_t window = smallest; window < smallest + 40; ++window) {
            // Worked out again for each window, because the set of records that fit grows with it.
            // The smallest window comes from the records themselves, so the loop follows when
            // lookupFile changes.
            const std::vector<Row> expected = modelRows(records, c, window);
            ASSERT_EQ(scanRows(path, criteria, window, method), expected)
                << "window " << window << ", method " << static_cast<int>(method);
            // Counting is requested separately from collecting rows, so the two results must be
            // held to the same expectation.
            ASSERT_EQ(testing::scanCount(path, criteria, window, method), expected.size())
                << "counted, window " << window << ", method " << static_cast<int>(method);
        }
        const std::vector<Row> all = scanRows(path, criteria, LineBlockReader::defaultWindowSize, method);
        ASSERT_EQ(all, modelRows(records, c, LineBlockReader::defaultWindowSize));
        // The fixed number guards against an error that the scan and the model have in common.
        // Without it, two results that are empty or too large in the same way would pass.
        EXPECT_EQ(all.size(), c.expected);
    }
}

// Cuts the file into ranges at many offsets and requires the same rows in the same order as the
// model gives for the file as a whole.
TEST_P(LooseCriteria, FindTheSameOnThreadsWithRangesSplitAnywhere) {
    const LooseCase& c = GetParam();
    const std::vector<Row> expected =
        modelRows(testing::referenceRecords(lookupFile), c, LineBlockReader::defaultWindowSize);
    for (std::uint64_t step : {std::uint64_t{7}, std::uint64_t{31}, std::uint64_t{100}}) {
        // Declared ahead of workers because the sinks they create hold on to this vector. It is
        // new for each step, so rows of one split cannot hide what is missing from the next.
        std::vector<Row> rows;
        SearchRangeWorkers workers(criteria, testTowns(),
                                   [&] { return std::make_unique<CollectingRangeSink>(rows); });
        ParallelScanOptions options;
        options.threads = 3;
        // Here near is a byte offset, and it hides the function of that name inside the loop. The
        // offsets take no notice of lines: 7 lies within the first phone number, and 31 between
        // the s and the e of the first Jansen.
        for (std::uint64_t near = step; near < lookupFile.size(); near += step) {
            options.splitNear.push_back(near);
        }
        const ParallelScanResult result = runParallelScan(
            path, workers, [](std::string_view) { return true; }, options);
        ASSERT_TRUE(result.opened);
        // Makes sure the file was really divided; a run in one range would give the right rows
        // without testing anything about the borders.
        EXPECT_GT(result.ranges, 1u);
        EXPECT_EQ(rows, expected) << "split every " << step;
        // The workers' own total must agree as well, so a record met from both sides of a border
        // may not be counted twice.
        EXPECT_EQ(workers.matchCount(), expected.size());
    }
}

// With the file's names at hand, a criterion the list answers is searched
// for by its picked names: the same rows at every window, every way of
// examining the blocks, on threads.
TEST_P(LooseCriteria, FindTheSameWithTheDirectorysNames) {
    const LooseCase& c = GetParam();
    int given = 0;
    // Builds a second set of criteria from the first and the names that occur in the file. given
    // tells how many criteria received picked names, which is at most one here, as the fixture
    // adds a single criterion.
    const SearchCriteria named = testing::withPickedNames(criteria, testing::namesOfFile(path), given);
    // Checks that the names were used exactly when they can answer. For a criterion that also
    // accepts a record without the field it must be 0, since a search for names would miss that
    // record and lose a row.
    EXPECT_EQ(given, pickedFromNames(c.criterion) && !c.meetsAMissingField ? 1 : 0);
    const std::vector<ReferenceRecord> records = testing::referenceRecords(lookupFile);
    const std::size_t smallest = testing::smallestWindow(records);
    for (const ScanMethod method : {ScanMethod::automatic, ScanMethod::literalFirst, ScanMethod::recordWalk}) {
        // Steps of 7 give six windows for each method, from the smallest to 35 above it.
        for (std::size_t window = smallest; window < smallest + 40; window += 7) {
            ASSERT_EQ(scanRows(path, named, window, method), modelRows(records, c, window))
                << "window " << window << ", method " << static_cast<int>(method);
        }
    }
    std::vector<Row> rows;
    SearchRangeWorkers workers(named, testTowns(), [&] { return std::make_unique<CollectingRangeSink>(rows); });
    ParallelScanOptions options;
    options.threads = 3;
    // The second half repeats the search on three threads, with the picked names and a border near
    // every thirteenth byte.
    for (std::uint64_t near = 13; near < lookupFile.size(); near += 13) {
        options.splitNear.push_back(near);
    }
    ASSERT_TRUE(runParallelScan(
                    path, workers, [](std::string_view) { return true; }, options)
                    .opened);
    EXPECT_EQ(rows, modelRows(records, c, LineBlockReader::defaultWindowSize));
}

// The prefix Criteria keeps these suites apart in the test list from the plain TESTs below, which
// share the name LooseCriteria but neither use the fixture nor take a parameter.
INSTANTIATE_TEST_SUITE_P(Criteria, LooseCriteria, ::testing::ValuesIn(looseCases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Every spelling one or two edits from a few names, as surnames of a file:
// the pieces the literal search looks for must let through every record that
// the record walk finds.
TEST(LooseCriteria, NearNeedlesLetThroughEverySpellingWithinTheDistance) {
    // Holds letters in both cases and two separators. The "-" is ordinary text within a surname,
    // while the ";" would end the field and is dealt with after the second edit.
    const std::string alphabet = "aJnS;-";
    std::set<std::string> spellings;
    const auto edits = [&](const std::string& name) {
        std::set<std::string> out;
        // Runs one past the last letter so that insertion also happens at the end. The other edits
        // need a letter at i, or two for the swap, and their conditions also keep substr from
        // being given a start beyond the end, which would throw.
        for (std::size_t i = 0; i <= name.size(); ++i) {
            for (const char c : alphabet) {
                out.insert(name.substr(0, i) + c + name.substr(i));  // insertion
                if (i < name.size()) {
                    out.insert(name.substr(0, i) + c + name.substr(i + 1));  // substitution
                }
            }
            if (i < name.size()) {
                out.insert(name.substr(0, i) + name.substr(i + 1));  // deletion
            }
            if (i + 1 < name.size()) {
                out.insert(name.substr(0, i) + name[i + 1] + name[i] + name.substr(i + 2));  // swap
            }
        }
        return out;
    };
    for (const std::string name : {"Jansen", "Meyer", "Abc"}) {
        for (const std::string& once : edits(name)) {
            for (const std::string& twice : edits(once)) {
                // Tested after both edits, not after the first, so a ";" put in by one edit may
                // still be removed by the other. A spelling that keeps one would shift the fields
                // after it. The set takes care of spellings reached in several ways, and the name
                // itself is among them, by an insertion that is then deleted.
                if (twice.find(';') == std::string::npos) {
                    spellings.insert(twice);
                }
            }
        }
    }
    std::string file;
    int number = 0;
    for (const std::string& spelling : spellings) {
        // The running number gives each spelling a phone number of its own, so two rows can be
        // told apart in a failure and a lost record is not covered by another with the same
        // contents.
        file += "010-" + std::to_string(++number) + ";7;0;;;;1000AA;" + spelling + ";Anna;\n";
    }
    testing::TempDir dir;
    const std::string path = dir.write("subscriber.txt", file);
    for (const std::string name : {"Jansen", "Meyer", "Abc"}) {
        for (int distance = 0; distance <= highestNearDistance; ++distance) {
            SearchCriteria criteria;
            criteria.addLoose(near(name.c_str(), distance));
            // The record walk serves as the reference here in place of the model. A piece that is
            // too strict shows up as a row missing from the literal search.
            const std::vector<Row> walked =
                scanRows(path, criteria, LineBlockReader::defaultWindowSize, ScanMethod::recordWalk);
            const std::vector<Row> searched =
                scanRows(path, criteria, LineBlockReader::defaultWindowSize, ScanMethod::literalFirst);
            EXPECT_EQ(searched, walked) << name << " within " << distance;
            // Two empty results would be equal and prove nothing.
            EXPECT_FALSE(walked.empty()) << name << " within " << distance;
        }
    }
}

// Phone numbers split at every place, among others that share their digits.
TEST(LooseCriteria, PhoneNeedlesLetThroughEverySplitOfTheDigits) {
    // The shorter numbers occur inside the longest: 020123 and 0 at its start, 01 in its middle. A
    // search for them therefore meets many fields that contain the digits but must be refused.
    const std::vector<std::string> numbers{"0201234567", "020123", "01", "0"};
    std::string file;
    for (const std::string& digits : numbers) {
        // Goes up to and including the length, so the "-" also stands before the first digit and
        // after the last. For 01 the fields are -01, 0-1 and 01-, of which the first does not
        // begin a record, leaving 2, the number of digits.
        for (std::size_t split = 0; split <= digits.size(); ++split) {
            file += digits.substr(0, split) + "-" + digits.substr(split) + ";7;0;;;;1000AA;Berg;;\n";
            // The same split with one more digit: 0-19 holds the digits of 01 in order and must
            // still not be found for it.
            file += digits.substr(0, split) + "-" + digits.substr(split) + "9;7;0;;;;1000AA;Berg;;\n";
        }
    }
    testing::TempDir dir;
    const std::string path = dir.write("subscriber.txt", "9" + file);
    for (const std::string& digits : numbers) {
        SearchCriteria criteria;
        criteria.addLoose(phone(digits.c_str()));
        const std::vector<Row> walked =
            scanRows(path, criteria, LineBlockReader::defaultWindowSize, ScanMethod::recordWalk);
        EXPECT_EQ(scanRows(path, criteria, LineBlockReader::defaultWindowSize, ScanMethod::literalFirst), walked)
            << digits;
        // Every split but the one with the "-" first: a line that begins with
        // "-" continues the record before it (and the file's first record
        // has a 9 before it).
        EXPECT_EQ(walked.size(), digits.size()) << digits;
    }
}

// Surnames of every length around the near criterion's reach, alone and
// after prefixes that bring them into it or out of it, with blanks, marks
// and a letter that is two: the names picked and the records found are
// those of the model, with the names at hand as without.
TEST(LooseCriteria, NearNamesAtTheLengthBounds) {
    const std::vector<std::string> prefixes{"", "de", "van der", " \t ", "\xE6"};
    std::vector<std::string> surnames;
    // Thirteen lengths with five variants each make 65 surnames, and with the five prefixes 325
    // records. The lengths run from the empty surname to one letter more than the longest name
    // searched for, Jansenjanse.
    for (std::size_t length = 0; length <= 12; ++length) {
        const std::string stem = std::string("Jansenjansen").substr(0, length);
        surnames.push_back(stem);
        surnames.push_back(stem + "x");
        surnames.push_back("  " + stem);
        surnames.push_back(stem + "\xDF");   // ß: two base letters
        surnames.push_back(stem + "e\xCC");  // a letter and a byte of its own
    }
    std::string file;
    int number = 0;
    for (const std::string& prefix : prefixes) {
        for (const std::string& surname : surnames) {
            // The prefix is the field after the first name, although it is read in front of the
            // surname: Jansen with de there can be found as de Jansen.
            file += "010-" + std::to_string(++number) + ";7;0;;;;1000AA;" + surname + ";Anna;" + prefix + "\n";
        }
    }
    testing::TempDir dir;
    const std::string path = dir.write("subscriber.txt", file);
    const std::vector<ReferenceRecord> records = testing::referenceRecords(file);
    const auto base = [](std::string_view text) { return testing::referenceBaseLetters(text, windows1252()); };
    for (const char* name : {"Jansen", "de Jansen", "Ja", "Jansenjanse"}) {
        for (int distance = 0; distance <= highestNearDistance; ++distance) {
            SearchCriteria criteria;
            criteria.letters = letters1252();
            criteria.addLoose(near(name, distance));
            std::size_t expected = 0;
            for (const ReferenceRecord& record : records) {
                SubscriberRecord fields;
                splitRecord(record.text, fields);
                const std::vector<std::string> texts = testing::referenceSurnameTexts(
                    fields.fields[surnameField], fields.fields[prefixField], windows1252());
                // Adds one for a record however many of its texts are near enough, because the
                // scan reports a record once.
                expected += std::any_of(texts.begin(), texts.end(),
                                        [&](const std::string& text) {
                                            return testing::referenceOsaDistance(base(name), base(text)) <= distance;
                                        })
                                ? 1
                                : 0;
            }
            const std::vector<Row> walked =
                scanRows(path, criteria, LineBlockReader::defaultWindowSize, ScanMethod::recordWalk);
            // The model is compared by number only; the rows of the walk then serve as the
            // expectation for the search with names.
            EXPECT_EQ(walked.size(), expected) << name << " within " << distance;
            int given = 0;
            const SearchCriteria named = testing::withPickedNames(criteria, testing::namesOfFile(path), given);
            EXPECT_EQ(scanRows(path, named, LineBlockReader::defaultWindowSize, ScanMethod::automatic), walked)
                << name << " within " << distance << (given == 1 ? ", names given" : ", walked");
        }
    }
}

// A picked name found in a field other than its criterion's, after a prefix
// it needs, over a line end, or in a record that fails another criterion:
// with the names at hand each record is tested as the walk tests it.
TEST(LooseCriteria, APickedNameDecidesOnlyItsOwnField) {
    // Jansen stands here in the wrong places too: as a first name in 010-2, a prefix in 010-3 and
    // in the postcode's place in 010-4. Jansen within 1 must refuse those three, but take 010-1
    // and also 010-7, whose surname Hansen is one substitution away. With town 7 added, 010-7
    // drops out again.
    const std::string file =
        "010-1;7;0;;1;;1000AA;Jansen;Anna;\n"
        "010-2;7;0;;2;;1000AA;Berg;Jansen;\n"
        "010-3;7;0;;3;;1000AA;Berg;Anna;Jansen\n"
        "010-4;12;0;;4;;Jansen;Berg;Anna;\n"
        "010-5;7;0;;5;;1000AA;Berg;Anna;van\n"
        "010-6;7;0;;6;;1000AA;Berg;Anna;de\n"
        "010-7;12;0;;7;;1000AA;Hansen;Jansen;\n"
        "010-8;7;0;;8;;1000AA;Jansen\n"
        ";Anna;\n"
        "010-9;7;0;;9;;1000AA;Jensen;Anna\r\n"
        "010-10;7;0;;10;;1000AA;Anna;Jansen;de\n"
        "010-11;7;0;;11;;1000AA;Schmidt;Anna;\n"
        "010-12;7;0;;12;;1000AA;Berg;Schmitt;\n";
    testing::TempDir dir;
    const std::string path = dir.write("subscriber.txt", file);
    const struct {
        const char* name;
        std::vector<LooseCriterion> loose;
        const char* town;
    } cases[] = {
        {"near", {near("Jansen", 1)}, ""},
        {"near_in_a_town", {near("Jansen", 1)}, "7"},
        {"near_and_a_first_name", {near("Jansen", 1), firstName("Anna")}, ""},
        {"near_after_its_prefix", {near("van Berg", 1)}, ""},
        {"sounds_like", {soundsLike("Schmidt")}, ""},
        {"first_name_pattern", {pattern(firstNameField, "Jans?n")}, ""},
        {"first_name", {firstName("anna")}, "12"},
    };
    for (const auto& c : cases) {
        SearchCriteria criteria;
        criteria.letters = letters1252();
        criteria.slots[townSlot] = c.town;
        for (const LooseCriterion& loose : c.loose) {
            criteria.addLoose(loose);
        }
        // Made without picked names and by walking the records, so it does not depend on what is
        // tested below.
        const std::vector<Row> walked =
            scanRows(path, criteria, LineBlockReader::defaultWindowSize, ScanMethod::recordWalk);
        EXPECT_FALSE(walked.empty()) << c.name;
        int given = 0;
        const SearchCriteria named = testing::withPickedNames(criteria, testing::namesOfFile(path), given);
        // At least one criterion must have received names, or the comparison would only repeat the
        // search without them. More than one is possible, as a case may hold two criteria.
        ASSERT_GE(given, 1) << c.name;
        for (const ScanMethod method : {ScanMethod::automatic, ScanMethod::literalFirst}) {
            EXPECT_EQ(scanRows(path, named, LineBlockReader::defaultWindowSize, method), walked) << c.name;
        }
    }
}

// Combines a town with three loose criteria on different fields, where a record has to satisfy all
// four. 0-201234567 has the right digits as well, but is in town 12 and has no first name.
TEST(LooseCriteria, AndWithTheSlotsAndWithEachOther) {
    testing::TempDir dir;
    const std::string path = dir.write("subscriber.txt", lookupFile);
    SearchCriteria criteria;
    criteria.slots[townSlot] = "7";
    criteria.addLoose(soundsLike("Jansen"));
    criteria.addLoose(firstName("Anna"));
    criteria.addLoose(phone("0201234567"));
    const std::vector<Row> rows = scanRows(path, criteria, LineBlockReader::defaultWindowSize, ScanMethod::automatic);
    // 0201-234567 has Anne, 020-123-4567 other digits once its first "-" is
    // out, 0201234567 no "-" at all.
    ASSERT_EQ(rows.size(), 1u);
    // One row alone could still be the wrong one, so the phone number confirms which record it is.
    EXPECT_EQ(rows[0].cells[phoneCell], "020-1234567");
}

}  // namespace
}  // namespace quorvale
