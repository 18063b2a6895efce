/*
 * Checks how a record, a text of fields separated by ";", is split, matched against search
 * criteria and turned into the cells of a result row. splitRecord is first held against a plain
 * split, and then serves as the measure for fieldAt and nameFieldsOf, which find fields without
 * splitting the whole record into a SubscriberRecord. matchRecord splits while it tests, so its
 * tests look at splitCount as well as at the verdict. The row tests split first and hand the
 * fields to a ResultRowBuilder. Fields are views into the record, whose text must outlive them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/ScanHelpers.h"
#include "search/SubscriberRecord.h"

namespace quorvale {
namespace {

using testing::criteriaOf;

struct MatchCase {
    const char* name;
    std::string record;
    // Slots 1 to 9 stand for the field of the same index, though slot 3 is never compared. Slots
    // 10 and 0 share field 0: the area before its first dash and the number after it.
    std::map<int, std::string> slots;
    bool matches;
};

class MatchRecord : public ::testing::TestWithParam<MatchCase> {};

// Split as far as the tests go (for a caller that only counts) the verdict is
// the same.
TEST_P(MatchRecord, TestsEveryFilledSlot) {
    const MatchCase& c = GetParam();
    const SearchCriteria criteria = criteriaOf(c.slots);
    SubscriberRecord fields;
    EXPECT_EQ(matchRecord(c.record, criteria, fields), c.matches);
    // A second object, so that fields split by the first call cannot help the second one.
    SubscriberRecord tested;
    EXPECT_EQ(matchRecord(c.record, criteria, tested, testedFieldEnd(criteria)), c.matches);
}

// Twelve fields, two more than are split: field 9 is "van", and "rest" and "more" belong to no
// field.
const std::string berg = "012-345;7;3;x;10;y;12AB;Berg;Anna;van;rest;more";

// The first dash alone divides the phone field: "012-34-5" has the area 012 and the number 34-5.
// In "a@" against "A`" the second characters differ by the same bit as upper and lower case
// letters do, so a fold that flipped this bit without asking for a letter would match them. The
// line break "\r\n" counts as one blank, not two. The text with a NUL gives its length, 20,
// because a string made from a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchRecord,
    ::testing::Values(
        MatchCase{"no_criteria", berg, {}, true}, MatchCase{"area_and_number", berg, {{10, "012"}, {0, "345"}}, true},
        MatchCase{"area_prefix_is_not_the_area", berg, {{10, "01"}}, false},
        MatchCase{"longer_area_is_not_the_area", berg, {{10, "0123"}}, false},
        MatchCase{"no_area_part_fails_an_area", "-345;7", {{10, "012"}}, false},
        MatchCase{"no_area_part_passes_a_number", "-345;7", {{0, "345"}}, true},
        MatchCase{"number_alone_whatever_the_area", "099-345;7", {{0, "345"}}, true},
        MatchCase{"number_part_is_compared_whole", "012-34-5;7", {{0, "34-5"}}, true},
        MatchCase{"number_prefix_is_not_the_number", "012-34-5;7", {{0, "34"}}, false},
        MatchCase{"no_dash_fails_a_phone_criterion", "012345;7", {{0, "345"}}, false},
        MatchCase{"no_dash_is_tested_on_other_fields", "012345;7", {{1, "7"}}, true},
        MatchCase{"town_as_text", berg, {{1, "7"}}, true},
        MatchCase{"town_with_leading_zero_differs", "012-345;07", {{1, "7"}}, false},
        MatchCase{"street", berg, {{1, "7"}, {2, "3"}}, true},
        MatchCase{"wrong_street", berg, {{1, "7"}, {2, "30"}}, false},
        MatchCase{"field_three_is_never_compared", berg, {{3, "nothing"}}, true},
        MatchCase{"house_number", berg, {{4, "10"}}, true}, MatchCase{"hidden_field", berg, {{5, "y"}}, true},
        MatchCase{"postal_code_exact", berg, {{6, "12AB"}}, true},
        MatchCase{"postal_code_ignores_case", berg, {{6, "12ab"}}, true},
        MatchCase{"postal_code_ignores_blanks", "012-345;7;3;x;10;y; 12 A B ;Berg", {{6, "12AB"}}, true},
        MatchCase{"postal_code_other_letters", berg, {{6, "12AC"}}, false},
        MatchCase{"surname_any_ascii_case", berg, {{7, "bERG"}}, true},
        MatchCase{"surname_only_ascii_letters_fold", "1-2;;;;;;;B\xC9RG", {{7, "b\xE9rg"}}, false},
        MatchCase{"surname_high_bytes_exact", "1-2;;;;;;;B\xE9RG", {{7, "b\xE9rg"}}, true},
        MatchCase{"surname_fold_is_letters_only", "1-2;;;;;;;a@", {{7, "A`"}}, false},
        MatchCase{"surname_blanks_count", berg, {{7, "Berg "}}, false},
        MatchCase{"surname_prefix_is_not_the_surname", berg, {{7, "Ber"}}, false},
        MatchCase{"first_name", berg, {{8, "Anna"}}, true}, MatchCase{"second_name", berg, {{9, "van"}}, true},
        MatchCase{"field_nine_ends_at_the_tenth_separator", berg, {{9, "van;rest;more"}}, false},
        MatchCase{"missing_fields_are_empty", "012-345;7;3;x;10;y;12AB", {{6, "12AB"}}, true},
        MatchCase{"missing_surname_never_matches", "012-345;7;3;x;10;y;12AB", {{7, "Berg"}}, false},
        MatchCase{"empty_record", "", {{1, "7"}}, false},
        MatchCase{"inner_line_break_is_a_blank_of_a_name", "1-2;;;;;;;Berg\r\nx;Anna", {{7, "berg x"}}, true},
        MatchCase{"nul_is_an_ordinary_byte",
                  std::string("1-2;;;;;;;Be\0rg;Anna", 20),
                  {{7, std::string("be\0rg", 5)}},
                  true},
        MatchCase{"every_criterion_must_hold", berg, {{7, "berg"}, {6, "12AB"}, {1, "8"}}, false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(SplitRecord, SplitsTenFieldsAndLeavesMissingOnesEmpty) {
    SubscriberRecord fields;
    splitRecord("a;b;;d", fields);
    EXPECT_EQ(fields.fields[0], "a");
    EXPECT_EQ(fields.fields[1], "b");
    EXPECT_EQ(fields.fields[2], "");
    EXPECT_EQ(fields.fields[3], "d");
    for (std::size_t i = 4; i < fields.fields.size(); ++i) {
        EXPECT_EQ(fields.fields[i], "") << i;
    }
    // Fills the same object again, so nothing of the first split may remain. Field 9 ends at the
    // tenth ";" and is "9", not "9;10;11".
    splitRecord("0;1;2;3;4;5;6;7;8;9;10;11", fields);
    EXPECT_EQ(fields.fields[9], "9");
    EXPECT_EQ(fields.splitCount, subscriberFieldCount);
}

// A record of `length` letters, each a ";" instead by a chance of one in `every`.
std::string withSeparators(std::mt19937& random, std::size_t length, unsigned every) {
    std::string record(length, 'x');
    for (std::size_t i = 0; i < length; ++i) {
        // The letters follow the position, so a field cut one byte off has a different text. A
        // value of 1 for `every` makes the whole record separators, since a remainder by 1 is 0;
        // it must not be 0.
        record[i] = random() % every == 0 ? ';' : static_cast<char>('a' + i % 26);
    }
    return record;
}

// The fields of records of every length up to past three scans of 16 bytes,
// with separators at every place (a run of them, one at either end, none),
// against a plain split; the record is cut out of a longer text whose bytes
// around it hold separators that must not count.
TEST(SplitRecord, CutsTheFieldsOfEveryLengthAndPlaceOfSeparators) {
    // The seed is fixed and mt19937's sequence is set by the standard, so a record that fails
    // comes back in the next run.
    std::mt19937 random(20270103u);
    for (std::size_t length = 0; length <= 50; ++length) {
        for (int round = 0; round < 40; ++round) {
            // The chance of a separator goes from one in 1, a record of nothing but ";", to one in
            // 6.
            const std::string record = withSeparators(random, length, 1 + static_cast<unsigned>(round % 6));
            std::vector<std::string> expected;
            std::size_t from = 0;
            // The plain split: without a further ";" find gives npos, which min turns into the end
            // of the record. For "a;b" the separators are at 1 and 3, so `from` goes 0, 2, 4; at 4
            // it is past the end, and the test before substr gives an empty field where substr
            // would throw.
            while (expected.size() < subscriberFieldCount) {
                const std::size_t separator = std::min(record.find(';', from), record.size());
                expected.push_back(from <= record.size() ? record.substr(from, separator - from) : "");
                from = separator + 1;
            }
            const std::string text = ";;;" + record + ";;;";
            SubscriberRecord fields;
            splitRecord(std::string_view(text).substr(3, length), fields);
            for (std::size_t field = 0; field < subscriberFieldCount; ++field) {
                ASSERT_EQ(fields.fields[field], expected[field])
                    << "record " << ::testing::PrintToString(record) << " field " << field;
            }
        }
    }
}

// One past the last field with a criterion; a surname criterion reads the
// prefix, the last field; a match is split no further than asked.
TEST(MatchRecord, ForACountSplitsAMatchOnlyAsFarAsItsTests) {
    struct Case {
        std::map<int, std::string> slots;
        int end;
    };
    // The area is slot 10 but stands in field 0, so its end is 1 and not 11. Without criteria the
    // end is still 1, not 0.
    for (const Case& c :
         {Case{{}, 1}, Case{{{10, "012"}}, 1}, Case{{{1, "7"}}, 2}, Case{{{1, "7"}, {2, "3"}}, 3},
          Case{{{6, "12AB"}}, 7}, Case{{{7, "Berg"}}, subscriberFieldCount}, Case{{{8, "Anna"}}, 9}}) {
        const SearchCriteria criteria = criteriaOf(c.slots);
        const std::string context = ::testing::PrintToString(c.slots);
        EXPECT_EQ(testedFieldEnd(criteria), c.end) << context;
        SubscriberRecord fields;
        // Stops here on a failed match, whose splitCount would tell where the match failed and not
        // how far it was asked to split.
        ASSERT_TRUE(matchRecord(berg, criteria, fields, testedFieldEnd(criteria))) << context;
        EXPECT_EQ(fields.splitCount, c.end) << context;
    }
}

// Field 1 is "7" and not "8", so the split ends with fields 0 and 1, a count of 2. The second call
// uses the same object and must start over; given no end, it splits a match into all ten fields.
TEST(MatchRecord, StopsSplittingAtTheFailingField) {
    SubscriberRecord fields;
    EXPECT_FALSE(matchRecord(berg, criteriaOf({{1, "8"}}), fields));
    EXPECT_EQ(fields.splitCount, 2);
    EXPECT_EQ(fields.fields[1], "7");
    EXPECT_TRUE(matchRecord(berg, criteriaOf({{1, "7"}}), fields));
    EXPECT_EQ(fields.splitCount, subscriberFieldCount);
    EXPECT_EQ(fields.fields[9], "van");
}

// Splits a record and composes its row in one step, since the builder takes fields and not the
// record's text.
class ResultRowTest : public ::testing::Test {
protected:
    // The cells are views into `record`: it must outlive the row.
    ResultRow compose(const std::string& record) {
        SubscriberRecord fields;
        splitRecord(record, fields);
        return builder_.compose(fields);
    }

    // The cases rely on these towns: 7 is Oslo with Main Street at 0 and Side Street at 1, 8 has
    // neither name nor streets, 4999 is named Last, and 5000 gives no name.
    ResultRowBuilder builder_{testing::testTowns()};
};

struct RowCase {
    const char* name;
    std::string record;
    // In the order phone, name, town, street, house number, postal code.
    std::array<std::string, resultCellCount> cells;
    // True where the street number leads to a street of the town; otherwise the street cell is
    // empty too.
    bool hasStreet;
};

class ResultRowCases : public ResultRowTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(ResultRowCases, ComposesTheSixCells) {
    const RowCase& c = GetParam();
    // The reference keeps the returned row alive to the end of the test; the record it views
    // belongs to the test's parameter.
    const ResultRow& row = compose(c.record);
    for (std::size_t cell = 0; cell < c.cells.size(); ++cell) {
        EXPECT_EQ(row.cells[cell], c.cells[cell]) << "cell " << cell;
    }
    EXPECT_EQ(row.hasStreet, c.hasStreet);
}

// The name is first name, blank, second name, blank, surname, so an empty second name leaves two
// blanks; without a first name the second one is dropped as well. Town and street are read like
// atoi: " +7x" is 7 and "1x" is 1, while a number too large for an int must give no town. A zero
// at the start of a house number is shown as a dash, and only the first: "012" becomes "-12" and
// "00" becomes "-0", but "10" stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultRowCases,
    ::testing::Values(RowCase{"full",
                              "012-345;7;1;x;12;y;12AB;Berg;Anna;van",
                              {"012-345", "Anna van Berg", "Oslo", "Side Street", "12", "12AB"},
                              true},
                      RowCase{"no_second_name_gives_two_blanks",
                              "1-2;7;0;;;;;Berg;Anna",
                              {"1-2", "Anna  Berg", "Oslo", "Main Street", "", ""},
                              true},
                      RowCase{"no_first_name_is_the_surname_alone",
                              "1-2;7;0;;;;;Berg;;van",
                              {"1-2", "Berg", "Oslo", "Main Street", "", ""},
                              true},
                      RowCase{"town_read_as_a_number", "1-2;007;0", {"1-2", "", "Oslo", "Main Street", "", ""}, true},
                      RowCase{"town_read_like_atoi", "1-2; +7x;1x", {"1-2", "", "Oslo", "Side Street", "", ""}, true},
                      RowCase{"street_outside_the_list", "1-2;7;2", {"1-2", "", "Oslo", "", "", ""}, false},
                      RowCase{"negative_street", "1-2;7;-1", {"1-2", "", "Oslo", "", "", ""}, false},
                      RowCase{"town_without_name_or_streets", "1-2;8;0", {"1-2", "", "", "", "", ""}, false},
                      RowCase{"last_town_of_the_table", "1-2;4999;0", {"1-2", "", "Last", "", "", ""}, false},
                      RowCase{"town_beyond_the_table", "1-2;5000;0", {"1-2", "", "", "", "", ""}, false},
                      RowCase{"negative_town", "1-2;-7;0", {"1-2", "", "", "", "", ""}, false},
                      RowCase{"huge_town", "1-2;99999999999999999999999;0", {"1-2", "", "", "", "", ""}, false},
                      RowCase{"house_number_zero", "1-2;;;;0", {"1-2", "", "", "", "-", ""}, false},
                      RowCase{"house_number_leading_zero", "1-2;;;;012", {"1-2", "", "", "", "-12", ""}, false},
                      RowCase{"house_number_ten_stays", "1-2;;;;10", {"1-2", "", "", "", "10", ""}, false},
                      RowCase{"house_number_only_first_zero", "1-2;;;;00", {"1-2", "", "", "", "-0", ""}, false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(ResultRowTest, CutsThePhoneAndTheNameCells) {
    const std::string phone(100, '1');
    const std::string surname(200, 's');
    // Named strings and not temporaries, because the row's cells are read after compose has
    // returned and may still view them.
    const std::string alone = phone + ";;;;;;;" + surname;
    ResultRow row = compose(alone);
    EXPECT_EQ(row.cells[0], phone.substr(0, phoneCellLimit));
    EXPECT_EQ(row.cells[1], surname.substr(0, nameCellLimit));
    const std::string withFirstName = phone + ";;;;;;;" + surname + ";Anna;van";
    row = compose(withFirstName);
    // The limit holds for the whole composed name: "Anna van " takes nine of its bytes, leaving
    // that many fewer for the surname.
    EXPECT_EQ(row.cells[1], ("Anna van " + surname).substr(0, nameCellLimit));
}

// The cell keeps both bytes of the break, although matchRecord compares the same break as one
// blank. The two blanks after Anna come from the missing second name.
TEST_F(ResultRowTest, ShowsAnInnerLineBreakInItsCell) {
    const std::string record = "1-2;7;0;;;;;Berg\r\nx;Anna";
    const ResultRow& row = compose(record);
    EXPECT_EQ(row.cells[1], "Anna  Berg\r\nx");
}

}  // namespace
}  // namespace quorvale

namespace quorvale {
namespace {

// fieldAt finds each field where splitting the record puts it: fields short
// and long (across the 16 bytes looked at at once), missing, empty, behind a
// tenth ";".
TEST(FieldAt, FindsEveryFieldWhereSplittingPutsIt) {
    std::vector<std::string> records{"",
                                     ";",
                                     ";;;;;;;;;;;;",
                                     "a",
                                     "012-345;7;0;;1;;1234AB;Berg;Anna;B",
                                     "012-345;7;0;;1;;1234AB;Berg;Anna;B;x;y",
                                     "0;1;2;3;4;5;6"};
    std::string longFields;
    for (int field = 0; field < 12; ++field) {
        // Lengths run 0, 7, 14, 21, 5, 12, 19, 3, 10, 17, 1, 8, so fields start and end at
        // changing places within a block of 16 bytes. Each has its own letter, which tells a
        // neighbouring field apart.
        longFields += std::string(static_cast<std::size_t>(field * 7 % 23), static_cast<char>('a' + field)) + ";";
    }
    records.push_back(longFields);
    // The first nine fields have 91 bytes and nine separators, so 100 bytes end right behind the
    // ninth ";": field 9 is there but empty.
    records.push_back(longFields.substr(0, 100));
    for (const std::string& record : records) {
        SubscriberRecord fields;
        splitRecord(record, fields);
        for (int index = 0; index < subscriberFieldCount; ++index) {
            const std::string_view found = fieldAt(record, index);
            EXPECT_EQ(found, fields.fields[static_cast<std::size_t>(index)]) << record << " field " << index;
            // Equal text could still come from another place in the record, so the start is
            // compared too. An empty field has no byte to point at, and its address is left open.
            if (!found.empty()) {
                EXPECT_EQ(found.data(), fields.fields[static_cast<std::size_t>(index)].data()) << record;
            }
        }
    }
}

// A record's name fields, found at once for the records of 16 to 127 bytes
// and field by field for the others: where splitting puts them, for every
// length up to past 128 bytes and separators at every place (too few for a
// prefix, a run of them, a tenth and more). The record is cut out of a
// longer text whose separators around it must not count, and read again
// from a buffer of its own size, which nothing may be read behind.
TEST(NameFields, AreWhereSplittingPutsThemForEveryLengthAndPlaceOfSeparators) {
    std::mt19937 random(20270103u);
    for (std::size_t length = 0; length <= 140; ++length) {
        for (int round = 0; round < 40; ++round) {
            // One byte in 2 to one in 15 is a separator. The prefix is field 9 and needs nine of
            // them before it, so the sparse records often have none.
            const std::string record = withSeparators(random, length, 2 + static_cast<unsigned>(round % 14));
            const std::string text = ";;;" + record + ";;;";
            const std::string_view cut = std::string_view(text).substr(3, length);
            // A vector has no closing NUL behind its bytes as a string has, so a read past the
            // record's end leaves the vector's elements at once. For length 0 the view is simply
            // empty.
            const std::vector<char> own(record.begin(), record.end());
            SubscriberRecord fields;
            splitRecord(cut, fields);
            // Both texts hold the same bytes, so the one split of `cut` gives the expected fields
            // for either.
            for (const std::string_view from : {cut, std::string_view(own.data(), own.size())}) {
                const NameFields names = nameFieldsOf(from);
                const std::pair<std::string_view, int> found[] = {
                    {names.surname, surnameField}, {names.firstName, firstNameField}, {names.prefix, prefixField}};
                for (const auto& [field, index] : found) {
                    const std::string_view split = fields.fields[static_cast<std::size_t>(index)];
                    ASSERT_EQ(field, split) << ::testing::PrintToString(record) << " field " << index;
                    if (!split.empty()) {
                        // Compares distances from the start of each text and not addresses, since
                        // `own` is a different buffer from the one that was split.
                        EXPECT_EQ(field.data() - from.data(), split.data() - cut.data())
                            << ::testing::PrintToString(record) << " field " << index;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace quorvale
