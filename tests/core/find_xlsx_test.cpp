// quorvale-find --format xlsx read back by openpyxl (python3-openpyxl; the
// tests are skipped when it is missing) on the hostile fixture: every cell a
// string equal to the saved cell decoded, no formula, the header bold and
// frozen with an autofilter, the query and the listings' numbers as numbers,
// and the rows going on in further sheets.

#ifdef QUORVALE_FIND_EXE

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/CodePage.h"
#include "common/TempFile.h"
#include "RunProgram.h"
#include "StructuredText.h"

namespace quorvale {
namespace {

using testing::Outcome;
using testing::runProgram;
using testing::Table;

const std::string hostileConfig = std::string(QUORVALE_FIXTURES) + "/hostile/config.xml";

// A cell as openpyxl gives it: its type ('s' string, 'n' number, 'f'
// formula, 'e' empty, ...), whether it is bold, and its value as text.
struct Cell {
    char type = 'e';
    bool bold = false;
    std::string value;
};

struct Sheet {
    std::string freezePanes;
    std::string autoFilter;
    std::vector<double> widths;  // per column, from A
    std::vector<std::vector<Cell>> rows;
};

// Dumps a workbook: a line per sheet, then a line per row, every text in
// hexadecimal UTF-8 so that nothing in a cell can break the lines.
constexpr const char* dumpScript = R"(
import string, sys
import openpyxl
book = openpyxl.load_workbook(sys.argv[1])
hex = lambda text: str(text).encode('utf-8').hex()
for sheet in book.worksheets:
    widths = [sheet.column_dimensions[string.ascii_uppercase[i]].width for i in range(sheet.max_column)]
    print('sheet', hex(sheet.freeze_panes or ''), hex(sheet.auto_filter.ref or ''), ','.join(map(str, widths)))
    for row in sheet.iter_rows():
        print('row', ' '.join(('e' if cell.value is None else cell.data_type) + ('b' if cell.font.b else '-') +
                              hex('' if cell.value is None else cell.value) for cell in row))
)";

std::string fromHex(const std::string& hex) {
    std::string text;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return text;
}

// The python3 that has openpyxl, if any.
std::optional<std::string> pythonWithOpenpyxl() {
    for (const char* python : {"/usr/bin/python3", "/usr/local/bin/python3"}) {
        if (runProgram(python, {"-c", "import openpyxl"}).exitCode == 0) {
            return std::string(python);
        }
    }
    return std::nullopt;
}

std::optional<std::vector<Sheet>> readWorkbook(const std::string& path) {
    static const std::optional<std::string> python = pythonWithOpenpyxl();
    const Outcome dump = runProgram(*python, {"-c", dumpScript, path});
    if (dump.exitCode != 0) {
        ADD_FAILURE() << dump.err;
        return std::nullopt;
    }
    std::vector<Sheet> sheets;
    std::istringstream lines(dump.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "sheet") {
            Sheet sheet;
            std::string freeze, filter, widths;
            words >> freeze >> filter >> widths;
            sheet.freezePanes = fromHex(freeze);
            sheet.autoFilter = fromHex(filter);
            std::istringstream each(widths);
            for (std::string width; std::getline(each, width, ',');) {
                sheet.widths.push_back(width == "None" ? 0 : std::stod(width));
            }
            sheets.push_back(sheet);
            continue;
        }
        std::vector<Cell> row;
        for (std::string word; words >> word;) {
            row.push_back({word[0], word[1] == 'b', fromHex(word.substr(2))});
        }
        sheets.back().rows.push_back(row);
    }
    return sheets;
}

// A cell's text as a workbook stores it, which is what openpyxl and pandas
// give: a line break as LF, whether CR LF, CR or LF; every other C0 control
// but tab as _xHHHH_, and an underscore that would start such an escape as
// _x005F_.
std::string storedText(const std::string& text) {
    std::string stored;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool escapeLike =
            text.size() - i >= 7 && text.compare(i, 2, "_x") == 0 && text[i + 6] == '_' &&
            text.substr(i + 2, 4).find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
        if (byte == '\r') {
            stored += i + 1 < text.size() && text[i + 1] == '\n' ? "" : "\n";
        } else if (byte < 0x20 && byte != '\t' && byte != '\n') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "_x%04X_", byte);
            stored += escape;
        } else {
            stored += escapeLike ? "_x005F_" : std::string(1, text[i]);
        }
    }
    return stored;
}

Table storedTexts(Table table) {
    for (std::vector<std::string>& row : table) {
        for (std::string& cell : row) {
            cell = storedText(cell);
        }
    }
    return table;
}

