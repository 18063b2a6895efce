#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempFile.h"
#include "directory/LineBlockReader.h"

namespace quorvale {
namespace {

std::vector<std::string> readLines(const std::string& path, std::size_t window) {
    std::vector<std::string> lines;
    forEachLine(path, [&](std::string_view line) { lines.emplace_back(line); }, window);
    return lines;
}

struct LineCase {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
};

class PlainLineRule : public ::testing::TestWithParam<LineCase> {};

TEST_P(PlainLineRule, GivesTheSameLinesForEveryWindowThatHoldsThem) {
    const LineCase& c = GetParam();
    testing::TempDir dir;
    const std::string path = dir.write("data.txt", c.content);
    std::size_t longest = 1;
    std::size_t current = 0;
    for (char ch : c.content) {
        current = ch == '\n' ? 0 : current + 1;
        longest = std::max(longest, current + 1);
    }
    for (std::size_t window = longest; window <= c.content.size() + 2; ++window) {
        EXPECT_EQ(readLines(path, window), c.lines) << "window " << window;
    }
    EXPECT_EQ(readLines(path, LineBlockReader::defaultWindowSize), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlainLineRule,
    ::testing::Values(
        LineCase{"empty", "", {}},
        LineCase{"lf", "a\nbb\nccc\n", {"a", "bb", "ccc"}},
        LineCase{"crlf", "a\r\nbb\r\n", {"a", "bb"}},
        LineCase{"crcrlf_keeps_one_cr", "a\r\r\nb\n", {"a\r", "b"}},
        LineCase{"empty_lines_are_lines", "\n\na\n\n", {"", "", "a", ""}},
        LineCase{"last_line_without_lf_is_kept", "a\nlast", {"a", "last"}},
        LineCase{"nul_inside_a_line", std::string("a\0b\nc\n", 6), {std::string("a\0b", 3), "c"}},
        LineCase{"lone_cr_line", "\r\n", {""}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(LineBlockReader, ReadsAFileSmallerThanTheWindowInOneFullRequest) {
    testing::TempDir dir;
    const std::string path = dir.write("f.txt", "1;a\n2;b\n");
    LineBlockReader reader;
    ASSERT_TRUE(reader.open(path));
    EXPECT_EQ(reader.fileSize(), 8);
    EXPECT_TRUE(reader.hasMore());
    EXPECT_EQ(reader.readBlock(), 8u);
    EXPECT_EQ(std::string(reader.blockText(), reader.blockLength()), "1;a\n2;b\n");
    reader.consume(8);
    EXPECT_FALSE(reader.hasMore());
}

TEST(LineBlockReader, CarriesThePendingLineToTheFrontAndAsksForWhatWasConsumed) {
    testing::TempDir dir;
    const std::string path = dir.write("f.txt", "abc\ndefgh\nij\n");
    LineBlockReader reader(6);
    ASSERT_TRUE(reader.open(path));
    EXPECT_EQ(reader.readBlock(), 6u);  // "abc\nde"
    reader.consume(4);
    EXPECT_EQ(reader.readBlock(), 4u);  // "de" + "fgh\n"
    EXPECT_EQ(std::string(reader.blockText(), reader.blockLength()), "defgh\n");
    reader.consume(6);
    EXPECT_EQ(reader.readBlock(), 3u);
    EXPECT_EQ(std::string(reader.blockText(), reader.blockLength()), "ij\n");
    reader.consume(3);
    EXPECT_FALSE(reader.hasMore());
}

TEST(LineBlockReader, AnEmptyFileIsNeverRead) {
    testing::TempDir dir;
    LineBlockReader reader;
    ASSERT_TRUE(reader.open(dir.write("empty.txt", "")));
    EXPECT_EQ(reader.fileSize(), 0);
    EXPECT_FALSE(reader.hasMore());
}

TEST(LineBlockReader, AMissingFileOrAFolderCannotBeOpened) {
    testing::TempDir dir;
    LineBlockReader reader;
    EXPECT_FALSE(reader.open(dir.file("missing.txt")));
    EXPECT_EQ(reader.openError(), ENOENT);
    EXPECT_EQ(reader.fileSize(), -1);
    EXPECT_FALSE(reader.hasMore());
    EXPECT_FALSE(reader.open(dir.path().string()));
    EXPECT_EQ(reader.openError(), EISDIR);
    EXPECT_FALSE(forEachLine(dir.file("missing.txt"), [](std::string_view) {}));
}

TEST(LineBlockReader, SkipsALineLongerThanTheWindowUpToItsLineFeed) {
    testing::TempDir dir;
    const std::string longLine(50, 'x');
    for (std::size_t window : {8u, 10u, 16u, 49u, 50u}) {
        const std::string path = dir.write("f.txt", "ab\n" + longLine + "\ncd\n" + longLine + "\nlast");
        std::vector<std::string> lines;
        forEachLine(path, [&](std::string_view line) { lines.emplace_back(line); }, window);
        EXPECT_EQ(lines, (std::vector<std::string>{"ab", "cd", "last"})) << "window " << window;
    }
}

}  // namespace
}  // namespace quorvale
