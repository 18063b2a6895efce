// A value as a person types it: composed, its white space blanks, trimmed,
// runs of blanks one blank; and the character a code page lacks, named.

#include <gtest/gtest.h>

#include <string>

#include "base/TypedText.h"

namespace quorvale {
namespace {

struct TypedCase {
    const char* name;
    std::string typed;
    std::string text;
};

// GoogleTest finds this function through the type's namespace and prints the case by name instead
// of dumping its members.
void PrintTo(const TypedCase& c, std::ostream* out) { *out << c.name; }

class TypedText : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedText, IsMadeIntoTheTextASearchCompares) { EXPECT_EQ(typedText(GetParam().typed), GetParam().text); }

// The dot below sorts before the acute in canonical order, so "a" with acute and dot below becomes
// the letter with the dot, followed by a separate acute. Text that is not UTF-8 comes back
// untouched, even with its trailing blank. The literal with the other spaces is split because a
// hex escape would take in a following b, c, d or e as another digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedText,
    ::testing::Values(TypedCase{"plain_text_unchanged", "Jansen", "Jansen"},
                      TypedCase{"blanks_at_either_end_dropped", "  Jansen ", "Jansen"},
                      TypedCase{"run_of_blanks_one_blank", "de \t  Vries", "de Vries"},
                      TypedCase{"no_break_space_a_blank", "de\xC2\xA0Vries", "de Vries"},
                      TypedCase{"other_spaces_blanks",
                                "a\xE2\x80\x83"
                                "b\xE2\x80\xAF"
                                "c\xE3\x80\x80"
                                "d\xC2\x85"
                                "e",
                                "a b c d e"},
                      TypedCase{"line_breaks_blanks", "\r\nde\nVries\r", "de Vries"},
                      TypedCase{"blanks_only_empty", " \xC2\xA0\t ", ""},
                      TypedCase{"decomposed_umlaut_composed", "Mu\xCC\x88ller", "M\xC3\xBCller"},
                      TypedCase{"precomposed_kept", "M\xC3\xBCller", "M\xC3\xBCller"},
                      TypedCase{"two_marks_in_canonical_order", "a\xCC\x81\xCC\xA3", "\xE1\xBA\xA1\xCC\x81"},  // ạ́
                      TypedCase{"marks_reordered_before_composing", "a\xCC\xA3\xCC\x81", "\xE1\xBA\xA1\xCC\x81"},
                      TypedCase{"composed_then_decomposed_again", "\xC3\xA9\xCC\xA3", "\xE1\xBA\xB9\xCC\x81"},  // ẹ́
                      TypedCase{"angstrom_sign_is_a_ring_a", "\xE2\x84\xAB", "\xC3\x85"},
                      TypedCase{"mark_without_letter_kept", "\xCC\x88x", "\xCC\x88x"},
                      TypedCase{"mark_the_letter_has_no_composition_for", "q\xCC\x88", "q\xCC\x88"},
                      TypedCase{"not_utf8_returned_as_it_is", "M\xFCller ", "M\xFCller "}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(TypedText, NamesTheCharacterTheCodePageLacks) {
    const CodePage codePage = *CodePage::named("windows-1252");
    EXPECT_EQ(firstUnwritable("M\xC3\xBCller", codePage), std::nullopt);
    // The text holds U+0141, the euro sign and U+0100. The first and the last are missing from the
    // code page, and the one that comes first in the text is reported.
    EXPECT_EQ(firstUnwritable("a\xC5\x81\xE2\x82\xAC\xC4\x80", codePage), U'\u0141') << "the first one lacking";
    EXPECT_EQ(firstUnwritable("\xE2\x82\xAC", codePage), std::nullopt) << "the euro sign is 0x80";
    // The number has at least four hex digits, padded with zeros, and grows to five where needed;
    // the character itself follows in UTF-8.
    EXPECT_EQ(describeCharacter(U'\u0141'), "U+0141 (\xC5\x81)");
    EXPECT_EQ(describeCharacter(U'\U0001F600'), "U+1F600 (\xF0\x9F\x98\x80)");
}

}  // namespace
}  // namespace quorvale