class FindXlsxRead : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pythonWithOpenpyxl()) {
            GTEST_SKIP() << "python3-openpyxl is not installed: the workbooks are not read back";
        }
    }

    // The workbook quorvale-find writes for `arguments`.
    std::vector<Sheet> workbookOf(std::vector<std::string> arguments) {
        const std::string path = dir.file("rows.xlsx");
        arguments.insert(arguments.begin(), {"--config", hostileConfig});
        arguments.insert(arguments.end(), {"--format", "xlsx", "--output", path});
        const Outcome outcome = runProgram(QUORVALE_FIND_EXE, arguments);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        return readWorkbook(path).value_or(std::vector<Sheet>{});
    }

    // The fixture's saved rows, decoded, as a workbook stores them.
    Table storedSavedRows(const std::vector<std::string>& criteria) {
        std::vector<std::string> arguments{"--config", hostileConfig, "--format", "saved"};
        arguments.insert(arguments.end(), criteria.begin(), criteria.end());
        const Outcome saved = runProgram(QUORVALE_FIND_EXE, arguments);
        EXPECT_EQ(saved.exitCode, 0) << saved.err;
        const std::optional<Table> rows = testing::readSavedRows(saved.out, '\xA4');
        EXPECT_TRUE(rows.has_value()) << saved.out;
        return storedTexts(testing::decodedRows(rows.value_or(Table{}), *CodePage::named("windows-1252")));
    }

    testing::TempDir dir;
};

const std::vector<std::string> rowHeader{"phone", "name", "town", "street", "house_number", "postal_code"};

// The header row: the names, bold strings.
void expectHeader(const std::vector<Cell>& row, const std::vector<std::string>& names) {
    ASSERT_EQ(row.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(row[i].type, 's') << names[i];
        EXPECT_TRUE(row[i].bold) << names[i];
        EXPECT_EQ(row[i].value, names[i]);
    }
}

// Data rows as texts: every cell a string or empty (an empty saved cell),
// never a number or a formula, as openpyxl gives them.
Table textsOf(const std::vector<std::vector<Cell>>& rows, std::size_t from) {
    Table texts;
    for (std::size_t r = from; r < rows.size(); ++r) {
        std::vector<std::string> cells;
        for (const Cell& cell : rows[r]) {
            EXPECT_TRUE(cell.type == 's' || cell.type == 'e') << "a cell of type " << cell.type << ": " << cell.value;
            EXPECT_FALSE(cell.bold) << cell.value;
            cells.push_back(cell.value);
        }
        texts.push_back(cells);
    }
    return texts;
}

TEST_F(FindXlsxRead, EveryCellIsTheSavedCellDecodedAsAString) {
    const std::vector<Sheet> sheets = workbookOf({"--area", "012"});
    ASSERT_EQ(sheets.size(), 1u);
    const Sheet& sheet = sheets.front();
    const Table expected = storedSavedRows({"--area", "012"});
    ASSERT_EQ(expected.size(), 10u);
    ASSERT_EQ(sheet.rows.size(), expected.size() + 1);
    expectHeader(sheet.rows.front(), rowHeader);
    EXPECT_EQ(textsOf(sheet.rows, 1), expected);
    EXPECT_EQ(sheet.freezePanes, "A2");
    EXPECT_EQ(sheet.autoFilter, "A1:F11");
    // As wide as the longest cell: "012-10" is shorter than the header and
    // its filter's button; the name of 255 characters is cut to the widest.
    ASSERT_EQ(sheet.widths.size(), 6u);
    EXPECT_GE(sheet.widths[0], 9);
    EXPECT_LT(sheet.widths[0], 10);
    EXPECT_GE(sheet.widths[1], 80);
    EXPECT_LT(sheet.widths[1], 81);
}

// The raw values a reader gets: a cell's line break is LF whatever the file
// held (CR LF, LF, a lone CR), never _x000D_; other controls stay escaped.
TEST_F(FindXlsxRead, ALineBreakIsStoredAsLfAndOtherControlsStayEscaped) {
    const std::vector<Sheet> sheets = workbookOf({"--area", "012"});
    ASSERT_EQ(sheets.size(), 1u);
    struct Expected {
        const char* phone;
        std::string name;
    };
    for (const Expected& c : std::vector<Expected>{{"012-4", "Line\nsecond part  Two"},
                                                   {"012-5", "First\nsecond  Lf"},
                                                   {"012-6", "Cr\nInside"},
                                                   {"012-3", "_x001B_]0 title_x0007_ @Berg"},
                                                   {"012-9",
                                                    "_x0000_nul\x7F"
                                                    "del\xE2\x80\xA6nel  _x005F_x0041_ and _x00"}}) {
        const auto row = std::find_if(sheets[0].rows.begin(), sheets[0].rows.end(),
                                      [&](const std::vector<Cell>& cells) { return cells[0].value == c.phone; });
        ASSERT_NE(row, sheets[0].rows.end()) << c.phone;
        EXPECT_EQ((*row)[1].value, c.name) << c.phone;
    }
    for (const std::vector<Cell>& row : sheets[0].rows) {
        for (const Cell& cell : row) {
            EXPECT_EQ(cell.value.find('\r'), std::string::npos) << cell.value;
            EXPECT_EQ(cell.value.find("_x000D_"), std::string::npos) << cell.value;
        }
    }
}

