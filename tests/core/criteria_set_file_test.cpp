// The file of criteria sets: each row of the table is a whole file with the
// sets it holds or the fault it has, parsed at once, byte by byte and printed
// back; the CriterionInput rules it shares with quorvale-find's options follow.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/CodePage.h"
#include "find/CriteriaSetFile.h"
#include "find/CriterionInput.h"

namespace quorvale {
namespace {

using Slots = std::map<int, std::string>;  // the filled slots of one set

// One row of the file table, used by both parameterized suites. The text is what a user saves, in
// UTF-8, while the expected slots hold windows-1252 bytes: "Caf\xC3\xA9" in the text is "Caf\xE9"
// in the slot.
struct SetFileCase {
    // It becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::string text;
    std::vector<Slots> sets;  // when the file is good
    // Lines count from 1, which leaves 0 free to mean no fault; the tests choose their branch by
    // it.
    std::size_t faultLine;    // 0 when the file is good
    std::string faultMessage;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SetFileCase. Failures then show the row's name instead of a dump of the struct's bytes.
void PrintTo(const SetFileCase& c, std::ostream* out) { *out << c.name; }

const CodePage& windows1252() {
    // Made at the first call and kept until the program ends, so the reference handed out stays
    // valid for a parser that outlives the call.
    static const CodePage codePage = *CodePage::named("windows-1252");
    return codePage;
}

// Turns parsed sets into the form the table is written in. Maps compare by key, so a row may list
// its slots in the order of its columns. Loose criteria are left out here: a difference in those
// shows only through textsOf.
std::vector<Slots> slotsOf(const std::vector<SearchCriteria>& sets) {
    std::vector<Slots> all;
    for (const SearchCriteria& set : sets) {
        Slots slots;
        for (int slot = 0; slot < criterionSlotCount; ++slot) {
            // An empty slot gets no key at all, so an expected set names just its filled slots and
            // an unexpected extra one makes the maps differ.
            if (!set.slots[static_cast<std::size_t>(slot)].empty()) {
                slots[slot] = set.slots[static_cast<std::size_t>(slot)];
            }
        }
        // Pushed even if no slot was filled, so that the result has one entry per set and a wrong
        // count or order of sets is seen.
        all.push_back(slots);
    }
    return all;
}

// The column list as the fault messages print it, so it must match the parser's text byte for
// byte. It has nine names, with underscores, where the criterion table has twelve rows with
// hyphens: the "-like" and "-near" rows are no columns.
const std::string columns = "area, number, town, street, postal, surname, first_name, sounds_like, phone";

std::vector<SetFileCase> setFileCases() {
    // Columns in the UTF-8 faults count bytes from 1: in "012\tM\xFC" five bytes come before 0xFC,
    // so it is at column 6, and a byte order mark takes up three columns. The literal "\xFC" is
    // split from "ber" because b and e are hex digits and would join the escape.
    return {
        // Good files.
        {"one_column", "number\n345\n678\n", {{{numberSlot, "345"}}, {{numberSlot, "678"}}}, 0, ""},
        {"every_column_in_any_order",
         "surname\tpostal\tstreet\ttown\tnumber\tarea\nBerg\t1234AB\t0\t12\t345\t012\n",
         {{{surnameSlot, "Berg"},
           {postalCodeSlot, "1234AB"},
           {streetSlot, "0"},
           {townSlot, "12"},
           {numberSlot, "345"},
           {areaCodeSlot, "012"}}},
         0,
         ""},
        {"empty_cell_is_an_empty_slot",
         "area\tnumber\n012\t\n\t345\n",
         {{{areaCodeSlot, "012"}}, {{numberSlot, "345"}}},
         0,
         ""},
        {"missing_cells_at_the_end_are_empty", "area\tnumber\tsurname\n012\n", {{{areaCodeSlot, "012"}}}, 0, ""},
        {"crlf_line_ends",
         "area\tnumber\r\n012\t345\r\n013\t6\r\n",
         {{{areaCodeSlot, "012"}, {numberSlot, "345"}}, {{areaCodeSlot, "013"}, {numberSlot, "6"}}},
         0,
         ""},
        {"last_line_without_line_feed", "surname\nBerg", {{{surnameSlot, "Berg"}}}, 0, ""},
        {"cr_without_line_feed_is_white_space_of_the_cell", "surname\nBerg\r", {{{surnameSlot, "Berg"}}}, 0, ""},
        {"only_one_cr_goes_with_the_lf", "surname\nBerg\r\r\n", {{{surnameSlot, "Berg"}}}, 0, ""},
        {"cr_inside_the_cell_is_a_blank", "surname\nde\rVries\r\n", {{{surnameSlot, "de Vries"}}}, 0, ""},
        {"column_names_ignore_case_and_surrounding_blanks",
         "  Surname \tPOSTAL\tTown \n Berg\t1234AB\t7\n",
         {{{surnameSlot, "Berg"}, {postalCodeSlot, "1234AB"}, {townSlot, "7"}}},
         0,
         ""},
        {"byte_order_mark_before_the_header", "\xEF\xBB\xBFpostal\n1234AB\n", {{{postalCodeSlot, "1234AB"}}}, 0, ""},
        {"texts_as_typed_case_kept",
         "surname\tpostal\n sMith \t12 ab\n",
         {{{surnameSlot, "sMith"}, {postalCodeSlot, "12ab"}}},
         0,
         ""},
        {"texts_as_typed_composed_and_spaces_blanks",
         "surname\nde\xC2\xA0\xE2\x80\x83 Mu\xCC\x88ller\n",
         {{{surnameSlot, "de M\xFCller"}}},
         0,
         ""},
        {"text_of_blanks_only_is_no_criterion",
         "surname\tpostal\n \xC2\xA0 \t1234AB\n",
         {{{postalCodeSlot, "1234AB"}}},
         0,
         ""},
        {"texts_in_the_data_code_page",
         "surname\nCaf\xC3\xA9\n\xE2\x82\xAC\n",
         {{{surnameSlot, "Caf\xE9"}}, {{surnameSlot, "\x80"}}},
         0,
         ""},
        {"text_cut_to_255_bytes",
         "surname\n" + std::string(300, 'x') + "\n",
         {{{surnameSlot, std::string(criterionLimit, 'x')}}},
         0,
         ""},
        {"town_with_leading_zeros_is_its_number", "town\n0012\n", {{{townSlot, "12"}}}, 0, ""},
        {"street_index_is_the_street_slot",
         "town\tstreet\n7\t0\n7\t41\n",
         {{{townSlot, "7"}, {streetSlot, "0"}}, {{townSlot, "7"}, {streetSlot, "41"}}},
         0,
         ""},
        {"duplicate_sets_are_kept", "number\n345\n345\n", {{{numberSlot, "345"}}, {{numberSlot, "345"}}}, 0, ""},
        {"header_only_holds_no_set", "area\tnumber\n", {}, 0, ""},
        {"blank_lines_are_skipped",
         "area\n012\n\n\r\n013\n\n",
         {{{areaCodeSlot, "012"}}, {{areaCodeSlot, "013"}}},
         0,
         ""},

        // As spreadsheets save them.
        {"semicolons_from_the_header",
         "Surname;Postal code;Town\r\nBerg;1234AB;7\r\n;;12\r\n",
         {{{surnameSlot, "Berg"}, {postalCodeSlot, "1234AB"}, {townSlot, "7"}}, {{townSlot, "12"}}},
         0,
         ""},
        {"commas_from_the_header",
         "\xEF\xBB\xBFsurname,postal\n\"Berg, van den\",1234AB\n",
         {{{surnameSlot, "Berg, van den"}, {postalCodeSlot, "1234AB"}}},
         0,
         ""},
        {"a_tab_goes_before_a_semicolon",
         "surname\tpostal\nBerg;x\t1234AB\n",
         {{{surnameSlot, "Berg;x"}, {postalCodeSlot, "1234AB"}}},
         0,
         ""},
        {"quoted_cells_lose_their_quotes",
         "surname\tarea\n\"M\xC3\xBCller\"\t\"012\"\n\"Mc\"\"Berg\"\"\"\n\"\"\t013\n",
         {{{surnameSlot, "M\xFCller"}, {areaCodeSlot, "012"}},
          {{surnameSlot, "Mc\"Berg\""}},
          {{areaCodeSlot, "013"}}},
         0,
         ""},
        {"a_quote_inside_an_unquoted_cell_is_a_character",
         "surname\nO\"Brien\"\n",
         {{{surnameSlot, "O\"Brien\""}}},
         0,
         ""},
        // One cell: the delimiter kept, the line breaks blanks as in any value as typed.
        {"a_quoted_cell_holds_the_delimiter_and_line_breaks",
         "surname;area\n\"a;b\nc\r\nd\";012\n;013\n",
         {{{surnameSlot, "a;b c d"}, {areaCodeSlot, "012"}}, {{areaCodeSlot, "013"}}},
         0,
         ""},
        {"header_names_fold_blanks_and_hyphens",
         "First name\tSOUNDS-LIKE\t postal_code \tSurName\n\t\t1234AB\tBerg\n",
         {{{postalCodeSlot, "1234AB"}, {surnameSlot, "Berg"}}},
         0,
         ""},
        {"quoted_header_names", "\"Surname\";\"Town\"\nBerg;7\n", {{{surnameSlot, "Berg"}, {townSlot, "7"}}}, 0, ""},

        // Faults, with the line they are on.
        {"empty_file", "", {}, 1, "the file is empty: its first line names the criteria columns (" + columns + ")"},
        {"empty_header",
         "\n345\n",
         {},
         1,
         "the first line names no column: it names the criteria columns (" + columns + ")"},
        {"unknown_column",
         "area\tfax\n012\t345\n",
         {},
         1,
         "unknown column \"fax\" (the columns are " + columns + ")"},
        {"column_names_keep_their_blanks_inside",
         "sur name\n012\n",
         {},
         1,
         "unknown column \"sur name\" (the columns are " + columns + ")"},
        {"blank_column_name", "area\t  \n012\n", {}, 1, "unknown column \"  \" (the columns are " + columns + ")"},
        {"same_column_in_other_case", "Area\t area\n", {}, 1, "column \" area\" is named twice"},
        {"empty_column_name", "area\t\n012\n", {}, 1, "unknown column \"\" (the columns are " + columns + ")"},
        {"repeated_column", "town\tnumber\ttown\n", {}, 1, "column \"town\" is named twice"},
        {"line_without_criterion", "area\tnumber\n012\t345\n\t\n", {}, 3, "no criterion in this set"},
        {"line_of_empty_quoted_cells", "area;number\n012;1\n\"\";\"\"\n", {}, 3, "no criterion in this set"},
        {"line_counted_after_a_quoted_line_break",
         "surname;town\n\"a\nb\";7\n;x\n",
         {},
         4,
         "town takes a town number from 1 to 4999"},
        {"quoted_cell_not_closed",
         "surname\nBerg\n\"Berg\n\n",
         {},
         3,
         "a quoted cell is not closed: its closing \" is missing"},
        {"number_in_scientific_notation",
         "area;phone\n012;3,42972913E+08\n",
         {},
         2,
         "phone \"3,42972913E+08\" is a number in scientific notation: a spreadsheet kept the number as a number; "
         "format the column as text and save the file again"},
        {"number_in_scientific_notation_with_a_point",
         "number\n3.4e5\n",
         {},
         2,
         "number \"3.4e5\" is a number in scientific notation: a spreadsheet kept the number as a number; format "
         "the column as text and save the file again"},
        {"number_in_scientific_notation_with_blanks_around_it",
         "area\tnumber\n012\t  1e234 \n",
         {},
         2,
         "number \"1e234\" is a number in scientific notation: a spreadsheet kept the number as a number; format "
         "the column as text and save the file again"},
        {"postal_code_in_scientific_notation_with_blanks_inside",
         "postal\n1234E\r-\r2\n",
         {},
         2,
         "postal \"1234E-2\" is a number in scientific notation: a spreadsheet kept the number as a number; format "
         "the column as text and save the file again"},
        {"more_cells_than_columns", "area\tnumber\n012\t345\t6\n", {}, 2, "3 cells, but the header names 2 columns"},
        {"more_cells_than_one_column", "area\n012\t\n", {}, 2, "2 cells, but the header names 1 column"},
        {"street_without_town", "town\tstreet\n7\t1\n\t1\n", {}, 3, "street needs town"},
        {"street_alone", "street\n1\n", {}, 2, "street needs town"},
        {"town_zero", "town\n0\n", {}, 2, "town takes a town number from 1 to 4999"},
        {"town_past_the_table", "town\n5000\n", {}, 2, "town takes a town number from 1 to 4999"},
        {"town_with_sign", "town\n+7\n", {}, 2, "town takes a town number from 1 to 4999"},
        {"town_with_blank", "town\n7 \n", {}, 2, "town takes a town number from 1 to 4999"},
        {"street_negative", "town\tstreet\n7\t-1\n", {}, 2, "street takes a street index of 0 or more"},
        {"text_outside_the_code_page",
         "area\tsurname\n012\tx\xC4\x80\n",
         {},
         2,
         "surname: the value cannot be written in the code page windows-1252: it has no U+0100 (\xC4\x80)"},
        {"text_not_utf8",
         "area\tsurname\n012\tM\xFCller\n",
         {},
         2,
         "line 2 is not UTF-8 (byte 0xFC at column 6); save the file as UTF-8"},
        {"cut_sequence_not_utf8",
         "surname\nBerg\nCaf\xC3\n",
         {},
         3,
         "line 3 is not UTF-8 (byte 0xC3 at column 4); save the file as UTF-8"},
        {"header_not_utf8",
         "sur\xA0name\n",
         {},
         1,
         "line 1 is not UTF-8 (byte 0xA0 at column 4); save the file as UTF-8"},
        {"column_counted_after_the_byte_order_mark",
         "\xEF\xBB\xBF\xFC"
         "ber\n",
         {},
         1,
         "line 1 is not UTF-8 (byte 0xFC at column 4); save the file as UTF-8"},
        {"byte_order_mark_on_a_later_line_is_no_mark",
         "surname\n\xEF\xBB\xBF\xFC\n",
         {},
         2,
         "line 2 is not UTF-8 (byte 0xFC at column 4); save the file as UTF-8"},
        {"fault_after_good_sets_gives_no_set", "number\tarea\n1\n2\n\t\n", {}, 4, "no criterion in this set"},
    };
}

// Picks the rows that can be printed back: a faulty file gives no sets to print. Taken from the
// same table, so a new good row gets the round trip too.
std::vector<SetFileCase> goodSetFileCases() {
    std::vector<SetFileCase> good;
    for (const SetFileCase& c : setFileCases()) {
        if (c.faultLine == 0) {
            good.push_back(c);
        }
    }
    return good;
}

// Two empty fixtures, because a suite runs all its tests on each of its parameters: the round trip
// needs a suite that holds the good rows alone.
class SetFile : public ::testing::TestWithParam<SetFileCase> {};
class GoodSetFile : public ::testing::TestWithParam<SetFileCase> {};

TEST_P(SetFile, GivesItsSetsOrItsFault) {
    const SetFileCase& c = GetParam();
    const CriteriaSetParse parse = parseCriteriaSets(c.text, windows1252());
    if (c.faultLine == 0) {
        // The text after << is evaluated only when the check fails, that is, when there is a fault
        // to dereference.
        EXPECT_FALSE(parse.fault) << parse.fault->line << ": " << parse.fault->message;
        EXPECT_EQ(slotsOf(parse.sets), c.sets);
    } else {
        // ASSERT rather than EXPECT: it leaves the test here, before the lines below dereference a
        // fault that is not there.
        ASSERT_TRUE(parse.fault);
        EXPECT_EQ(parse.fault->line, c.faultLine);
        EXPECT_EQ(parse.fault->message, c.faultMessage);
        EXPECT_TRUE(parse.sets.empty());
    }
}

// Pieces of one byte put a break at every place where the parser must remember something between
// calls: inside a UTF-8 sequence, the byte order mark, a CR LF pair or a doubled quote. The
// outcome must be that of the parse at once.
TEST_P(SetFile, ReadsTheSameInPiecesOfOneByte) {
    const SetFileCase& c = GetParam();
    std::vector<SearchCriteria> sets;
    // The callback appends to a local of the test, which is declared before the parser and so
    // outlives it.
    CriteriaSetParser parser(windows1252(), [&](const SearchCriteria& set) { sets.push_back(set); });
    bool good = true;
    for (const char byte : c.text) {
        // The call stands before && good, so bytes are still fed after a fault; the other way
        // round the first failure would stop them. The view points at the loop's own variable and
        // is valid for this call only.
        good = parser.takeBytes(std::string_view(&byte, 1)) && good;
    }
    // Called after a failure as well, and needed for good files too: a last line without a line
    // feed, as in "surname\nBerg", is known to be complete only here.
    good = parser.finish() && good;
    EXPECT_EQ(good, c.faultLine == 0);
    if (c.faultLine == 0) {
        EXPECT_EQ(slotsOf(sets), c.sets);
        EXPECT_EQ(parser.setCount(), c.sets.size());
    } else {
        // The bytes and the finish() that came after the fault must not have replaced it. The sets
        // given to the callback are not compared here, since good lines may come before the faulty
        // one.
        ASSERT_TRUE(parser.fault());
        EXPECT_EQ(parser.fault()->line, c.faultLine);
        EXPECT_EQ(parser.fault()->message, c.faultMessage);
    }
}

// Compares sets and not texts, because printing settles on one form: tabs as delimiter, the used
// columns only, in their fixed order. A file with semicolons comes back with other bytes but must
// hold the same sets.
TEST_P(GoodSetFile, PrintsBackToTheSameSets) {
    const SetFileCase& c = GetParam();
    const CriteriaSetParse parse = parseCriteriaSets(c.text, windows1252());
    ASSERT_FALSE(parse.fault);
    const std::string printed = formatCriteriaSets(parse.sets, windows1252());
    const CriteriaSetParse again = parseCriteriaSets(printed, windows1252());
    // Shows the printed text with the fault, since its line number refers to that text and not to
    // the row's own.
    ASSERT_FALSE(again.fault) << printed << "\n" << again.fault->line << ": " << again.fault->message;
    EXPECT_EQ(slotsOf(again.sets), c.sets) << printed;
}

// The function gives each test its row's name in place of an index, as in
// Files/SetFile.GivesItsSetsOrItsFault/one_column.
INSTANTIATE_TEST_SUITE_P(Files, SetFile, ::testing::ValuesIn(setFileCases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });
INSTANTIATE_TEST_SUITE_P(Files, GoodSetFile, ::testing::ValuesIn(goodSetFileCases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(FormatCriteriaSets, WritesTheUsedColumnsInTheirOrder) {
    // The first set fills surname and the second area and town, so neither uses every printed
    // column, and the first one filled is the last in column order.
    std::vector<SearchCriteria> sets(2);
    sets[0].slots[surnameSlot] = "Caf\xE9";
    sets[1].slots[areaCodeSlot] = "012";
    sets[1].slots[townSlot] = "7";
    // The header is the union of the columns the sets use, and each line has a cell for each of
    // them: two empty cells before the surname in the first, one after the town in the second. The
    // slot's byte 0xE9 is written as UTF-8.
    EXPECT_EQ(formatCriteriaSets(sets, windows1252()), "area\ttown\tsurname\n\t\tCaf\xC3\xA9\n012\t7\t\n");
    // With no sets there is no used column, so all nine are named. The header cannot be left out,
    // as an empty text is a fault when read.
    EXPECT_EQ(formatCriteriaSets({}, windows1252()),
              "area\tnumber\ttown\tstreet\tpostal\tsurname\tfirst_name\tsounds_like\tphone\n");
}

TEST(FormatCriteriaSets, QuotesACellThatWouldReadBackOtherwise) {
    std::vector<SearchCriteria> sets(1);
    // Holds everything that calls for quoting: a quote at the start, which would otherwise open a
    // quoted cell, the delimiter and a line break.
    sets[0].slots[surnameSlot] = "\"Berg\"\ta\nb";
    sets[0].slots[areaCodeSlot] = "012";
    const std::string printed = formatCriteriaSets(sets, windows1252());
    // The three quotes in front are the opening one and the doubled first quote of the value. The
    // area cell needs no quotes and gets none.
    EXPECT_EQ(printed, "area\tsurname\n012\t\"\"\"Berg\"\"\ta\nb\"\n");
    // One cell again, its quotes kept; the tab and the line break are read
    // as blanks, as in any value as typed.
    std::vector<SearchCriteria> read(1);
    // The expected value differs from the one printed, so the sets read back are compared with
    // this and not with what was formatted.
    read[0].slots[surnameSlot] = "\"Berg\" a b";
    read[0].slots[areaCodeSlot] = "012";
    EXPECT_EQ(slotsOf(parseCriteriaSets(printed, windows1252()).sets), slotsOf(read));
}

// A set's slots and its loose criteria's texts, to compare sets by.
std::string textsOf(const SearchCriteria& set) {
    std::string texts;
    for (const std::string& slot : set.slots) {
        // The bar follows empty slots too, so the same text in two different slots gives two
        // different strings.
        texts += slot + "|";
    }
    for (const LooseCriterion& loose : set.loose) {
        texts += "loose " + std::to_string(static_cast<int>(loose.field)) + " " + loose.text + "|";
    }
    return texts;
}

// A phone cell of digits without its trunk 0 is read with it, and counted,
// when the country code is known; never without one.
TEST(CriteriaSetParser, GivesAPhoneBackTheZeroASpreadsheetDropped) {
    // Parses one text with the given country code, returns its sets and hands the two counters out
    // through the references. Each call overwrites both, so they must be checked before the next
    // one.
    const auto parsed = [](std::string_view text, std::optional<std::string> countryCode, std::size_t& restored,
                           std::size_t& line) {
        std::vector<SearchCriteria> sets;
        CriterionParameters parameters;
        parameters.countryCode = std::move(countryCode);
        CriteriaSetParser parser(
            windows1252(), [&](const SearchCriteria& set) { sets.push_back(set); }, parameters);
        // finish() is skipped when takeBytes fails, and the message is read only if one of them
        // failed, when there is a fault.
        EXPECT_TRUE(parser.takeBytes(text) && parser.finish()) << parser.fault()->message;
        restored = parser.restoredTrunkZeros();
        line = parser.firstRestoredLine();
        return sets;
    };
    std::size_t restored = 0;
    std::size_t line = 0;
    // Both numbers are complete, with the trunk 0 and with the country code, so nothing is
    // restored; the first serves as the reference for the checks below.
    const std::vector<SearchCriteria> written = parsed("phone\n0342972913\n+31342972913\n", "31", restored, line);
    EXPECT_EQ(restored, 0u);
    const std::vector<SearchCriteria> dropped =
        parsed("Phone;area\n;012\n342972913;\n342972913\n", "31", restored, line);
    EXPECT_EQ(restored, 2u);
    EXPECT_EQ(line, 3u);
    // Stops the test before the indexing below if a line was lost.
    ASSERT_EQ(dropped.size(), 3u);
    EXPECT_EQ(textsOf(dropped[1]), textsOf(written[0]));
    EXPECT_EQ(textsOf(dropped[2]), textsOf(written[0]));
    // The international form is the same criterion as the national one: +31342972913 and
    // 0342972913 differ only in 31 standing for the 0.
    EXPECT_EQ(textsOf(written[1]), textsOf(written[0]));
    // The same digits without a country code are still a good cell, but stay as written and so are
    // another criterion than the number with its 0.
    const std::vector<SearchCriteria> unknown = parsed("phone\n342972913\n", std::nullopt, restored, line);
    EXPECT_EQ(restored, 0u);
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_NE(textsOf(unknown[0]), textsOf(written[0]));
}

TEST(FormatCriteriaSets, KeepsACrThatEndsTheLastCell) {
    std::vector<SearchCriteria> sets(1);
    sets[0].slots[surnameSlot] = "Berg\r";
    // The reader takes one CR together with the line feed, so the line needs a CR of its own
    // behind the cell's. With "Berg\r\n" the cell's CR would be read as part of the line end.
    EXPECT_EQ(formatCriteriaSets(sets, windows1252()), "surname\nBerg\r\r\n");
}

TEST(CriterionInput, NamesEveryCriterionOnceInItsOrder) {
    std::string names;
    // Must be a reference: the index below is worked out from the row's address in the table,
    // which a copy would not have.
    for (const CriterionRow& row : criterionTable) {
        names += std::string(row.name) + " ";
        // The lookup must lead back to this very row. It gives one index per name, so a name used
        // twice would fail for one of its rows.
        EXPECT_EQ(criterionNamed(row.name), static_cast<std::size_t>(&row - criterionTable.data()));
    }
    // The order is fixed here because a criterion's texts are indexed by its row's position.
    EXPECT_EQ(names,
              "area number town street postal surname surname-like first-name first-name-like surname-near "
              "sounds-like phone ");
    EXPECT_FALSE(criterionNamed("config"));
    EXPECT_FALSE(criterionNamed(""));
}

TEST(CriterionInput, NamesTheCriterionWithThePrefixGiven) {
    CriterionTexts texts;
    texts[*criterionNamed("street")] = "3";
    CriterionTexts encoded;
    // The prefix goes before both names, so the options read "--street needs --town" where a file
    // of sets, without one, says "street needs town".
    EXPECT_EQ(takeTownAndStreet(texts, "--", encoded), "--street needs --town");
    texts[*criterionNamed("town")] = "012";
    EXPECT_EQ(takeTownAndStreet(texts, "--", encoded), std::nullopt);
    // The town is passed on as its number, without the leading zero, while texts keeps it as
    // typed.
    EXPECT_EQ(encoded[*criterionNamed("town")], "12");
    EXPECT_EQ(encoded[*criterionNamed("street")], "3");
    // The two bytes are U+0100 in UTF-8, valid text that windows-1252 has no byte for, so the
    // fault comes from encoding and names the criterion with its prefix.
    texts[*criterionNamed("area")] = "\xC4\x80";
    EXPECT_EQ(encodeCriterionTexts(texts, windows1252(), "--", encoded),
              "--area: the value cannot be written in the code page windows-1252: it has no U+0100 (\xC4\x80)");
}

}  // namespace
}  // namespace quorvale
