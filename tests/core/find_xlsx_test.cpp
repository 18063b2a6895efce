// quorvale-find --format xlsx read back by openpyxl (python3-openpyxl; the
// tests are skipped when it is missing) on the hostile fixture: every cell a
// string equal to the saved cell decoded, no formula, the header bold and
// frozen with an autofilter, the query and the listings' numbers as numbers,
// and the rows going on in further sheets.

#ifdef QUORVALE_FIND_EXE

#include <gtest/gtest.h>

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

// The text a spreadsheet shows for a stored string: every _xHHHH_ is the
// character HHHH.
std::string spreadsheetText(const std::string& stored) {
    std::string text;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const bool escape = stored.size() - i >= 7 && stored.compare(i, 2, "_x") == 0 && stored[i + 6] == '_' &&
                            stored.substr(i + 2, 4).find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
        if (!escape) {
            text += stored[i];
            continue;
        }
        const auto character = static_cast<char32_t>(std::stoi(stored.substr(i + 2, 4), nullptr, 16));
        // Only ASCII-range characters are written so here.
        text += static_cast<char>(character);
        i += 6;
    }
    return text;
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

    // The fixture's saved rows, decoded.
    Table decodedSavedRows(const std::vector<std::string>& criteria) {
        std::vector<std::string> arguments{"--config", hostileConfig, "--format", "saved"};
        arguments.insert(arguments.end(), criteria.begin(), criteria.end());
        const Outcome saved = runProgram(QUORVALE_FIND_EXE, arguments);
        EXPECT_EQ(saved.exitCode, 0) << saved.err;
        const std::optional<Table> rows = testing::readSavedRows(saved.out, '\xA4');
        EXPECT_TRUE(rows.has_value()) << saved.out;
        return testing::decodedRows(rows.value_or(Table{}), *CodePage::named("windows-1252"));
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
// never a number or a formula, read as a spreadsheet reads it.
Table textsOf(const std::vector<std::vector<Cell>>& rows, std::size_t from) {
    Table texts;
    for (std::size_t r = from; r < rows.size(); ++r) {
        std::vector<std::string> cells;
        for (const Cell& cell : rows[r]) {
            EXPECT_TRUE(cell.type == 's' || cell.type == 'e') << "a cell of type " << cell.type << ": " << cell.value;
            EXPECT_FALSE(cell.bold) << cell.value;
            cells.push_back(spreadsheetText(cell.value));
        }
        texts.push_back(cells);
    }
    return texts;
}

TEST_F(FindXlsxRead, EveryCellIsTheSavedCellDecodedAsAString) {
    const std::vector<Sheet> sheets = workbookOf({"--area", "012"});
    ASSERT_EQ(sheets.size(), 1u);
    const Sheet& sheet = sheets.front();
    const Table expected = decodedSavedRows({"--area", "012"});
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

TEST_F(FindXlsxRead, TheQueryIsAFirstColumnOfNumbers) {
    const std::string queries = dir.write("queries.tsv", "area\tnumber\n012\t1\n\t2\n");
    const std::vector<Sheet> sheets = workbookOf({"--queries", queries});
    ASSERT_EQ(sheets.size(), 1u);
    const std::vector<std::vector<Cell>>& rows = sheets.front().rows;
    std::vector<std::string> header = rowHeader;
    header.insert(header.begin(), "query");
    ASSERT_EQ(rows.size(), 3u);
    expectHeader(rows.front(), header);
    const Table expected = decodedSavedRows({"--area", "012", "--number", "1"});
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
    EXPECT_EQ(spreadsheetText(rows[1][1].value), "\x1B]0;owned\x07Town");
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
    EXPECT_EQ(all, decodedSavedRows({"--area", "012"}));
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
