// A file written whole or not at all: what the target holds before the commit,
// after it and after a discard, and which names are one file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/TempFile.h"
#include "export/OutputFile.h"

namespace quorvale {
namespace {

using testing::contentsOf;
using testing::namesIn;

// A short write counts as a failure, and so does the -1 of an error. The size is cast to the
// signed type so that the two compare properly.
bool writeAll(int descriptor, std::string_view bytes) {
    return ::write(descriptor, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

TEST(OutputFile, TheTargetChangesOnlyAtTheCommit) {
    const testing::TempDir dir;
    const std::string target = dir.write("rows.txt", "old rows\n");
    // A mode set explicitly, so that the check at the end can tell whether the new file took it
    // over from the old one.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    OutputFile file;
    ASSERT_TRUE(file.open(target)) << file.error();
    EXPECT_TRUE(file.replacesTarget());
    EXPECT_NE(file.writtenPath(), target);
    // The temporary file lies beside the target, so both are normally on one file system, where a
    // rename can replace the target in a single step.
    EXPECT_EQ(std::filesystem::path(file.writtenPath()).parent_path(), dir.path());
    ASSERT_TRUE(writeAll(file.descriptor(), "new rows\n"));
    EXPECT_EQ(contentsOf(target), "old rows\n");
    ASSERT_TRUE(file.commit()) << file.error();
    EXPECT_EQ(contentsOf(target), "new rows\n");
    // The folder holds the target alone, so the commit left no temporary file behind.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"rows.txt"});
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    // The mask removes the file type bits from st_mode and keeps the permissions.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST(OutputFile, ADiscardLeavesTheTargetAndNoTemporaryFile) {
    const testing::TempDir dir;
    const std::string target = dir.write("rows.txt", "old rows\n");
    {
        OutputFile file;
        ASSERT_TRUE(file.open(target));
        ASSERT_TRUE(writeAll(file.descriptor(), "half a ro"));
        file.discard();
    }
    {
        // Its destructor has to clean up just as discard does, so the checks below cover both ways
        // out.
        OutputFile dropped;  // neither committed nor discarded
        ASSERT_TRUE(dropped.open(target));
        ASSERT_TRUE(writeAll(dropped.descriptor(), "half a ro"));
    }
    EXPECT_EQ(contentsOf(target), "old rows\n");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"rows.txt"});
}

TEST(OutputFile, ANewTargetAppearsOnlyAtTheCommit) {
    const testing::TempDir dir;
    const std::string target = dir.file("new.txt");
    OutputFile file;
    ASSERT_TRUE(file.open(target));
    ASSERT_TRUE(writeAll(file.descriptor(), "rows\n"));
    // Until the commit the rows exist only under the temporary name.
    EXPECT_FALSE(std::filesystem::exists(target));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(contentsOf(target), "rows\n");
}

TEST(OutputFile, ALinkStaysAndTheFileBehindItIsReplaced) {
    const testing::TempDir dir;
    const std::string behind = dir.write("behind.txt", "old\n");
    const std::string link = dir.file("link.txt");
    std::filesystem::create_symlink(behind, link);
    OutputFile file;
    ASSERT_TRUE(file.open(link));
    ASSERT_TRUE(writeAll(file.descriptor(), "new\n"));
    ASSERT_TRUE(file.commit());
    // Had the commit replaced the link itself, it would now be a regular file and the file behind
    // it would still hold "old".
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(contentsOf(behind), "new\n");
}

// A device cannot be replaced by a temporary file without losing the device, so the bytes go
// straight to it and writtenPath is the target itself. The last check sees that /dev/null is still
// a character device after the commit.
TEST(OutputFile, ATargetThatIsNoRegularFileIsWrittenDirectly) {
    OutputFile file;
    ASSERT_TRUE(file.open("/dev/null")) << file.error();
    EXPECT_FALSE(file.replacesTarget());
    EXPECT_EQ(file.writtenPath(), "/dev/null");
    ASSERT_TRUE(writeAll(file.descriptor(), "rows\n"));
    EXPECT_TRUE(file.commit());
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST(OutputFile, AFolderThatIsNotThereIsAnError) {
    const testing::TempDir dir;
    OutputFile file;
    EXPECT_FALSE(file.open(dir.file("missing/rows.txt")));
    // The error is an errno value, and a commit after a failed open reports failure too.
    EXPECT_EQ(file.error(), ENOENT);
    EXPECT_FALSE(file.commit());
}

TEST(IsSameFile, ComparesTheFileNotTheName) {
    const testing::TempDir dir;
    const std::string file = dir.write("data.txt", "x");
    // Holds the same byte as data.txt, so a comparison of contents would wrongly call them one
    // file.
    const std::string other = dir.write("other.txt", "x");
    std::filesystem::create_hard_link(file, dir.file("hard.txt"));
    std::filesystem::create_symlink(file, dir.file("soft.txt"));
    struct Case {
        std::string path;
        bool same;
    };
    for (const Case& c : {Case{file, true}, Case{dir.file("hard.txt"), true}, Case{dir.file("soft.txt"), true},
                          Case{(dir.path() / "." / "data.txt").string(), true}, Case{other, false},
                          Case{dir.file("missing.txt"), false}}) {
        EXPECT_EQ(isSameFile(c.path, file), c.same) << c.path;
    }
    // A path that leads to no file is not the same as anything, not even as itself.
    EXPECT_FALSE(isSameFile(dir.file("missing.txt"), dir.file("missing.txt")));
}

}  // namespace
}  // namespace quorvale
