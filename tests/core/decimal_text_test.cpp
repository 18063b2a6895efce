/*
 * Runs one table of texts through readDecimal and readDecimalInt and compares both results, since
 * the two part ways once a number no longer fits an int. The table covers signs, leading white
 * space, text after the digits and both ends of the int range. Numbers too long for 64 bits must
 * stick at a limit instead of wrapping round, and a separate test checks this for the negative
 * side.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "base/DecimalText.h"

namespace quorvale {
namespace {

constexpr int intMax = std::numeric_limits<int>::max();
constexpr int intMin = std::numeric_limits<int>::min();

// One text with its two expected results. They differ only beyond the int range: "2147483648" is
// 2147483648 in wide but intMax in narrow.
struct DecimalCase {
    const char* name;
    std::string text;
    std::int64_t wide;
    int narrow;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DecimalCase. A failing case then prints its name.
void PrintTo(const DecimalCase& c, std::ostream* out) { *out << c.name; }

class DecimalText : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalText, ReadsLikeAtoi) {
    const DecimalCase& c = GetParam();
    EXPECT_EQ(readDecimal(c.text), c.wide);
    EXPECT_EQ(readDecimalInt(c.text), c.narrow);
}

// The literal "\xA0" "5" is in two parts because a hex escape takes in each hex digit that follows
// it: joined, the 5 would become part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalText,
    ::testing::Values(DecimalCase{"empty", "", 0, 0}, DecimalCase{"plain", "120", 120, 120},
                      DecimalCase{"leading_zeros", "007", 7, 7}, DecimalCase{"leading_blanks", "   42", 42, 42},
                      DecimalCase{"leading_white_space_of_every_kind", "\t\n\v\f\r 9", 9, 9},
                      DecimalCase{"plus_sign", "+7", 7, 7}, DecimalCase{"minus_sign", "-12", -12, -12},
                      DecimalCase{"blank_after_sign", "- 5", 0, 0}, DecimalCase{"two_signs", "+-5", 0, 0},
                      DecimalCase{"sign_alone", "-", 0, 0}, DecimalCase{"letters_after_digits", "12abc", 12, 12},
                      DecimalCase{"blank_inside", "12 34", 12, 12}, DecimalCase{"exponent_not_read", "1e3", 1, 1},
                      DecimalCase{"hex_not_read", "0x1A", 0, 0}, DecimalCase{"no_digits", "abc", 0, 0},
                      DecimalCase{"white_space_only", "   ", 0, 0},
                      DecimalCase{"non_breaking_space_is_not_white_space",
                                  "\xA0"
                                  "5",
                                  0, 0},
                      DecimalCase{"largest_int", "2147483647", 2147483647, intMax},
                      DecimalCase{"two_to_the_31", "2147483648", 2147483648LL, intMax},
                      DecimalCase{"smallest_int", "-2147483648", -2147483648LL, intMin},
                      DecimalCase{"below_smallest_int", "-2147483649", -2147483649LL, intMin},
                      DecimalCase{"huge_saturates", "99999999999999999999999",
                                  std::numeric_limits<std::int64_t>::max(), intMax},
                      DecimalCase{"huge_followed_by_text", "99999999999999999999999x1",
                                  std::numeric_limits<std::int64_t>::max(), intMax}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The wide result is held to a bound, below -2^62, which a result stuck at intMin or at the
// positive limit would miss. The int result must be intMin exactly.
TEST(DecimalText, HugeNegativeSaturatesDownwards) {
    EXPECT_LT(readDecimal("-99999999999999999999999"), -(std::int64_t{1} << 62));
    EXPECT_EQ(readDecimalInt("-99999999999999999999999"), intMin);
}

}  // namespace
}  // namespace quorvale