TEST_F(FindXlsxRead, TheQueryIsAFirstColumnOfNumbers) {
    const std::string queries = dir.write("queries.tsv", "area\tnumber\n012\t1\n\t2\n");
    const std::vector<Sheet> sheets = workbookOf({"--queries", queries});
    ASSERT_EQ(sheets.size(), 1u);
    const std::vector<std::vector<Cell>>& rows = sheets.front().rows;
    std::vector<std::string> header = rowHeader;
    header.insert(header.begin(), "query");
    ASSERT_EQ(rows.size(), 3u);
    expectHeader(rows.front(), header);
    const Table expected = storedSavedRows({"--area", "012", "--number", "1"});
    for (std::size_t r = 1; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r][0].type, 'n');
        EXPECT_EQ(rows[r][0].value, std::to_string(r));
        std::vector<std::vector<Cell>> cells{std::vector<Cell>(rows[r].begin() + 1, rows[r].end())};
        EXPECT_EQ(textsOf(cells, 0).front()[0], r == 1 ? "012-1" : "012-2");
    }
    EXPECT_EQ(textsOf({std::vector<Cell>(rows[1].begin() + 1, rows[1].end())}, 0), expected);
    EXPECT_EQ(sheets.front().autoFilter, "A1:G3");
}

TEST_F(FindXlsxRead, TheListingsGiveNumbersAndNames) {
    const std::vector<Sheet> towns = workbookOf({"--list-towns"});
    ASSERT_EQ(towns.size(), 1u);
    const std::vector<std::vector<Cell>>& rows = towns.front().rows;
    ASSERT_EQ(rows.size(), 4u);
    expectHeader(rows.front(), {"number", "name"});
    for (std::size_t r = 1; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r][0].type, 'n');
        EXPECT_EQ(rows[r][1].type, 's');
    }
    // The picker's order: case ignored, the escape character first.
    EXPECT_EQ(rows[1][0].value, "41");
    EXPECT_EQ(rows[1][1].value, "_x001B_]0;owned_x0007_Town");
    EXPECT_EQ(rows[2][0].value, "40");
    EXPECT_EQ(rows[2][1].value, "Comma, \"Quote\"\tTab;Semi|Pipe\\Back");
    const std::vector<Sheet> streets = workbookOf({"--list-streets", "12"});
    ASSERT_EQ(streets.size(), 1u);
    expectHeader(streets.front().rows.front(), {"index", "name"});
    EXPECT_EQ(streets.front().rows[3][1].value, "+31 Avenue");
}

// Sheets of 4 rows (QUORVALE_FIND_SHEET_ROWS, a test aid) for the 10 rows:
// 4, 4 and 2, each under its header, frozen and filtered.
TEST_F(FindXlsxRead, TheRowsGoOnInFurtherSheets) {
    ::setenv("QUORVALE_FIND_SHEET_ROWS", "4", 1);
    const std::vector<Sheet> sheets = workbookOf({"--area", "012", "--threads", "3"});
    ::unsetenv("QUORVALE_FIND_SHEET_ROWS");
    ASSERT_EQ(sheets.size(), 3u);
    Table all;
    const std::vector<std::size_t> counts{4, 4, 2};
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        ASSERT_EQ(sheets[s].rows.size(), counts[s] + 1) << s;
        expectHeader(sheets[s].rows.front(), rowHeader);
        EXPECT_EQ(sheets[s].freezePanes, "A2") << s;
        EXPECT_EQ(sheets[s].autoFilter, "A1:F" + std::to_string(counts[s] + 1)) << s;
        const Table texts = textsOf(sheets[s].rows, 1);
        all.insert(all.end(), texts.begin(), texts.end());
    }
    EXPECT_EQ(all, storedSavedRows({"--area", "012"}));
}

TEST_F(FindXlsxRead, NoRowGivesTheHeaderAlone) {
    const std::string path = dir.file("none.xlsx");
    const Outcome outcome = runProgram(
        QUORVALE_FIND_EXE, {"--config", hostileConfig, "--surname", "Nobody", "--format", "xlsx", "-o", path});
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    const std::optional<std::vector<Sheet>> sheets = readWorkbook(path);
    ASSERT_TRUE(sheets && sheets->size() == 1u);
    ASSERT_EQ(sheets->front().rows.size(), 1u);
    expectHeader(sheets->front().rows.front(), rowHeader);
}

}  // namespace
}  // namespace quorvale

#endif  // QUORVALE_FIND_EXE
