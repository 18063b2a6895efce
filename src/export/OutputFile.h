#pragma once
// A file written whole or not at all, for quorvale-find --output: the bytes go
// to a temporary file beside the target (in its folder, so that the rename
// stays on one file system), which commit() renames over the target once all
// is written and on the disk. A failed or interrupted run leaves the target
// as it was: the temporary file is removed unless committed (only a killed
// process can leave it, named ".NAME.XXXXXX" beside the target). The target
// keeps its permissions; a new one gets those of a new file. A target that
// is there and is no regular file (a device, a FIFO) is written directly:
// it holds no old contents to keep.

#include <string>

namespace quorvale {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file (or opens a target that is no regular
    // file). False, with error(), when that cannot be done.
    bool open(const std::string& target);
    int descriptor() const { return descriptor_; }
    // The file being written: the temporary file, or the target itself.
    const std::string& writtenPath() const { return writtenPath_; }
    // Whether the bytes go to a temporary file that commit() renames.
    bool replacesTarget() const { return replacesTarget_; }
    // Flushes the file to the disk, closes it and renames it over the target.
    // False, with error(), when one of them fails; the target is then as it
    // was and the temporary file is gone.
    bool commit();
    // Closes and removes the temporary file; the target stays as it was.
    void discard();
    int error() const { return error_; }

private:
    void closeDescriptor();

    std::string target_;
    std::string writtenPath_;
    int descriptor_ = -1;
    bool replacesTarget_ = false;
    int error_ = 0;
};

// Whether the two paths name one file, by device and inode: a name that
// cannot be looked at names none.
bool isSameFile(const std::string& path, const std::string& other);

}  // namespace quorvale
