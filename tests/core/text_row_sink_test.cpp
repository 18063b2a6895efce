// The text format: decoded, one row a line, no control character written raw,
// and escapes that read back to the decoded cell.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/CodePage.h"
#include "export/TextRowSink.h"
#include "ResultRows.h"

namespace quorvale {
namespace {

using testing::rowOf;
using testing::windows1252;

// Runs a fresh sink over one row and returns the whole output, so the line feed that ends the row
// is part of what the tests compare.
std::string textOf(const ResultRow& row, std::string_view separator = "|", const CodePage& codePage = windows1252()) {
    std::string out;
    TextRowSink(out, codePage, separator).appendRow(row);
    return out;
}

// The expected text is the whole line: a row has six cells, so five separators stand in it even
// where rowOf is given fewer values. rowOf("1", "a\tb") gives one separator between the two and
// four after them.
struct TextCase {
    const char* name;
    ResultRow row;
    std::string expected;
};

class TextLine : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextLine, WritesTheRowDecodedOnOneLine) { EXPECT_EQ(textOf(GetParam().row), GetParam().expected); }

// A 0xE9 byte becomes two bytes in UTF-8, so the result shows where the cut is made: 255 source
// bytes decode to 510, while a cut after decoding would leave about half as many characters.
const std::string longAccentedCell(300, '\xE9');

// CR LF counts as one line break but LF CR as two, hence the two blanks in the last cell of that
// case. The NUL case passes a string_view with its length, because a plain literal would end at
// the NUL. In the backslash case the cell holds the text \x1B, and doubling its backslash keeps it
// apart from a real escape character.
INSTANTIATE_TEST_SUITE_P(
    Rows, TextLine,
    ::testing::Values(
        TextCase{"decoded", rowOf("012-3", "Caf\xE9 \x80", "Ren\xE9"),
                 "012-3|Caf\xC3\xA9 \xE2\x82\xAC|Ren\xC3\xA9|||\n"},
        TextCase{"each_line_break_one_blank", rowOf("1", "a\r\nb", "c\nd", "e\rf", "\r\n\r\n", "\n\r"),
                 "1|a b|c d|e f|  |  \n"},
        TextCase{"tab_stays", rowOf("1", "a\tb"), "1|a\tb||||\n"},
        TextCase{"terminal_title_sequence", rowOf("1", "\x1B]0;owned\x07x"), "1|\\x1B]0;owned\\x07x||||\n"},
        TextCase{"colour_sequence", rowOf("1", "\x1B[31mred"), "1|\\x1B[31mred||||\n"},
        TextCase{"nul_and_del", rowOf("1", std::string_view("a\0b\x7F", 4)), "1|a\\x00b\\x7F||||\n"},
        TextCase{"undefined_bytes_as_c1_escapes", rowOf("\x81\x8D\x8F\x90\x9D"), "\\x81\\x8D\\x8F\\x90\\x9D|||||\n"},
        TextCase{"backslash_doubled", rowOf("a\\x1B", "\\"), "a\\\\x1B|\\\\||||\n"},
        TextCase{"cut_at_255_bytes_before_decoding", rowOf(longAccentedCell),
                 [] {
                     std::string expected;
                     for (int i = 0; i < 255; ++i) {
                         expected += "\xC3\xA9";
                     }
                     return expected + "|||||\n";
                 }()}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Reads the escapes back: \\ and \xHH, anything else after a backslash
// refused.
std::optional<std::u16string> unescape(const CodePage& utf8Source, std::string_view text) {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '\\') {
            // Only ASCII and two-byte sequences come out of windows-1252 but the
            // euro and its kind: decode one character.
            const auto lead = static_cast<unsigned char>(text[i]);
            // The lead byte gives the length of the UTF-8 sequence. The euro sign, E2 82 AC,
            // starts with 0xE2, which is below 0xF0, so three bytes are taken.
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            std::string bytes;
            // Anything that does not turn into exactly one byte of the code page ends the reading
            // with nullopt, which the comparison in the test below counts as a mismatch.
            if (!utf8Source.fromUtf8(text.substr(i, length), bytes) || bytes.size() != 1) {
                return std::nullopt;
            }
            out += utf8Source.toUnicode(static_cast<unsigned char>(bytes[0]));
            i += length;
        } else if (text.substr(i, 2) == "\\\\") {
            out += u'\\';
            i += 2;
        } else if (text.substr(i, 2) == "\\x" && i + 4 <= text.size()) {
            // The digits are taken as the character itself, without the code page: \x81 reads back
            // as U+0081.
            out += static_cast<char16_t>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
            i += 4;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

TEST(TextFormat, EveryByteIsPrintableAndReadsBackAsItsCharacter) {
    for (int value = 0; value < 256; ++value) {
        const char byte = static_cast<char>(value);
        // The brace list builds three characters, so a NUL byte stays in the cell; the brackets
        // show that nothing beside the tested byte is lost.
        const std::string cell{'<', byte, '>'};
        // With an empty separator the five empty cells add nothing, which leaves the tested cell
        // and the line feed.
        const std::string line = textOf(rowOf(cell), "");
        ASSERT_EQ(line.back(), '\n');
        const std::string first = line.substr(0, line.size() - 1);
        for (std::size_t i = 0; i < first.size(); ++i) {
            const auto c = static_cast<unsigned char>(first[i]);
            EXPECT_TRUE(c >= 0x20 || c == '\t') << value;
            EXPECT_NE(c, 0x7F) << value;
            // C1 controls are U+0080 to U+009F: C2 80 to C2 9F in UTF-8.
            EXPECT_FALSE(c == 0xC2 && i + 1 < first.size() && static_cast<unsigned char>(first[i + 1]) <= 0x9F)
                << value;
        }
        const char16_t character = windows1252().toUnicode(static_cast<unsigned char>(value));
        // CR and LF cannot be read back, since both are written as a blank.
        const std::u16string expected{u'<', character == u'\r' || character == u'\n' ? u' ' : character, u'>'};
        EXPECT_EQ(unescape(windows1252(), first), expected) << value;
    }
}

TEST(TextFormat, LineBreaksAndEscapesFollowTheCodePage) {
    // In EBCDIC (IBM037) 0x25 is the line feed, 0x15 the next-line control
    // (C1), 0x27 the escape character and 0xE0 the backslash; 0x0A is another
    // C1 control there.
    const std::optional<CodePage> ebcdic = CodePage::named("IBM037");
    ASSERT_TRUE(ebcdic.has_value());
    // 0x0D before 0x25 is a CR LF pair here and gives one blank. The escapes carry the decoded
    // character, not the source byte: 0x15 is written as \x85 and 0x27 as \x1B.
    EXPECT_EQ(textOf(rowOf("\xC1\x0D\x25\xC2", "\xC1\x15\x27\xE0", "\x0A"), "\x4F", *ebcdic),
              "A B|A\\x85\\x1B\\\\|\\x8E|||\n");
}

TEST(TextFormat, TheSeparatorIsWrittenAsACell) {
    EXPECT_EQ(textOf(rowOf("1", "2"), "\xA7\x1B"),
              "1\xC2\xA7\\x1B"
              "2\xC2\xA7\\x1B\xC2\xA7\\x1B\xC2\xA7\\x1B\xC2\xA7\\x1B\n");
    // Without a separator the cells run together and only the line feed marks the end of the row.
    EXPECT_EQ(textOf(rowOf("1", "2"), ""), "12\n");
}

struct SeparatorCase {
    const char* name;
    std::string separator;
    ResultRow row;
    std::string expected;
};

class TextSeparator : public ::testing::TestWithParam<SeparatorCase> {};

// A cell's occurrence of the separator's first character is escaped as
// \xHH, so that a reader splitting at the separator gets one field a cell.
TEST_P(TextSeparator, ACellHoldingTheSeparatorStaysOneField) {
    EXPECT_EQ(textOf(GetParam().row, GetParam().separator), GetParam().expected);
}

// A tab normally stays as it is, but becomes \x09 once it separates the cells. The euro sign is
// U+20AC, too large for two digits, so its source byte 0x80 is written instead. With ";|" only the
// ";" is escaped, which is enough to keep the full separator out of the cell.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextSeparator,
    ::testing::Values(
        SeparatorCase{"pipe", "|", rowOf("1", "Anna|Maria"), "1|Anna\\x7CMaria||||\n"},
        SeparatorCase{"tab", "\t", rowOf("1", "a\tb"), "1\ta\\x09b\t\t\t\t\n"},
        SeparatorCase{"latin_1_character", "\xA4", rowOf("x\xA4y"),
                      "x\\xA4y\xC2\xA4\xC2\xA4\xC2\xA4\xC2\xA4\xC2\xA4\n"},
        SeparatorCase{"past_latin_1_its_byte", "\x80", rowOf("5\x80"),
                      "5\\x80\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\n"},
        SeparatorCase{"first_character_only", ";|", rowOf("a;b|c"), "a\\x3Bb|c;|;|;|;|;|\n"},
        SeparatorCase{"backslash_doubled_as_before", "\\", rowOf("a\\b"), "a\\\\b\\\\\\\\\\\\\\\\\\\\\n"},
        SeparatorCase{"control_escaped_as_before", "\x1B", rowOf("a\x1B"), "a\\x1B\\x1B\\x1B\\x1B\\x1B\\x1B\n"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(TextFormat, TheQueryComesFirstWithTheSeparator) {
    std::string out = "kept:";
    TextRowSink sink(out, windows1252(), ";", queryRowColumns);
    // With these columns the header call adds nothing to the output, and the text already in the
    // string stays in front.
    sink.appendHeader();
    sink.setNumber(12);
    sink.appendRow(rowOf("1", "a"));
    EXPECT_EQ(out, "kept:12;1;a;;;;\n");
}

}  // namespace
}  // namespace quorvale
