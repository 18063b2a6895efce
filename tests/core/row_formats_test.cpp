// The row formats of the batch front end, one row at a time, and the strict
// readers the process tests read them back with.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "base/CodePage.h"
#include "export/ExportLine.h"
#include "export/RowFormatTable.h"
#include "export/SavedLineSink.h"
#include "export/WritingRowSink.h"
#include "ResultRows.h"
#include "StructuredText.h"

namespace quorvale {
namespace {

using testing::rowOf;
using testing::windows1252;

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must not occur twice.
struct RowCase {
    const char* name;
    RowFormat format;
    ResultRow row;
    std::string expected;
};

class RowFormatLine : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowFormatLine, WritesTheRowAsTheFormatHasIt) {
    const RowCase& c = GetParam();
    // The text already in the buffer shows that a sink appends and leaves what is there alone.
    std::string out = "kept:";
    // The separator is given in code page bytes. The saved format writes A7 as it is, while the
    // text format decodes it to C2 A7 like the cells.
    const auto sink = makeRowSink(c.format, out, windows1252(), "\xA7|");
    sink->appendRow(c.row);
    EXPECT_EQ(out, "kept:" + c.expected);
}

// Both are longer than the 255 bytes a cell is cut to. The accented one tells apart a cut before
// decoding and a cut after it, since each of its bytes becomes two.
const std::string longCell(300, 'x');
const std::string longAccentedCell(300, '\xE9');

INSTANTIATE_TEST_SUITE_P(
    Formats, RowFormatLine,
    ::testing::Values(
        RowCase{"saved_bytes_as_they_are", RowFormat::saved, rowOf("1-2", "Caf\xE9", "a\r\nb"),
                "1-2\xA7|Caf\xE9\xA7|a\r\nb\xA7|\xA7|\xA7|\r\n"},
        RowCase{"saved_cuts_at_255", RowFormat::saved, rowOf("1", longCell),
                "1\xA7|" + longCell.substr(0, 255) + "\xA7|\xA7|\xA7|\xA7|\r\n"},
        RowCase{"text_decodes_and_blanks_line_breaks", RowFormat::text,
                rowOf("1", "a\r\nb", "c\nd", "e\rf", "\r\n\r\n", "\xE9"),
                "1\xC2\xA7|a b\xC2\xA7|c d\xC2\xA7|e f\xC2\xA7|  \xC2\xA7|\xC3\xA9\n"},
        RowCase{"text_cuts_before_decoding", RowFormat::text, rowOf(longAccentedCell),
                [] {
                    // The cut leaves 255 code page bytes, which decode to 510 bytes of UTF-8. A
                    // cut after decoding would leave about half as many letters.
                    std::string expected;
                    for (int i = 0; i < 255; ++i) {
                        expected += "\xC3\xA9";
                    }
                    return expected + "\xC2\xA7|\xC2\xA7|\xC2\xA7|\xC2\xA7|\xC2\xA7|\n";
                }()},
        RowCase{"tsv_escapes", RowFormat::tsv, rowOf("1", "a\tb", "c\nd", "e\rf", "g\\h", "\xE9"),
                "1\ta\\tb\tc\\nd\te\\rf\tg\\\\h\t\xC3\xA9\n"},
        RowCase{"csv_quotes_where_needed", RowFormat::csv, rowOf("1", "a,b", "say \"x\"", "c\r\nd", "plain", ""),
                "1,\"a,b\",\"say \"\"x\"\"\",\"c\r\nd\",plain,\r\n"},
        RowCase{"csv_leaves_blanks_and_semicolons", RowFormat::csv, rowOf(" 1 ", "a;b", "\xE9"),
                " 1 ,a;b,\xC3\xA9,,,\r\n"},
        RowCase{"jsonl_escapes_every_control_character", RowFormat::jsonl,
                rowOf("1", std::string_view("\"\\/\b\f\n\r\t\x01\x1F\x7F", 11), std::string_view("\0x", 2), "\xE9"),
                "{\"phone\":\"1\",\"name\":\"\\\"\\\\/\\u0008\\u000c\\n\\r\\t\\u0001\\u001f\x7F\",\"town\":"
                "\"\\u0000x\",\"street\":\"\xC3\xA9\",\"house_number\":\"\",\"postal_code\":\"\"}\n"},
        RowCase{"jsonl_cuts_at_255", RowFormat::jsonl, rowOf(longCell),
                "{\"phone\":\"" + longCell.substr(0, 255) +
                    "\",\"name\":\"\",\"town\":\"\",\"street\":\"\",\"house_number\":\"\",\"postal_code\":\"\"}\n"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The last argument of makeRowSink asks for the query column. The number set by setNumber goes in
// front of the row that follows it, and in jsonl it is a bare number while the phone stays a
// string. jsonl has no header, so appendHeader adds nothing there.
TEST(RowFormatQuery, TheStructuredFormatsPutTheSetsNumberFirst) {
    struct Case {
        RowFormat format;
        std::string expected;
    };
    for (const Case& c : {Case{RowFormat::tsv,
                               "query\tphone\tname\ttown\tstreet\thouse_number\tpostal_code\n"
                               "3\t1\ta\t\t\t\t\n"},
                          Case{RowFormat::csv,
                               "query,phone,name,town,street,house_number,postal_code\r\n"
                               "3,1,a,,,,\r\n"},
                          Case{RowFormat::jsonl,
                               "{\"query\":3,\"phone\":\"1\",\"name\":\"a\",\"town\":\"\","
                               "\"street\":\"\",\"house_number\":\"\",\"postal_code\":\"\"}\n"}}) {
        std::string out;
        const auto sink = makeRowSink(c.format, out, windows1252(), "", true);
        sink->appendHeader();
        sink->setNumber(3);
        sink->appendRow(rowOf("1", "a"));
        EXPECT_EQ(out, c.expected);
    }
}

TEST(RowFormatEscapes, AreChosenByTheCharacterAByteStandsFor) {
    // In EBCDIC (IBM037) 0x05 is a tab, 0x25 a line feed, 0xE0 a backslash,
    // 0x7F a quote and 0x6B a comma; 0x09 and 0x5C are no such thing.
    const std::optional<CodePage> ebcdic = CodePage::named("IBM037");
    // Checked with ASSERT because the code page is dereferenced below.
    ASSERT_TRUE(ebcdic.has_value());
    // Read as IBM037, the cells are A, tab, B; line feed, backslash; quote, comma; and U+008D with
    // an asterisk. The last cell is the trap: in ASCII its bytes 09 and 5C would be a tab and a
    // backslash, so a sink that looked at bytes before decoding would escape both.
    const ResultRow row = rowOf("\xC1\x05\xC2", "\x25\xE0", "\x7F\x6B", "\x09\x5C");
    struct Case {
        RowFormat format;
        std::string expected;
    };
    for (const Case& c : {Case{RowFormat::tsv, "A\\tB\t\\n\\\\\t\",\t\xC2\x8D*\t\t\n"},
                          Case{RowFormat::csv, "A\tB,\"\n\\\",\"\"\",\",\xC2\x8D*,,\r\n"},
                          Case{RowFormat::jsonl,
                               "{\"phone\":\"A\\tB\",\"name\":\"\\n\\\\\",\"town\":\"\\\",\","
                               "\"street\":\"\xC2\x8D*\",\"house_number\":\"\",\"postal_code\":\"\"}\n"}}) {
        std::string out;
        makeRowSink(c.format, out, *ebcdic, "")->appendRow(row);
        EXPECT_EQ(out, c.expected);
    }
}

// Each format's name must lead back to the format. Names match exactly: capitals, a blank at the
// end or a shortened name give no format.
TEST(RowFormatNames, OnlyTheSixNamesAreFormats) {
    for (const RowFormat format :
         {RowFormat::saved, RowFormat::text, RowFormat::tsv, RowFormat::csv, RowFormat::jsonl, RowFormat::xlsx}) {
        EXPECT_EQ(rowFormatNamed(rowFormatName(format)), format) << rowFormatName(format);
    }
    // The caller's word goes before the last name only; the others are parted by commas.
    EXPECT_EQ(rowFormatNameList(" or "), "text, saved, tsv, csv, jsonl or xlsx");
    for (const char* name : {"", "readable", "TSV", "json", "csv ", "xls"}) {
        EXPECT_EQ(rowFormatNamed(name), std::nullopt) << name;
    }
}

// The column set gives the header its words, so a number is headed "number" in the town list and
// "index" in the street list. The number comes first in each format, and saved gets no header
// line.
TEST(RowFormatListing, TheListingsColumnsAreWrittenAsRowsAre) {
    struct Case {
        RowFormat format;
        const RowColumns& columns;
        std::string expected;
    };
    // One cell with a tab, quotes and a comma gives each format something to treat in its own way:
    // tsv escapes only the tab, csv quotes the cell and doubles its quotes, jsonl escapes tab and
    // quotes, and saved keeps the bytes.
    const std::string_view name[] = {"Caf\xE9\t\"x\",y"};
    for (const Case& c :
         {Case{RowFormat::tsv, townListColumns, "number\tname\n7\tCaf\xC3\xA9\\t\"x\",y\n"},
          Case{RowFormat::csv, streetListColumns, "index,name\r\n7,\"Caf\xC3\xA9\t\"\"x\"\",y\"\r\n"},
          Case{RowFormat::jsonl, townListColumns, "{\"number\":7,\"name\":\"Caf\xC3\xA9\\t\\\"x\\\",y\"}\n"},
          Case{RowFormat::saved, townListColumns, "7|Caf\xE9\t\"x\",y\r\n"}}) {
        std::string out;
        const auto sink = makeRowSink(c.format, out, windows1252(), "|", c.columns);
        sink->appendHeader();
        sink->setNumber(7);
        sink->appendCells(name);
        EXPECT_EQ(out, c.expected) << rowFormatName(c.format);
    }
}

// A pipe takes the place of the output file so the bytes can be read back. The 27 bytes fit in the
// pipe, so the write does not wait for a reader.
TEST(WritingRowSink, WritesTheBufferOutPastTheThreshold) {
    ExportFile file;
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    file.adopt(pipeEnds[1]);
    std::string buffer;
    SavedLineSink saved(buffer, "|");
    // The writer passes each row to the saved sink and then looks at the buffer, so both must be
    // given the same string. Past 20 bytes the whole buffer is written to the file and emptied,
    // not just the part over the threshold.
    WritingRowSink writer(saved, buffer, file, 20);
    writer.appendRow(rowOf("1", "a"));  // 9 bytes: kept
    EXPECT_EQ(buffer, "1|a||||\r\n");
    writer.appendRow(rowOf("2", "b"));  // 18 bytes: kept
    writer.appendRow(rowOf("3", "c"));  // 27 bytes: handed on
    EXPECT_EQ(buffer, "");
    ASSERT_TRUE(file.close());
    ::close(pipeEnds[1]);
    char bytes[64] = {};
    // The write end is closed by now, so a read from an empty pipe returns 0 and does not hang.
    const ssize_t got = ::read(pipeEnds[0], bytes, sizeof bytes);
    ::close(pipeEnds[0]);
    // A failed read gives -1, which would become a huge length as size_t; max turns it into an
    // empty string and the comparison fails plainly.
    EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(std::max<ssize_t>(got, 0))),
              "1|a||||\r\n2|b||||\r\n3|c||||\r\n");
}

// An expected value of nullopt means the reader must refuse the whole text, which is not the same
// as reading an empty table.
struct ReaderCase {
    const char* name;
    std::string text;
    bool csv;
    std::optional<testing::Table> expected;
};

class StrictReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(StrictReader, ReadsWhatTheFormatAllowsAndNothingElse) {
    const ReaderCase& c = GetParam();
    EXPECT_EQ(c.csv ? testing::readCsv(c.text) : testing::readTsv(c.text), c.expected);
}

// One broken record spoils the whole text, so a writer's slip cannot pass as a shorter table.
// Records must have equally many fields and a line end, which for csv is CR LF. In the first case
// the comma before the line end opens a third, empty field, and the line break inside quotes
// belongs to the second.
INSTANTIATE_TEST_SUITE_P(
    Readers, StrictReader,
    ::testing::Values(ReaderCase{"csv_quoted_fields", "a,\"b,\"\"c\"\"\r\nd\",\r\n", true,
                                 testing::Table{{"a", "b,\"c\"\r\nd", ""}}},
                      ReaderCase{"csv_bare_lf", "a,b\n", true, std::nullopt},
                      ReaderCase{"csv_quote_inside_a_bare_field", "a\"b,c\r\n", true, std::nullopt},
                      ReaderCase{"csv_text_after_a_closing_quote", "\"a\"b,c\r\n", true, std::nullopt},
                      ReaderCase{"csv_unclosed_quote", "\"a,b\r\n", true, std::nullopt},
                      ReaderCase{"csv_uneven_records", "a,b\r\nc\r\n", true, std::nullopt},
                      ReaderCase{"csv_no_last_line_end", "a,b", true, std::nullopt},
                      ReaderCase{"tsv_escapes", "a\\tb\t\\n\\r\\\\\n", false, testing::Table{{"a\tb", "\n\r\\"}}},
                      ReaderCase{"tsv_unknown_escape", "a\\x\n", false, std::nullopt},
                      ReaderCase{"tsv_bare_cr", "a\rb\n", false, std::nullopt},
                      ReaderCase{"tsv_uneven_lines", "a\tb\nc\n", false, std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace quorvale
