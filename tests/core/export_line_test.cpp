// The delimited line of a result row and the file it is written to.

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "common/TempFile.h"
#include "export/ExportLine.h"

namespace quorvale {
namespace {

using Cells = CellTexts;

// Binary mode keeps "\r\n" as two bytes, which the comparisons below rely on. A file that cannot
// be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The views must point at text that outlives the case, as the string literals in the table do.
struct LineCase {
    const char* name;
    Cells cells;
    std::string_view separator;
    std::string_view lineEnd;
    std::string_view expected;
};

class ExportLineTest : public ::testing::TestWithParam<LineCase> {};

// The text already in the string shows that the line is appended and that the earlier content is
// kept.
TEST_P(ExportLineTest, JoinsTheCellsInOrder) {
    const LineCase& c = GetParam();
    std::string out = "kept:";
    appendExportLine(out, c.cells, c.separator, c.lineEnd);
    EXPECT_EQ(out, "kept:" + std::string(c.expected));
}

const Cells fullRow{"010-1234567", "Anna Smith", "Utrecht", "Main Street", "12", "1234AB"};
// Cells two, four and five are empty, so a lost separator or a shifted cell would show.
const Cells sparseRow{"010-1", "", "Town", "", "", "9"};

// Six cells give five separators, with none after the last cell: empty cells with ";" give ";;;;;"
// and the line end. The last case uses bytes that are not valid UTF-8, which must pass through
// without conversion.
INSTANTIATE_TEST_SUITE_P(Separators, ExportLineTest,
                         ::testing::Values(LineCase{"one", fullRow, ";", fileLineEnd,
                                                    "010-1234567;Anna Smith;Utrecht;Main Street;12;1234AB\r\n"},
                                           LineCase{"none", fullRow, "", clipboardLineEnd,
                                                    "010-1234567Anna SmithUtrechtMain Street121234AB\n"},
                                           LineCase{"three", sparseRow, " | ", fileLineEnd,
                                                    "010-1 |  | Town |  |  | 9\r\n"},
                                           LineCase{"empty cells", Cells{}, ";", clipboardLineEnd, ";;;;;\n"},
                                           LineCase{"bytes unchanged", Cells{"\xe9", "\x80\xff", "", "", "", "\x01"},
                                                    "\xa7", fileLineEnd, "\xe9\xa7\x80\xff\xa7\xa7\xa7\xa7\x01\r\n"}),
                         [](const ::testing::TestParamInfo<LineCase>& param) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so "empty cells" becomes "empty_cells".
                             std::string name = param.param.name;
                             for (char& c : name) {
                                 if (c == ' ') {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

TEST(ExportFileTest, CreatesANewFileAndTellsSo) {
    testing::TempDir dir;
    const std::string path = dir.file("new.txt");
    ExportFile file;
    ASSERT_TRUE(file.open(path));
    EXPECT_TRUE(file.createdFile());
    EXPECT_TRUE(file.writeLine(fullRow, ";"));
    EXPECT_TRUE(file.writeLine(sparseRow, ";"));
    // The close comes before the reading, as lines may still be in the buffer until then.
    EXPECT_TRUE(file.close());
    EXPECT_EQ(readFile(path), "010-1234567;Anna Smith;Utrecht;Main Street;12;1234AB\r\n010-1;;Town;;;9\r\n");
}

TEST(ExportFileTest, EmptiesAnExistingFile) {
    testing::TempDir dir;
    // The old content is far longer than the 12 bytes written below, so without truncation a tail
    // of x would remain.
    const std::string path = dir.write("old.txt", std::string(100000, 'x'));
    ExportFile file;
    ASSERT_TRUE(file.open(path));
    EXPECT_FALSE(file.createdFile());
    EXPECT_TRUE(file.writeLine(sparseRow, ""));
    EXPECT_TRUE(file.close());
    EXPECT_EQ(readFile(path), "010-1Town9\r\n");
}

// The rows come to about 638 KB, so that a line lost or broken where a buffer is flushed would
// show. The expected text is built with appendExportLine, which has its own test above.
TEST(ExportFileTest, ManyLinesArriveWhole) {
    testing::TempDir dir;
    const std::string path = dir.file("many.txt");
    ExportFile file;
    ASSERT_TRUE(file.open(path));
    std::string expected;
    for (int row = 0; row < 20000; ++row) {
        const std::string number = std::to_string(row);
        const Cells cells{number, "Name", "", "Street", number, "1000AA"};
        ASSERT_TRUE(file.writeLine(cells, "|"));
        appendExportLine(expected, cells, "|", fileLineEnd);
    }
    EXPECT_TRUE(file.close());
    EXPECT_EQ(readFile(path), expected);
}

// The path is taken relative to the test's temporary folder, and error is the errno value the open
// must report.
struct OpenFailure {
    const char* name;
    std::string relativePath;
    int error;
};

TEST(ExportFileTest, OpenFailuresTellTheReason) {
    testing::TempDir dir;
    dir.write("plain", "a file");
    // The regular file "plain" stands where a folder is needed, hence ENOTDIR. The empty path
    // leads to the temporary folder itself, hence EISDIR.
    for (const OpenFailure& c :
         {OpenFailure{"missing folder", "missing/out.txt", ENOENT},
          OpenFailure{"parent is a file", "plain/out.txt", ENOTDIR}, OpenFailure{"a folder", "", EISDIR}}) {
        SCOPED_TRACE(c.name);
        ExportFile file;
        EXPECT_FALSE(file.open(dir.file(c.relativePath)));
        EXPECT_EQ(file.error(), c.error);
        // After a failed open the object stays usable but refuses: writing and closing both return
        // false.
        EXPECT_FALSE(file.writeLine(fullRow, ";"));
        EXPECT_FALSE(file.close());
    }
    // A failed open must not create the folder that was lacking.
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

// On Linux, /dev/full can be opened but fails every write with ENOSPC. It exists beforehand, so it
// does not count as created.
TEST(ExportFileTest, AFullDeviceFailsTheCloseOfAShortFile) {
    ExportFile file;
    ASSERT_TRUE(file.open("/dev/full"));
    EXPECT_FALSE(file.createdFile());
    // One short line stays in the buffer until the close.
    EXPECT_TRUE(file.writeLine(fullRow, ";"));
    EXPECT_FALSE(file.close());
    EXPECT_EQ(file.error(), ENOSPC);
}

TEST(ExportFileTest, AFullDeviceStopsTheWritesOfALongFile) {
    ExportFile file;
    ASSERT_TRUE(file.open("/dev/full"));
    bool failed = false;
    // One row is 54 bytes, so the limit of 10000 rows offers some 540 KB, and the loop ends at the
    // first write that reports the failure.
    for (int row = 0; row < 10000 && !failed; ++row) {
        failed = !file.writeLine(fullRow, ";");
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(file.error(), ENOSPC);
    // The failure is lasting: a later write and the close fail too, and the error still gives the
    // first reason.
    EXPECT_FALSE(file.writeLine(fullRow, ";"));
    EXPECT_FALSE(file.close());
    EXPECT_EQ(file.error(), ENOSPC);
}

}  // namespace
}  // namespace quorvale
