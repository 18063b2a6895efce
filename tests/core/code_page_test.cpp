/*
 * Checks how a single-byte code page turns bytes into Unicode and UTF-8 and back, and which names
 * and texts it refuses. Each test gets its tables by name and asserts that there is one before
 * using it, except where the name itself must be refused. Most conversions are checked against
 * written values, while the round trip needs none: it compares the bytes that come back with those
 * sent out. The last test leaves code pages aside and checks the UTF-8 validator and the byte
 * offset it reports.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>

#include "base/CodePage.h"

namespace quorvale {
namespace {

std::string allBytes() {
    std::string bytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop. The first byte appended is NUL, which a std::string holds like any other.
    for (int value = 0; value < 256; ++value) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

TEST(CodePage, Windows1252MapsItsBytes) {
    const auto codePage = CodePage::named("windows-1252");
    ASSERT_TRUE(codePage);
    EXPECT_EQ(codePage->name(), "windows-1252");
    EXPECT_EQ(codePage->toUnicode('A'), u'A');
    EXPECT_EQ(codePage->toUnicode(0x00), u'\0');
    EXPECT_EQ(codePage->toUnicode(0x80), u'\u20AC');
    EXPECT_EQ(codePage->toUnicode(0x8A), u'\u0160');
    EXPECT_EQ(codePage->toUnicode(0x9F), u'\u0178');
    EXPECT_EQ(codePage->toUnicode(0xE9), u'\u00E9');
    EXPECT_EQ(codePage->toUnicode(0xFF), u'\u00FF');
    // The literal is cut after \x80 because a hex escape takes in every hex digit that follows:
    // the 5 would otherwise become part of it.
    EXPECT_EQ(codePage->toUtf8("Caf\xE9 \x80"
                               "5"),
              "Caf\u00E9 \u20AC5");
}

TEST(CodePage, UndefinedBytesStandForTheCharacterOfTheSameValue) {
    const auto codePage = CodePage::named("windows-1252");
    ASSERT_TRUE(codePage);
    // Windows-1252 assigns no character to these five values. Byte 0x81, for instance, becomes
    // U+0081, which is C2 81 in UTF-8, and must come back as the one byte 0x81.
    for (const int value : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        const auto byte = static_cast<unsigned char>(value);
        EXPECT_EQ(codePage->toUnicode(byte), static_cast<char16_t>(byte)) << int{byte};
        std::string back;
        ASSERT_TRUE(codePage->fromUtf8(codePage->toUtf8(std::string(1, static_cast<char>(byte))), back));
        EXPECT_EQ(back, std::string(1, static_cast<char>(byte)));
    }
}

TEST(CodePage, NamesAreMatchedIgnoringCase) {
    const auto reference = CodePage::named("windows-1252");
    ASSERT_TRUE(reference);
    for (const char* name : {"WINDOWS-1252", "Windows-1252", "CP1252", "cp1252"}) {
        const auto codePage = CodePage::named(name);
        ASSERT_TRUE(codePage) << name;
        // Comparing the text of all 256 bytes shows that the spelling led to the same table, which
        // success of the look-up alone would not.
        EXPECT_EQ(codePage->toUtf8(allBytes()), reference->toUtf8(allBytes())) << name;
    }
}

class CodePageRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(CodePageRoundTrip, EveryByteComesBack) {
    const auto codePage = CodePage::named(GetParam());
    ASSERT_TRUE(codePage);
    const std::string utf8 = codePage->toUtf8(allBytes());
    std::string back;
    ASSERT_TRUE(codePage->fromUtf8(utf8, back));
    // This holds only if each byte has a character of its own: two bytes sharing one would come
    // back as the same byte.
    EXPECT_EQ(back, allBytes());
}

INSTANTIATE_TEST_SUITE_P(CodePages, CodePageRoundTrip,
                         ::testing::Values("windows-1252", "ISO-8859-1", "ISO-8859-15", "windows-1250", "KOI8-R",
                                           "CP437", "CP850"),
                         [](const auto& testCase) {
                             std::string name;
                             for (const char c : std::string(testCase.param)) {
                                 // GoogleTest accepts only letters, digits and underscores here,
                                 // so "ISO-8859-15" becomes ISO_8859_15. The names must still
                                 // differ after that. The cast matters because std::isalnum is
                                 // undefined for negative values, which a plain char may have.
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(CodePage, OtherCodePagesHaveTheirOwnTables) {
    const auto latin9 = CodePage::named("ISO-8859-15");
    const auto latin1 = CodePage::named("ISO-8859-1");
    const auto cyrillic = CodePage::named("KOI8-R");
    ASSERT_TRUE(latin9 && latin1 && cyrillic);
    // Byte 0xA4 is the euro sign in one table and the currency sign in the other, so mixing up
    // these two near-identical code pages would show here.
    EXPECT_EQ(latin9->toUnicode(0xA4), u'\u20AC');
    EXPECT_EQ(latin1->toUnicode(0xA4), u'\u00A4');
    EXPECT_EQ(latin1->toUnicode(0x80), u'\u0080');
    EXPECT_EQ(cyrillic->toUnicode(0xC1), u'\u0430');
}

TEST(CodePage, UnknownAndMultiByteNamesGiveNothing) {
    // Beside unknown and multi-byte names, the list holds iconv's endings for replacing or
    // dropping what can't be encoded. They are refused although plain windows-1252 is accepted.
    for (const char* name : {"", "no-such-code-page", "UTF-8", "UTF-16", "UTF-32", "SHIFT_JIS", "GB18030", "BIG5",
                             "EUC-JP", "UTF-7", "windows-1252//TRANSLIT", "windows-1252//IGNORE"}) {
        EXPECT_FALSE(CodePage::named(name)) << name;
    }
}

// One text to encode. The expected bytes are compared only when encodable is true; refused cases
// leave them empty. Both texts are std::string so that a NUL inside them counts.
struct EncodeCase {
    const char* name;
    const char* codePage;
    std::string utf8;
    bool encodable;
    std::string bytes;
};

void PrintTo(const EncodeCase& c, std::ostream* out) { *out << c.name; }

class CodePageFromUtf8 : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(CodePageFromUtf8, EncodesOrRefuses) {
    const EncodeCase& c = GetParam();
    const auto codePage = CodePage::named(c.codePage);
    ASSERT_TRUE(codePage);
    // Starting with text in place shows that success replaces the output rather than appending to
    // it: the "empty" case must leave "". What a refusal leaves behind is not checked.
    std::string out = "previous";
    EXPECT_EQ(codePage->fromUtf8(c.utf8, out), c.encodable);
    if (c.encodable) {
        EXPECT_EQ(out, c.bytes);
    }
}

// Refusals come in two kinds: well-formed text with a character the code page lacks, such as the
// euro sign in Latin-1, and bytes that are not UTF-8 at all. Of the latter, C0 AF is a two-byte
// form of "/", ED A0 80 would be the surrogate U+D800, and F4 90 80 80 would be U+110000, one past
// the last code point.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageFromUtf8,
    ::testing::Values(EncodeCase{"empty", "windows-1252", "", true, ""},
                      EncodeCase{"ascii", "windows-1252", "Main Street 4", true, "Main Street 4"},
                      EncodeCase{"accents_and_euro", "windows-1252", "M\u00FCller \u20AC", true, "M\xFCller \x80"},
                      EncodeCase{"nul_kept", "windows-1252", std::string("a\0b", 3), true, std::string("a\0b", 3)},
                      EncodeCase{"euro_in_latin9", "ISO-8859-15", "\u20AC", true, "\xA4"},
                      EncodeCase{"character_outside_the_code_page", "windows-1252", "Stra\u00DFe \u03A9", false, ""},
                      EncodeCase{"euro_outside_latin1", "ISO-8859-1", "\u20AC", false, ""},
                      EncodeCase{"outside_the_basic_plane", "windows-1252", "\U0001F600", false, ""},
                      EncodeCase{"lone_lead_byte", "windows-1252", "caf\xC3", false, ""},
                      EncodeCase{"lone_continuation_byte", "windows-1252", "\x80", false, ""},
                      EncodeCase{"overlong_form", "windows-1252", "\xC0\xAF", false, ""},
                      EncodeCase{"encoded_surrogate", "windows-1252", "\xED\xA0\x80", false, ""},
                      EncodeCase{"beyond_unicode", "windows-1252", "\xF4\x90\x80\x80", false, ""},
                      EncodeCase{"latin1_bytes_are_not_utf8", "windows-1252", "caf\xE9", false, ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(FirstInvalidUtf8, PointsAtTheByteWhereTheTextStopsBeingUtf8) {
    struct Case {
        const char* name;
        std::string text;
        // Counted in bytes, not characters, and empty for valid text. It points at the start of
        // the bad sequence: in "ab", C3, "d" it is 2, the lead byte, not the "d" that fails to
        // continue it. A stray 80 after a two-byte letter is also at 2.
        std::optional<std::size_t> position;
    };
    for (const Case& c :
         {Case{"empty", "", std::nullopt}, Case{"every_length", "a\u00E9\u20AC\U0001F600", std::nullopt},
          Case{"latin1_byte", "M\xFCller", 1}, Case{"lead_byte_cut_by_the_end", "caf\xC3", 3},
          Case{"lead_byte_before_ascii",
               "ab\xC3"
               "d\xC3\xA9",
               2},
          Case{"lone_continuation_after_valid", "\u00E9\x80", 2}, Case{"overlong_form", "x\xC0\xAF", 1},
          Case{"encoded_surrogate", "\xED\xA0\x80", 0}, Case{"beyond_unicode", "\xF4\x90\x80\x80", 0}}) {
        EXPECT_EQ(firstInvalidUtf8(c.text), c.position) << c.name;
        EXPECT_EQ(isValidUtf8(c.text), !c.position.has_value()) << c.name;
    }
}

}  // namespace
}  // namespace quorvale
