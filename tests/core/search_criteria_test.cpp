/*
 * Checks how encoded search texts end up in the slots of a SearchCriteria, and how those slots are
 * emptied. Table cases go through textsOf, which turns row names into the keys of CriterionTexts,
 * and then through collectCriteria, whose result says whether there is anything to search for.
 * Further tests cover the length limit, a call that finds nothing to do, the texts of the pickers
 * and clearCriteria.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "search/CriterionTable.h"
#include "search/SearchCriteria.h"

namespace quorvale {
namespace {

// Encoded texts by the name of their row.
using NamedTexts = std::map<std::string, std::string>;

// The result of criterionNamed is dereferenced without a test, so a case may use only names that
// the criterion table knows.
CriterionTexts textsOf(const NamedTexts& named) {
    CriterionTexts texts;
    for (const auto& [name, text] : named) {
        texts[*criterionNamed(name)] = text;
    }
    return texts;
}

struct CollectCase {
    const char* name;
    NamedTexts texts;
    bool starts;
    std::map<int, std::string> slots;  // every other slot stays empty
};

class CollectCriteria : public ::testing::TestWithParam<CollectCase> {};

TEST_P(CollectCriteria, FillsTheSlotsOfTheGivenTexts) {
    const CollectCase& c = GetParam();
    SearchCriteria criteria;
    EXPECT_EQ(collectCriteria(textsOf(c.texts), criteria), c.starts);
    // Goes through all slots instead of just the expected ones, so that a text written to a wrong
    // slot fails too.
    for (int slot = 0; slot < criterionSlotCount; ++slot) {
        const auto expected = c.slots.find(slot);
        EXPECT_EQ(criteria.slots[static_cast<std::size_t>(slot)], expected == c.slots.end() ? "" : expected->second)
            << "slot " << slot;
    }
    EXPECT_EQ(criteria.empty(), c.slots.empty());
}

// A street of "0" is a given text, not a missing one: it fills slot 2 and starts the search, while
// "" does neither.
INSTANTIATE_TEST_SUITE_P(
    Cases, CollectCriteria,
    ::testing::Values(CollectCase{"nothing_given_starts_nothing", {}, false, {}},
                      CollectCase{
                          "empty_texts_start_nothing", {{"surname", ""}, {"area", ""}, {"town", ""}}, false, {}},
                      CollectCase{"every_text_row",
                                  {{"surname", "Berg"}, {"postal", "12AB"}, {"area", "012"}, {"number", "345"}},
                                  true,
                                  {{7, "Berg"}, {6, "12AB"}, {10, "012"}, {0, "345"}}},
                      CollectCase{"texts_keep_blanks_and_case", {{"surname", " sMith "}}, true, {{7, " sMith "}}},
                      CollectCase{"town_and_street", {{"town", "42"}, {"street", "0"}}, true, {{1, "42"}, {2, "0"}}},
                      CollectCase{"street_alone_starts_a_search", {{"street", "16"}}, true, {{2, "16"}}},
                      CollectCase{"number_alone", {{"number", "0815"}}, true, {{0, "0815"}}},
                      // Loose rows are addLooseCriteria's: they fill no slot and start nothing here.
                      CollectCase{"loose_rows_fill_no_slot", {{"first-name", "Anna"}, {"phone", "0123"}}, false, {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CollectCriteria, CutsLongTextsTo255Bytes) {
    SearchCriteria criteria;
    const std::string longText(300, 'x');
    ASSERT_TRUE(collectCriteria(textsOf({{"surname", longText}, {"number", longText}}), criteria));
    EXPECT_EQ(criteria.slots[surnameSlot], std::string(criterionLimit, 'x'));
    EXPECT_EQ(criteria.slots[numberSlot], std::string(criterionLimit, 'x'));
}

// The slot filled beforehand shows that a false result leaves the criteria as they were, with
// nothing cleared on the way.
TEST(CollectCriteria, LeavesTheSlotsAloneWhenThereIsNothingToSearchFor) {
    SearchCriteria criteria;
    criteria.slots[hiddenFieldSlot] = "kept";
    EXPECT_FALSE(collectCriteria(textsOf({{"surname", ""}}), criteria));
    EXPECT_EQ(criteria.slots[hiddenFieldSlot], "kept");
}

// What the window's pickers give: a town number as decimal text, 0 for every
// town; a street position minus one, 0 for every street.
TEST(PickerTexts, TownNumberAndStreetPosition) {
    EXPECT_EQ(townNumberText(0), std::nullopt);
    EXPECT_EQ(townNumberText(42), "42");
    EXPECT_EQ(townNumberText(-3), "-3");
    // Zero must give no text at all: "0" is already the text of position 1.
    EXPECT_EQ(streetPositionText(0), std::nullopt);
    EXPECT_EQ(streetPositionText(1), "0");
    EXPECT_EQ(streetPositionText(17), "16");
    // The largest int: taking one away stays in range.
    EXPECT_EQ(streetPositionText(2147483647), "2147483646");
}

TEST(ClearCriteria, EmptiesEverySlot) {
    SearchCriteria criteria;
    for (auto& slot : criteria.slots) {
        // Not `slot = "x"`: GCC 12 at -O3 sees an overlapping copy in the
        // inlined assignment from a literal (a false -Wrestrict).
        slot.assign(1, 'x');
    }
    clearCriteria(criteria);
    EXPECT_TRUE(criteria.empty());
    // Clearing criteria that are already empty must change nothing.
    clearCriteria(criteria);
    EXPECT_TRUE(criteria.empty());
}

}  // namespace
}  // namespace quorvale
