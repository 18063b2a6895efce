#include <gtest/gtest.h>

#include <map>
#include <string>

#include "search/SearchCriteria.h"

namespace quorvale {
namespace {

struct CollectCase {
    const char* name;
    SearchFormValues form;
    bool starts;
    std::map<int, std::string> slots;  // every other slot stays empty
};

class CollectCriteria : public ::testing::TestWithParam<CollectCase> {};

TEST_P(CollectCriteria, FillsTheSlotsOfTheFilledFormValues) {
    const CollectCase& c = GetParam();
    SearchCriteria criteria;
    EXPECT_EQ(collectCriteria(c.form, criteria), c.starts);
    for (int slot = 0; slot < criterionSlotCount; ++slot) {
        const auto expected = c.slots.find(slot);
        EXPECT_EQ(criteria.slots[static_cast<std::size_t>(slot)], expected == c.slots.end() ? "" : expected->second)
            << "slot " << slot;
    }
    EXPECT_EQ(criteria.empty(), c.slots.empty());
}

SearchFormValues form(std::string surname, std::string postalCode, std::string areaCode, std::string number,
                      int town = 0, int street = 0) {
    return {std::move(surname), std::move(postalCode), std::move(areaCode), std::move(number), town, street};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollectCriteria,
    ::testing::Values(
        CollectCase{"empty_form_starts_nothing", form("", "", "", ""), false, {}},
        CollectCase{"town_number_zero_is_all_towns", form("", "", "", "", 0, 0), false, {}},
        CollectCase{"every_edit", form("Berg", "12AB", "012", "345"), true,
                    {{7, "Berg"}, {6, "12AB"}, {10, "012"}, {0, "345"}}},
        CollectCase{"surname_plain_case_kept", form(" van \t der\r\nsMith ", "", "", ""), true,
                    {{7, "van der sMith"}}},
        CollectCase{"postal_code_without_blanks", form("", " 12 ab ", "", ""), true, {{6, "12ab"}}},
        CollectCase{"surname_of_blanks_only_is_none", form(" \t ", "", "", ""), false, {}},
        CollectCase{"town_as_decimal_text", form("", "", "", "", 42), true, {{1, "42"}}},
        CollectCase{"negative_town_number", form("", "", "", "", -3), true, {{1, "-3"}}},
        CollectCase{"street_position_minus_one", form("", "", "", "", 42, 1), true, {{1, "42"}, {2, "0"}}},
        CollectCase{"street_alone_starts_a_search", form("", "", "", "", 0, 17), true, {{2, "16"}}},
        CollectCase{"number_alone", form("", "", "", "0815"), true, {{0, "0815"}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CollectCriteria, CutsLongTextsTo255Bytes) {
    SearchCriteria criteria;
    const std::string longText(300, 'x');
    ASSERT_TRUE(collectCriteria(form(longText, "", "", longText), criteria));
    EXPECT_EQ(criteria.slots[surnameSlot], std::string(criterionLimit, 'x'));
    EXPECT_EQ(criteria.slots[numberSlot], std::string(criterionLimit, 'x'));
}

TEST(CollectCriteria, LeavesTheSlotsAloneWhenThereIsNothingToSearchFor) {
    SearchCriteria criteria;
    criteria.slots[hiddenFieldSlot] = "kept";
    EXPECT_FALSE(collectCriteria(form("", "", "", ""), criteria));
    EXPECT_EQ(criteria.slots[hiddenFieldSlot], "kept");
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
    clearCriteria(criteria);
    EXPECT_TRUE(criteria.empty());
}

}  // namespace
}  // namespace quorvale
