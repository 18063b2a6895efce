// Every place that tells a user the result columns names those of the column
// table (base/ResultCells.h), all of them and in their order: --help, the
// manual page (its description of a row, the tsv header, the jsonl keys) and
// the README's tsv header. A column added to the table but not to a text
// fails here.

#ifdef QUORVALE_FIND_EXE

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "base/ResultCells.h"
#include "RunProgram.h"

namespace quorvale {
namespace {

std::string sourceFile(const std::string& name) {
    std::ifstream in(std::string(QUORVALE_SOURCE_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs of blanks and line ends as one blank, so that wrapped text compares.
std::string oneLine(const std::string& text) { return std::regex_replace(text, std::regex(R"(\s+)"), " "); }

std::string joined(std::string_view ResultColumn::*field, std::string_view separator,
                   std::string_view lastSeparator) {
    std::string text;
    for (const ResultColumn& column : resultColumns) {
        if (column.cell != 0) {
            text += column.cell + 1 == resultCellCount ? lastSeparator : separator;
        }
        text += column.*field;
    }
    return text;
}

TEST(DocumentedColumns, TheHelpNamesEveryKey) {
    const testing::Outcome help = testing::runProgram(QUORVALE_FIND_EXE, {"--help"});
    ASSERT_EQ(help.exitCode, 0) << help.err;
    EXPECT_NE(oneLine(help.out).find("with the columns " + joined(&ResultColumn::key, " ", " ") + ". "),
              std::string::npos)
        << help.out;
}

TEST(DocumentedColumns, TheManualPageDescribesEveryColumn) {
    const std::string page = sourceFile("man/quorvale-find.1");
    const std::string text = oneLine(page);
    EXPECT_NE(text.find(" cells: " + joined(&ResultColumn::description, ", ", " and ") + ". "), std::string::npos);
    EXPECT_NE(page.find(".BR \"" + joined(&ResultColumn::key, " ", " ") + "\"\n"), std::string::npos);

    // The jsonl keys: one .B or .BR line each, between "with the keys" and
    // "in UTF-8".
    const std::size_t from = page.find("with the keys\n");
    ASSERT_NE(from, std::string::npos);
    const std::size_t to = page.find("in UTF-8", from);
    ASSERT_NE(to, std::string::npos);
    const std::string list = page.substr(from, to - from);
    std::vector<std::string> keys;
    const std::regex keyLine(R"(\n\.BR? ([a-z_]+))");
    for (auto match = std::sregex_iterator(list.begin(), list.end(), keyLine); match != std::sregex_iterator();
         ++match) {
        keys.push_back((*match)[1].str());
    }
    std::vector<std::string> expected;
    for (const ResultColumn& column : resultColumns) {
        expected.emplace_back(column.key);
    }
    EXPECT_EQ(keys, expected);
}

TEST(DocumentedColumns, TheReadmeShowsTheTsvHeader) {
    const std::string readme = sourceFile("README.md");
    std::string quotedHeader(1, '`');
    quotedHeader += joined(&ResultColumn::key, "\t", "\t");
    quotedHeader += '`';
    EXPECT_NE(readme.find(quotedHeader), std::string::npos);
}

}  // namespace
}  // namespace quorvale

#endif  // QUORVALE_FIND_EXE
