/*
 * Checks how LineBlockReader, forEachLine and FileMapping hand out a file's bytes through a window
 * of limited size. Control follows one order: an optional setReadCall, then open or openPart, then
 * rounds of hasMore, readBlock and consume until atEnd is true or nothing is left. The first tests
 * compare the lines found with a reference split that knows no blocks, while a driver checks the
 * size of each request and what stands in the block. The later ones record whole passes as values,
 * so that reading, mapping and reading a part of a file can be compared pass by pass. The last
 * group cuts files while they are being read or are mapped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/ReferenceLines.h"
#include "common/TempFile.h"
#include "directory/FileMapping.h"
#include "directory/ForEachLine.h"
#include "directory/LineBlockReader.h"

namespace quorvale {
namespace {

// Copies each view into a string, so the result does not depend on how long the bytes behind the
// view last. The result of forEachLine is not looked at: a file that cannot be opened gives an
// empty vector here, just as an empty file does.
std::vector<std::string> readLines(const std::string& path, std::size_t window) {
    std::vector<std::string> lines;
    forEachLine(
        path, [&](std::string_view line) { lines.emplace_back(line); }, window);
    return lines;
}

// The lines a file holds by the plain line rule, independently of any window:
// a line that does not fit the window with its line feed is left out.
struct ExpectedLines {
    std::vector<std::string> lines;
    // Lines that do not fit, counted one by one even when they follow each other directly.
    std::uint64_t skipped = 0;
};

// Takes the reference split of the whole content and sorts it by the fits mark, which depends on
// the window. The text is moved out, since the split is not used again.
ExpectedLines linesFittingWindow(const std::string& content, std::size_t window) {
    ExpectedLines expected;
    for (testing::Line& line : testing::plainLines(content, window)) {
        if (line.fits) {
            expected.lines.push_back(std::move(line.text));
        } else {
            ++expected.skipped;
        }
    }
    return expected;
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct LineCase {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
};

class PlainLineRule : public ::testing::TestWithParam<LineCase> {};

// Works out the smallest window that holds the longest line, then reads the file with that window
// and larger ones. No line may be skipped at these sizes, so a single expected list serves for
// them all.
TEST_P(PlainLineRule, GivesTheSameLinesForEveryWindowThatHoldsThem) {
    const LineCase& c = GetParam();
    testing::TempDir dir;
    const std::string path = dir.write("data.txt", c.content);
    // Starts at 1 so that the empty content is tried with windows 1 and 2 rather than with 0.
    std::size_t longest = 1;
    std::size_t current = 0;
    for (char ch : c.content) {
        // Counts the bytes since the last line feed; the 1 added below is room for the line feed.
        // For "a\nbb\nccc\n" the longest line has 3 bytes, so the loop over the windows runs from
        // 4 to 11. A CR counts too, because it takes up room in the window although it is cut off
        // later.
        current = ch == '\n' ? 0 : current + 1;
        longest = std::max(longest, current + 1);
    }
    // Ends two bytes above the file's size, which covers a window that the file fills exactly as
    // well as one it leaves partly empty.
    for (std::size_t window = longest; window <= c.content.size() + 2; ++window) {
        EXPECT_EQ(readLines(path, window), c.lines) << "window " << window;
    }
    EXPECT_EQ(readLines(path, LineBlockReader::defaultWindowSize), c.lines);
}

// One CR directly before a line feed belongs to the line end; other CRs are text. So "a\r\r\n"
// gives "a\r", and a CR at the file's end with no line feed behind it stays. The content with a
// NUL is built with its length, 6, because a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainLineRule,
    ::testing::Values(LineCase{"empty", "", {}}, LineCase{"lf", "a\nbb\nccc\n", {"a", "bb", "ccc"}},
                      LineCase{"crlf", "a\r\nbb\r\n", {"a", "bb"}},
                      LineCase{"crcrlf_keeps_one_cr", "a\r\r\nb\n", {"a\r", "b"}},
                      LineCase{"mixed_line_ends", "a\r\nb\nc\r\n", {"a", "b", "c"}},
                      LineCase{"cr_inside_a_line_stays", "a\rb\n", {"a\rb"}},
                      LineCase{"empty_lines_are_lines", "\n\na\n\n", {"", "", "a", ""}},
                      LineCase{"last_line_without_lf_is_kept", "a\nlast", {"a", "last"}},
                      LineCase{"only_line_without_lf", "only", {"only"}},
                      LineCase{"last_line_keeps_cr_without_lf", "a\nb\r", {"a", "b\r"}},
                      LineCase{"only_line_keeps_cr_without_lf", "Town12\r", {"Town12\r"}},
                      LineCase{"last_line_crcr_without_lf", "a\nb\r\r", {"a", "b\r\r"}},
                      LineCase{"last_line_lone_cr", "a\n\r", {"a", "\r"}},
                      LineCase{"nul_inside_a_line", std::string("a\0b\nc\n", 6), {std::string("a\0b", 3), "c"}},
                      LineCase{"lone_cr_line", "\r\n", {""}}, LineCase{"single_lf", "\n", {""}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Reads a file by the plain line rule through the reader's own calls, checking
// at every pass what the reader promises: the first read asks for the whole
// window and each later one for exactly the bytes consumed by the pass before
// (a skipped line counts as consumed); pending text plus request never exceed
// the window; the pending text stands at the front of the block; a NUL stands
// directly behind the block text.
struct DrivenRead {
    std::vector<std::string> lines;
    std::uint64_t skipped = 0;
    // Calls of readBlock, used to name the pass in a failure message.
    int passes = 0;
};

// Splits the blocks itself instead of using forEachLine, and keeps its own record of the pending
// text and of the next request. The reader is compared with that record in each pass, so a wrong
// request shows up in the pass where it happens, even if the lines still come out right.
DrivenRead readCheckingEveryPass(const std::string& path, std::size_t window) {
    DrivenRead result;
    LineBlockReader reader(window);
    std::vector<std::size_t> asked;
    // Notes the size and passes the call on. It is set before open, since a replaced read call
    // also decides that the file is read and not mapped.
    reader.setReadCall([&asked](int descriptor, void* buffer, std::size_t count) {
        asked.push_back(count);
        return ::read(descriptor, buffer, count);
    });
    if (!reader.open(path)) {
        ADD_FAILURE() << "cannot open " << path;
        return result;
    }
    std::size_t request = window;
    std::string pending;
    while (reader.hasMore()) {
        ++result.passes;
        // Emptied before the read so that front() is the first request of this pass. Later calls
        // in the same pass, such as those after a short read, are not compared.
        asked.clear();
        const std::size_t delivered = reader.readBlock();
        const std::string context = "window " + std::to_string(window) + " pass " + std::to_string(result.passes);
        // A request of 0 (nothing consumed from a block that the file's end
        // left short) needs no call to find that nothing more comes.
        EXPECT_EQ(asked.empty() ? 0 : asked.front(), request) << context;
        EXPECT_LE(pending.size() + request, window) << context;
        const char* text = reader.blockText();
        const std::size_t length = reader.blockLength();
        EXPECT_EQ(text[length], '\0') << context;
        // The min keeps the copy inside the block: a block shorter than the pending text then
        // shows as a mismatch instead of a read past its end.
        EXPECT_EQ(std::string(text, std::min(length, pending.size())), pending) << context;
        std::size_t position = 0;
        while (position < length) {
            const void* found = std::memchr(text + position, '\n', length - position);
            // A line ends at its line feed or, in the final block, at the end of the text. In
            // other blocks a rest without line feed gives npos: it is still incomplete and stays
            // pending for the next pass.
            std::size_t end = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - text)
                                               : (reader.atEnd() ? length : std::string::npos);
            if (end == std::string::npos) {
                break;
            }
            std::size_t lineEnd = end;
            // The CR goes only with a line feed that was found, so a last line keeps its own. The
            // comparison with position matters when a block begins with a line feed: text[lineEnd
            // - 1] would then lie in front of the block.
            if (found != nullptr && lineEnd > position && text[lineEnd - 1] == '\r') {
                --lineEnd;
            }
            result.lines.emplace_back(text + position, lineEnd - position);
            // After a last line without line feed this is one more than length. That ends the
            // loop, and the atEnd branch below leaves before position is used again.
            position = end + 1;
        }
        // The final block is taken whole and not consumed; hasMore must already be false without a
        // call of consume.
        if (reader.atEnd()) {
            EXPECT_FALSE(reader.hasMore()) << context;
            break;
        }
        // Bytes dropped by the read itself: the end of a skipped line.
        const std::size_t droppedByRead = pending.size() + delivered - length;
        // A full window without a line feed holds the start of a line that cannot fit. Consuming 0
        // bytes then gives the line up, so nothing is carried over and the whole window is asked
        // for again.
        const bool fullWindowWithoutLine = position == 0 && length == window;
        pending = fullWindowWithoutLine ? std::string() : std::string(text + position, length - position);
        // Dropped and consumed bytes both free room. With a window of 5, 3 bytes dropped, "cd"
        // left over and nothing consumed, the request is 3, and 2 + 3 fill the window again.
        request = fullWindowWithoutLine ? window : droppedByRead + position;
        reader.consume(position);
    }
    result.skipped = reader.skippedLines();
    reader.close();
    return result;
}

// Lines of 0 to maxLineLength letters, about a quarter of them ending in CR LF, with an unfinished
// last line about half the time. It draws straight from the generator, whose sequence the C++
// standard fixes, so a seed gives the same content on every platform. An added or moved draw
// changes whatever is drawn after it.
std::string randomContent(std::mt19937& random, std::size_t maxLineLength, int lineCount) {
    std::string content;
    for (int i = 0; i < lineCount; ++i) {
        const std::size_t length = random() % (maxLineLength + 1);
        for (std::size_t j = 0; j < length; ++j) {
            content += static_cast<char>('a' + random() % 26);
        }
        if (random() % 4 == 0) {
            content += '\r';
        }
        content += '\n';
    }
    if (random() % 2 == 0) {
        content += "tail";  // a last line without line feed
        if (random() % 2 == 0) {
            content += '\r';  // which keeps a final CR
        }
    }
    return content;
}

// Compares three ways to the lines: the reference split, the driven reader and forEachLine.
TEST(LineBlockReader, KeepsItsPassRulesAndTheLinesAtEveryWindowSize) {
    testing::TempDir dir;
    std::mt19937 random(20240611u);
    for (int round = 0; round < 20; ++round) {
        const std::string content = randomContent(random, 30, 25);
        const std::string path = dir.write("data.txt", content);
        // The longest possible line is 30 letters with CR and LF, 32 bytes. Smaller windows can
        // therefore meet lines to skip, while those from 32 to 40 must keep them all.
        for (std::size_t window = 1; window <= 40; ++window) {
            const ExpectedLines expected = linesFittingWindow(content, window);
            const DrivenRead driven = readCheckingEveryPass(path, window);
            EXPECT_EQ(driven.lines, expected.lines) << "round " << round << " window " << window;
            EXPECT_EQ(driven.skipped, expected.skipped) << "round " << round << " window " << window;
            EXPECT_EQ(readLines(path, window), expected.lines) << "round " << round << " window " << window;
        }
    }
}

TEST(LineBlockReader, ReadsAFileSmallerThanTheWindowInOneFullRequest) {
    testing::TempDir dir;
    const std::string path = dir.write("f.txt", "1;a\n2;b\n");
    LineBlockReader reader;
    std::vector<std::size_t> asked;
    reader.setReadCall([&asked](int descriptor, void* buffer, std::size_t count) {
        asked.push_back(count);
        return ::read(descriptor, buffer, count);
    });
    ASSERT_TRUE(reader.open(path));
    EXPECT_EQ(reader.fileSize(), 8);
    EXPECT_TRUE(reader.hasMore());
    EXPECT_EQ(reader.readBlock(), 8u);
    ASSERT_FALSE(asked.empty());
    // The request is the window's size, not the 8 bytes of the file: the reader does not shorten
    // it to what it knows from fileSize.
    EXPECT_EQ(asked.front(), LineBlockReader::defaultWindowSize);
    EXPECT_EQ(std::string(reader.blockText(), reader.blockLength()), "1;a\n2;b\n");
    // The whole file is in the block, yet atEnd is false: the block ends in a line feed and is
    // consumed like any other. Consuming the 8 bytes is what ends the reading, with no further
    // empty pass.
    EXPECT_FALSE(reader.atEnd());
    reader.consume(8);
    EXPECT_FALSE(reader.hasMore());
}

// The 13 bytes come in as 6, 4 and 3. After "abc\n" is consumed, "de" takes 2 of the 6 places,
// which leaves room for 4 more.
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
    EXPECT_EQ(reader.blockText()[3], '\0');  // not the 'g' left there by the pass before
    reader.consume(3);
    EXPECT_FALSE(reader.hasMore());
}

TEST(LineBlockReader, AFileOfExactlyOneWindowEndingWithLineFeedNeedsOneRead) {
    testing::TempDir dir;
    for (std::size_t window : {std::size_t{4}, std::size_t{7}, LineBlockReader::defaultWindowSize}) {
        // Line feeds in the middle and at the very end make two lines of a file exactly as long as
        // the window. For 4 the content is "xx\n\n", whose second line is empty.
        std::string content(window, 'x');
        content[window / 2] = '\n';
        content.back() = '\n';
        const std::string path = dir.write("f.txt", content);
        LineBlockReader reader(window);
        ASSERT_TRUE(reader.open(path));
        EXPECT_EQ(reader.readBlock(), window);
        EXPECT_EQ(reader.blockLength(), window);
        // The NUL stands behind a completely full window, so the buffer needs at least one byte
        // more than the window.
        EXPECT_EQ(reader.blockText()[window], '\0');
        reader.consume(window);
        EXPECT_FALSE(reader.hasMore()) << "window " << window;
        EXPECT_EQ(readLines(path, window).size(), 2u) << "window " << window;
    }
}

TEST(LineBlockReader, HandsOverTheLastLineWithoutLineFeedAsTheFinalBlock) {
    testing::TempDir dir;
    const std::string path = dir.write("f.txt", "ab\ncd");
    LineBlockReader reader(8);
    ASSERT_TRUE(reader.open(path));
    EXPECT_EQ(reader.readBlock(), 5u);
    // All 5 bytes are in, but "cd" might still go on as far as this pass can tell. The next pass
    // gets 0 bytes, and that is what makes "cd" a last line.
    EXPECT_FALSE(reader.atEnd());
    reader.consume(3);
    EXPECT_TRUE(reader.hasMore());
    EXPECT_EQ(reader.readBlock(), 0u);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_FALSE(reader.hasMore());
    EXPECT_EQ(std::string(reader.blockText(), reader.blockLength()), "cd");
    EXPECT_EQ(reader.blockText()[2], '\0');
    // An error of 0 tells the plain end of the file from a failed read, which sets atEnd as well.
    EXPECT_EQ(reader.readError(), 0);
}

TEST(LineBlockReader, AnEmptyFileIsNeverRead) {
    testing::TempDir dir;
    LineBlockReader reader;
    int reads = 0;
    // Counts the calls of this reader alone; the forEachLine call below is not counted here.
    reader.setReadCall([&reads](int descriptor, void* buffer, std::size_t count) {
        ++reads;
        return ::read(descriptor, buffer, count);
    });
    ASSERT_TRUE(reader.open(dir.write("empty.txt", "")));
    EXPECT_EQ(reader.fileSize(), 0);
    // False directly after open, so the usual loop over hasMore does not start and there is no
    // empty block to handle.
    EXPECT_FALSE(reader.hasMore());
    int lines = 0;
    EXPECT_TRUE(forEachLine(dir.file("empty.txt"), [&](std::string_view) { ++lines; }));
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(reads, 0);
}

// Each refused path must leave the reader with an error number, a size of -1 and nothing to read,
// and forEachLine must return false for it.
TEST(LineBlockReader, RefusesWhatIsNotARegularFileWithoutWaiting) {
    testing::TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        int error;
    };
    // A plain read-only open of a FIFO blocks until some process opens it for writing, so a reader
    // that waited would hang this test. Linux lets a directory be opened read-only, so EISDIR has
    // to come from a check after that. Other things that are not regular files give EINVAL.
    const std::vector<Case> cases = {
        {dir.file("missing.txt"), ENOENT},
        {"", ENOENT},
        {dir.path().string(), EISDIR},
        {fifo, EINVAL},  // opening it must not wait for a writer
        {"/dev/null", EINVAL},
    };
    for (const Case& c : cases) {
        LineBlockReader reader;
        EXPECT_FALSE(reader.open(c.path)) << c.path;
        EXPECT_EQ(reader.openError(), c.error) << c.path;
        // The value -1 keeps a refused path apart from an empty file, whose size is 0.
        EXPECT_EQ(reader.fileSize(), -1) << c.path;
        EXPECT_FALSE(reader.hasMore()) << c.path;
        EXPECT_FALSE(forEachLine(c.path, [](std::string_view) {})) << c.path;
    }
}

// The window of 4 leaves part of the 6 bytes unread, so hasMore is false because of close and not
// because the file ended. A readBlock after close delivers 0 bytes.
TEST(LineBlockReader, ClosingEndsTheReading) {
    testing::TempDir dir;
    LineBlockReader reader(4);
    ASSERT_TRUE(reader.open(dir.write("f.txt", "ab\ncd\n")));
    reader.readBlock();
    reader.close();
    EXPECT_FALSE(reader.hasMore());
    EXPECT_EQ(reader.readBlock(), 0u);
}

struct LongLineCase {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
    // Expected number of lines left out, the same for each window tried.
    std::uint64_t skipped;
};

// The line feed that ends a skipped line belongs to it and gives no empty line; a second one
// directly behind it does. A skipped line at the file's end counts with or without its line feed.
TEST(LineBlockReader, SkipsALineLongerThanTheWindowUpToItsLineFeed) {
    const std::string longLine(50, 'x');
    const std::vector<LongLineCase> cases = {
        {"between", "ab\n" + longLine + "\ncd\n" + longLine + "\nlast", {"ab", "cd", "last"}, 2},
        {"first", longLine + "\nab\n", {"ab"}, 1},
        {"last_with_lf", "ab\n" + longLine + "\n", {"ab"}, 1},
        {"last_without_lf", "ab\n" + longLine, {"ab"}, 1},
        {"crlf_after", "ab\r\n" + longLine + "\r\ncd\r\n", {"ab", "cd"}, 1},
        {"two_in_a_row", longLine + "\n" + longLine + "\nab\n", {"ab"}, 2},
        {"followed_by_empty_line", longLine + "\n\nab\n", {"", "ab"}, 1},
    };
    testing::TempDir dir;
    for (const LongLineCase& c : cases) {
        const std::string path = dir.write("f.txt", c.content);
        // The bounds follow from the lines: "last" needs 4 + 1 = 5 bytes and must fit, while the
        // long line needs 50 + 1 = 51 and must not.
        for (std::size_t window = 5; window <= 50; ++window) {
            const DrivenRead driven = readCheckingEveryPass(path, window);
            EXPECT_EQ(driven.lines, c.lines) << c.name << " window " << window;
            EXPECT_EQ(driven.skipped, c.skipped) << c.name << " window " << window;
            EXPECT_EQ(readLines(path, window), c.lines) << c.name << " window " << window;
        }
    }
}

// With a window of 8, 7 letters and the line feed fit exactly, and 8 letters need 9 bytes. The
// last line has 7 letters and no line feed and is kept too.
TEST(LineBlockReader, ALineFitsWhenItsLineFeedFitsTheWindow) {
    testing::TempDir dir;
    const std::size_t window = 8;
    const std::string fits(window - 1, 'f');
    const std::string tooLong(window, 't');
    const std::string path = dir.write("f.txt", fits + "\n" + tooLong + "\n" + fits + "\n" + fits);
    EXPECT_EQ(readLines(path, window), (std::vector<std::string>{fits, fits, fits}));
}

// Both callbacks write to the same list, so it shows when a skip is reported and not just that it
// was. The 30 letters at the end have no line feed and are reported all the same.
TEST(LineBlockReader, ReportsSkippedLinesInFileOrder) {
    testing::TempDir dir;
    const std::string path = dir.write("f.txt", "a\n" + std::string(20, 'x') + "\nb\n" + std::string(30, 'y'));
    std::vector<std::string> events;
    EXPECT_TRUE(forEachLine(
        path, [&](std::string_view line) { events.emplace_back(line); }, 8,
        [&] { events.emplace_back("<skipped>"); }));
    EXPECT_EQ(events, (std::vector<std::string>{"a", "<skipped>", "b", "<skipped>"}));
}

TEST(LineBlockReader, AFailingReadEndsTheReadingAndKeepsTheError) {
    testing::TempDir dir;
    const std::string path = dir.write("f.txt", "a\nbb\ncc\n");
    // The window of 4 is half of the file's 8 bytes, so a second read is needed, and that one
    // fails.
    LineBlockReader reader(4);
    // Reads from the start of the file succeed, every later read fails.
    reader.setReadCall([](int descriptor, void* buffer, std::size_t count) -> ssize_t {
        // Moving by 0 from the current place just asks for the offset. It is 0 before the first
        // read and 4 after it, which makes the second call fail.
        if (::lseek(descriptor, 0, SEEK_CUR) > 0) {
            errno = EIO;
            return -1;
        }
        return ::read(descriptor, buffer, count);
    });
    ASSERT_TRUE(reader.open(path));
    EXPECT_EQ(reader.readBlock(), 4u);  // "a\nbb"
    reader.consume(2);
    // Two bytes are pending and the file is known to go on, so the error can only come to light in
    // the next pass.
    EXPECT_TRUE(reader.hasMore());
    EXPECT_EQ(reader.readBlock(), 0u);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_FALSE(reader.hasMore());
    EXPECT_EQ(reader.readError(), EIO);
    // "bb" may be only the start of its line: it is not handed over as one.
    EXPECT_EQ(reader.blockLength(), 0u);
    EXPECT_EQ(reader.blockText()[0], '\0');
}

TEST(LineBlockReader, AFileThatShrinksWhileReadEndsWithoutItsCutLine) {
    testing::TempDir dir;
    const std::string path = dir.write("f.txt", "aa\nbbbb\ncc\n");
    std::vector<std::string> lines;
    LineBlockReader reader(5);
    ASSERT_TRUE(reader.open(path));
    int passes = 0;
    // The limit on the passes ends the test if the reader kept reporting more for a file that no
    // longer has it.
    while (reader.hasMore() && passes < 10) {
        ++passes;
        reader.readBlock();
        if (passes == 1) {
            // Done after the first block, "aa\nbb", is in memory. Of the 11 bytes seen at open 6
            // remain, so one more "b" can be read at most and the line feed of "bbbb" is gone.
            ASSERT_EQ(::truncate(path.c_str(), 6), 0);  // "aa\nbbb": cuts the second line
        }
        const std::string block(reader.blockText(), reader.blockLength());
        std::size_t position = 0;
        for (std::size_t end; (end = block.find('\n', position)) != std::string::npos; position = end + 1) {
            lines.push_back(block.substr(position, end - position));
        }
        if (reader.atEnd()) {
            // Takes a last line as a caller would, so a cut "bbb" handed over by the reader would
            // end up in lines and fail the comparison.
            if (position < block.size()) {
                lines.push_back(block.substr(position));
            }
            break;
        }
        reader.consume(position);
    }
    EXPECT_FALSE(reader.hasMore());
    EXPECT_EQ(lines, (std::vector<std::string>{"aa"}));
    // Coming to the end too early is no error of the read call, so the error number stays 0.
    EXPECT_EQ(reader.readError(), 0);
}

// A sparse file of more than 4 GiB: lines at its start and at its end, holes
// (one line of NUL bytes, too long for the window) between them.
TEST(LineBlockReaderLargeFile, ReadsToTheEndOfASparseFileOfMoreThanFourGibibytes) {
    testing::TempDir dir(testing::sparseFileBase());
    const std::string path = dir.file("large.txt");
    const std::string head = "first\n";
    // The first line feed ends the long line of NUL bytes; without it "second to last" would be
    // part of that line and be skipped with it.
    const std::string tail = "\nsecond to last\nlast";
    // 4096 bytes above 2^32: a size or offset cut to 32 bits would come out as 4096 and end the
    // reading near the start.
    const std::int64_t size = (std::int64_t{1} << 32) + 4096;
    ASSERT_TRUE(
        testing::writeSparseFile(path, size, {{0, head}, {size - static_cast<std::int64_t>(tail.size()), tail}}));
    LineBlockReader reader;
    ASSERT_TRUE(reader.open(path));
    EXPECT_EQ(reader.fileSize(), size);
    reader.close();

    std::vector<std::string> lines;
    std::uint64_t skipped = 0;
    EXPECT_TRUE(forEachLine(
        path, [&](std::string_view line) { lines.emplace_back(line); }, LineBlockReader::defaultWindowSize,
        [&] { ++skipped; }));
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second to last", "last"}));
    // The holes stretch over very many windows but are one line, so they count once.
    EXPECT_EQ(skipped, 1u);
}

// A destination slightly ahead of the file offset's place in its page slows
// the kernel's copy several times, so every read must land at an address
// congruent to its file offset, whatever length of pending text stands in
// front of it.
TEST(LineBlockReader, EveryReadLandsAlignedWithItsFileOffset) {
    std::string content;
    for (int i = 0; i < 400; ++i) {
        // Since 53 is prime, i * 7 % 53 runs through all lengths from 0 to 52, which varies the
        // pending text. The 400 lines make more than 10,000 bytes, so a window of 1000 needs at
        // least 11 reads.
        content += std::string(static_cast<std::size_t>(i * 7 % 53), 'x') + "\n";
    }
    testing::TempDir dir;
    const std::string path = dir.write("lines.txt", content);
    LineBlockReader reader(1000);
    std::vector<std::uint64_t> residues;
    reader.setReadCall([&residues](int descriptor, void* buffer, std::size_t count) {
        const auto offset = static_cast<std::uint64_t>(::lseek(descriptor, 0, SEEK_CUR));
        // The distance between address and offset, modulo 64; a wrap of the unsigned subtraction
        // does not matter, as 64 divides 2^64. A read at offset 1000 must land at an address that
        // leaves 40, so with 10 pending bytes in front of it the block starts at one that leaves
        // 30.
        residues.push_back((reinterpret_cast<std::uintptr_t>(buffer) - offset) % 64);
        return ::read(descriptor, buffer, count);
    });
    ASSERT_TRUE(reader.open(path));
    std::string lines;
    while (reader.hasMore()) {
        reader.readBlock();
        const std::string_view block(reader.blockText(), reader.blockLength());
        // Without a line feed, rfind gives npos and adding 1 wraps it to 0, so nothing would be
        // consumed.
        const std::size_t used = reader.atEnd() ? block.size() : block.rfind('\n') + 1;
        lines += block.substr(0, used);
        if (reader.atEnd()) {
            break;
        }
        reader.consume(used);
    }
    EXPECT_EQ(lines, content);
    ASSERT_GT(residues.size(), 10u);
    EXPECT_EQ(std::count(residues.begin(), residues.end(), 0u), static_cast<std::ptrdiff_t>(residues.size()));
}

}  // namespace
}  // namespace quorvale

namespace quorvale {
namespace {

// One pass as a caller sees it.
struct SeenPass {
    std::size_t delivered;
    std::string block;
    bool atEnd;
    // Asked after consume, so it tells whether the loop goes on from here.
    bool hasMoreAfter;
    // The reader's running total up to this pass, not the lines skipped in it.
    std::uint64_t skippedLines;
    // Compares all five fields, so two ways of access are equal only if their blocks are cut at
    // the same places, not merely if their lines agree.
    bool operator==(const SeenPass&) const = default;
};

// Lets GoogleTest print passes readably when a comparison fails; PrintToString puts the block in
// quotes and escapes its control characters.
std::ostream& operator<<(std::ostream& out, const SeenPass& pass) {
    return out << "{" << pass.delivered << " " << ::testing::PrintToString(pass.block) << (pass.atEnd ? " end" : "")
               << (pass.hasMoreAfter ? " more" : "") << " skipped " << pass.skippedLines << "}";
}

// Every pass of an open reader, each block consumed up to its last line feed.
std::vector<SeenPass> passesThrough(LineBlockReader& reader) {
    // The caller must have opened the reader. Blocks are copied into the passes, as the reader's
    // own text changes from pass to pass.
    std::vector<SeenPass> passes;
    while (reader.hasMore()) {
        // The order matters: a braced list is evaluated from left to right, so readBlock runs
        // before the text, the length and atEnd are asked for. The last two fields are filled in
        // after consume.
        SeenPass pass{reader.readBlock(), std::string(reader.blockText(), reader.blockLength()), reader.atEnd(),
                      false, 0};
        const std::size_t lineFeed = pass.block.rfind('\n');
        if (!pass.atEnd) {
            // Without a line feed 0 is consumed. If the block fills the window, that gives up its
            // line as too long; otherwise the text stays pending.
            reader.consume(lineFeed == std::string::npos ? 0 : lineFeed + 1);
        }
        pass.hasMoreAfter = reader.hasMore();
        pass.skippedLines = reader.skippedLines();
        passes.push_back(pass);
        if (pass.atEnd) {
            break;
        }
    }
    EXPECT_FALSE(reader.changed());
    return passes;
}

// The same through a reader of the given access, opened on `path`.
std::vector<SeenPass> passesOf(const std::string& path, std::size_t window, FileAccess access, FileAccess& used) {
    // The access asked for is a wish; open settles the real one, which is why used is set after
    // it.
    LineBlockReader reader(window, access);
    EXPECT_TRUE(reader.open(path));
    used = reader.access();
    return passesThrough(reader);
}

TEST(MappedBlocks, GiveTheReadPathsPassesAtEveryWindowSize) {
    testing::TempDir dir;
    std::mt19937 random(7u);
    for (int round = 0; round < 12; ++round) {
        const std::string content = randomContent(random, 30, 25);
        const std::string path = dir.write("data.txt", content);
        for (std::size_t window = 1; window <= 48; ++window) {
            // Both start with the opposite of what is expected, so a value left unset would fail
            // the checks below.
            FileAccess readUsed = FileAccess::mapped;
            FileAccess mappedUsed = FileAccess::read;
            const std::vector<SeenPass> read = passesOf(path, window, FileAccess::read, readUsed);
            const std::vector<SeenPass> mapped = passesOf(path, window, FileAccess::mapped, mappedUsed);
            EXPECT_EQ(readUsed, FileAccess::read);
            EXPECT_EQ(mappedUsed, content.empty() ? FileAccess::read : FileAccess::mapped);
            ASSERT_EQ(mapped, read) << "round " << round << " window " << window;
        }
    }
}

struct AccessCase {
    const char* name;
    std::string content;
    // When true, content is not used for the reading and a file of 1 MiB with holes takes its
    // place.
    bool sparse;
    FileAccess expected;
};

class MappedBlocksAccess : public ::testing::TestWithParam<AccessCase> {};

// What cannot be mapped, or should not be, is read; the lines are the same.
TEST_P(MappedBlocksAccess, FallsBackToReadingWhatIsNotMapped) {
    const AccessCase& c = GetParam();
    testing::TempDir dir(testing::sparseFileBase());
    std::string path = dir.write("data.txt", c.content);
    if (c.sparse) {
        path = dir.file("sparse.txt");
        // Text at the first four bytes and the last two, with a hole between them. Read through a
        // window of 64, the hole is one long line of NUL bytes and is skipped.
        ASSERT_TRUE(testing::writeSparseFile(path, 1 << 20, {{0, "a\nb\n"}, {(1 << 20) - 2, "\nz"}}));
    }
    LineBlockReader reader(64, FileAccess::mapped);
    ASSERT_TRUE(reader.open(path));
    EXPECT_EQ(reader.access(), c.expected);
    reader.close();
    FileAccess used = FileAccess::read;
    const std::vector<SeenPass> mapped = passesOf(path, 64, FileAccess::mapped, used);
    // Here used is just a place for the result; the access itself was checked above on a reader of
    // its own.
    EXPECT_EQ(mapped, passesOf(path, 64, FileAccess::read, used));
}

INSTANTIATE_TEST_SUITE_P(Cases, MappedBlocksAccess,
                         ::testing::Values(AccessCase{"empty_file", "", false, FileAccess::read},
                                           AccessCase{"file_with_holes", "", true, FileAccess::read},
                                           AccessCase{"plain_file", "a\nbb\n", false, FileAccess::mapped}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

struct QuickerCase {
    const char* name;
    // The least size in bytes; the content is filled with whole lines until it is reached, so it
    // may be a few bytes more.
    std::size_t size;
    double pageCostLimit;
    FileAccess expected;
};

class QuickerAccess : public ::testing::TestWithParam<QuickerCase> {};

// FileAccess::quicker maps the file when its pages map in within the limit,
// reads it otherwise, and gives the read path's passes either way; a file too
// short to sample is mapped. The limits of 0 and infinity decide whatever the
// pages cost.
TEST_P(QuickerAccess, TakesThePathThePagesCostAndTheReadPathsPasses) {
    const QuickerCase& c = GetParam();
    testing::TempDir dir;
    std::string content;
    for (std::size_t line = 0; content.size() < c.size; ++line) {
        content += std::to_string(line * 7919) + ";line\n";
    }
    const std::string path = dir.write("f.txt", content);
    constexpr std::size_t window = 256 * 1024;
    LineBlockReader quicker(window, FileAccess::quicker);
    // Set before open, because open weighs the cost and makes the choice.
    quicker.setPageCostLimit(c.pageCostLimit);
    ASSERT_TRUE(quicker.open(path));
    EXPECT_EQ(quicker.access(), c.expected);
    FileAccess used = FileAccess::mapped;
    EXPECT_EQ(passesThrough(quicker), passesOf(path, window, FileAccess::read, used));
}

// The last case has the limit 0 that makes the large file be read, and is mapped all the same: a
// file of about 1 MiB is not sampled, so the limit has no say.
INSTANTIATE_TEST_SUITE_P(Cases, QuickerAccess,
                         ::testing::Values(QuickerCase{"costly_pages_are_read", 9u << 20, 0.0, FileAccess::read},
                                           QuickerCase{"cheap_pages_are_mapped", 9u << 20,
                                                       std::numeric_limits<double>::infinity(), FileAccess::mapped},
                                           QuickerCase{"too_short_to_sample_is_mapped", 1u << 20, 0.0,
                                                       FileAccess::mapped}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A mapping would go past the replaced call, so a reader that has one reads even when asked to
// map. The call must be set before open for that.
TEST(MappedBlocks, AReplacedReadCallTakesTheReadPath) {
    testing::TempDir dir;
    LineBlockReader reader(64, FileAccess::mapped);
    reader.setReadCall(
        [](int descriptor, void* buffer, std::size_t count) { return ::read(descriptor, buffer, count); });
    ASSERT_TRUE(reader.open(dir.write("f.txt", "a\n")));
    EXPECT_EQ(reader.access(), FileAccess::read);
}

// Parts of a file, each read as if it were the whole file through either
// access at every window size: the passes of a file that holds only the part.
// The reads of a part leave the descriptor's own offset where it was.
TEST(FileParts, AreReadAsFilesOfTheirOwnWhetherReadOrMapped) {
    testing::TempDir dir;
    std::mt19937 random(11u);
    for (int round = 0; round < 4; ++round) {
        // The added "last" makes sure that the content is not empty and that it ends without a
        // line feed.
        const std::string content = randomContent(random, 12, 8) + "last";
        const std::string path = dir.write("f.txt", content);
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        for (std::size_t begin = 0; begin < content.size(); begin += 1 + random() % 5) {
            // Lies between begin + 1 and the content's size, so a part has at least one byte. With
            // 20 bytes and begin 18, it is 19 or 20.
            const std::size_t end = begin + 1 + random() % (content.size() - begin);
            // The same bytes as a file of their own give the expected passes. Parts begin and end
            // in the middle of lines, which then count as whole lines.
            const std::string partPath = dir.write("part.txt", content.substr(begin, end - begin));
            for (std::size_t window = 1; window <= 24; ++window) {
                FileAccess used = FileAccess::mapped;
                const std::vector<SeenPass> expected = passesOf(partPath, window, FileAccess::read, used);
                for (const FileAccess access : {FileAccess::read, FileAccess::mapped}) {
                    const std::string context = std::string(access == FileAccess::read ? "read" : "mapped") +
                                                " part [" + std::to_string(begin) + ", " + std::to_string(end) +
                                                ") window " + std::to_string(window);
                    LineBlockReader part(window, access);
                    // The readers share one descriptor, which the test opened and closes itself at
                    // the end of the round.
                    ASSERT_TRUE(part.openPart(descriptor, begin, end)) << context;
                    // Holds for a begin at any byte, although mmap takes only offsets at page
                    // boundaries.
                    EXPECT_EQ(part.access(), access) << context;
                    EXPECT_EQ(part.fileSize(), static_cast<std::int64_t>(end - begin)) << context;
                    EXPECT_EQ(passesThrough(part), expected) << context;
                }
            }
        }
        // Still 0 after all those reads, so they do not use or move the shared offset, and readers
        // of different parts cannot disturb each other through it.
        EXPECT_EQ(::lseek(descriptor, 0, SEEK_CUR), 0);
        ::close(descriptor);
    }
}

// A part read into the window keeps the read path's promise of a NUL behind
// the block text, at the part's end too, where the file goes on.
TEST(FileParts, AReadPartHasANulBehindEveryBlock) {
    testing::TempDir dir;
    const std::string path = dir.write("f.txt", "ab\ncdef\ngh\nij\n");
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    LineBlockReader part(4, FileAccess::read);
    // Byte 10, directly behind the part, is a line feed in the file, so a NUL seen there was put
    // there by the reader.
    ASSERT_TRUE(part.openPart(descriptor, 3, 10));  // "cdef\ngh"
    std::string seen;
    while (part.hasMore()) {
        part.readBlock();
        EXPECT_EQ(part.blockText()[part.blockLength()], '\0');
        const std::string block(part.blockText(), part.blockLength());
        seen += "[" + block + "]";
        if (part.atEnd()) {
            break;
        }
        const std::size_t lineFeed = block.rfind('\n');
        part.consume(lineFeed == std::string::npos ? 0 : lineFeed + 1);
    }
    // "cdef" fills the window of 4 and its line feed does not fit, so it is given up. The next
    // pass drops that line feed and shows "gh", which stays pending, and the last pass finds the
    // part's end and shows it again as a last line. A caller must therefore take text without a
    // line feed only when atEnd is true.
    EXPECT_EQ(seen, "[cdef][gh][gh]");
    EXPECT_EQ(part.skippedLines(), 1u);
    ::close(descriptor);
}

// The file is cut while a part of it is read: the reading ends there and says
// so, and what was handed out is whole lines of the part as it was.
TEST(FileParts, AFileCutWhileAPartIsReadEndsItsReading) {
    std::string content;
    for (int line = 0; line < 200; ++line) {
        // Each line has 10 bytes, 2000 in all, so the part from 100 to 1900 and the cut at 1000
        // lie on line boundaries.
        content += "line " + std::to_string(1000 + line) + "\n";
    }
    for (const FileAccess access : {FileAccess::read, FileAccess::mapped}) {
        const std::string context = access == FileAccess::read ? "read" : "mapped";
        testing::TempDir dir;
        const std::string path = dir.write("f.txt", content);
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        const std::size_t begin = 100;
        const std::size_t end = content.size() - 100;
        // With pages of 4096 bytes or more, the whole file lies in one page. Reading a mapping
        // beyond the cut then gives NUL bytes and no signal, so the change has to be noticed
        // without a fault.
        const std::size_t cutAt = 1000;
        LineBlockReader part(64, access);
        ASSERT_TRUE(part.openPart(descriptor, begin, end));
        std::string seen;
        bool cut = false;
        while (part.hasMore()) {
            part.readBlock();
            const std::string block(part.blockText(), part.blockLength());
            if (part.atEnd()) {
                seen += block;
                break;
            }
            const std::size_t used = block.rfind('\n') + 1;
            seen += block.substr(0, used);
            part.consume(used);
            // Cut once, after the first block has been consumed, so some lines have been seen by
            // then and the reader still expects the part at its old length.
            if (!cut) {
                ASSERT_EQ(::truncate(path.c_str(), cutAt), 0);
                cut = true;
            }
        }
        EXPECT_TRUE(part.changed()) << context;
        EXPECT_FALSE(seen.empty()) << context;
        // From 100 to the cut there are 900 bytes; more than that would mean that text from beyond
        // the new end was handed out.
        EXPECT_LE(seen.size(), cutAt - begin) << context;
        // What was seen must be the beginning of the part as written, with no NUL bytes from the
        // part cut off.
        EXPECT_EQ(content.substr(begin, seen.size()), seen) << context;
        EXPECT_TRUE(seen.ends_with("\n")) << context;
        ::close(descriptor);
    }
}

// The file shrinks under the mapping: the bytes gone read as NUL bytes instead
// of killing the process, and the mapping says so.
TEST(FileMappingGuard, AFileCutUnderTheMappingReadsAsNulBytes) {
    testing::TempDir dir;
    const std::string content(5 * 4096 + 100, 'x');
    const std::string path = dir.write("f.txt", content);
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    FileMapping mapping;
    ASSERT_TRUE(mapping.map(descriptor, 100, content.size() - 100));
    EXPECT_TRUE(mapping.readAhead(content.size()));
    // Touches the page while the file still has it. Truncating takes the page out of the mapping,
    // so the same address is looked up anew after the cut.
    EXPECT_EQ(*mapping.at(4096 * 3), 'x');
    EXPECT_FALSE(mapping.faulted());
    // Keeps the first 4096 bytes. With pages of that size the later ones have no file behind them,
    // and touching one would normally end the process with SIGBUS.
    ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
    EXPECT_EQ(*mapping.at(200), 'x');  // the first page is still there
    EXPECT_EQ(*mapping.at(4096 * 3), '\0');
    EXPECT_EQ(*mapping.at(content.size() - 1), '\0');
    EXPECT_TRUE(mapping.faulted());
    mapping.unmap();
    // The mark outlives the mapping, so a caller can finish with the bytes, unmap, and then ask
    // whether they were real.
    EXPECT_TRUE(mapping.faulted());
    ::close(descriptor);
}

}  // namespace
}  // namespace quorvale
