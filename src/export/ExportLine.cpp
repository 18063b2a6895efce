/*
 * Joins cells into lines and writes them to a descriptor through a buffer that is flushed once it
 * holds 65536 bytes. The first failure stays in error_ and makes later writes return false until
 * open() or adopt() resets it. A true from write() may mean only that the bytes are buffered, so
 * close() gives the final result.
 */
#include "export/ExportLine.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quorvale {

namespace {
constexpr std::size_t flushThreshold = 1 << 16;
}

void appendExportLine(std::string& out, const CellTexts& cells, std::string_view separator,
                      std::string_view lineEnd) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            out.append(separator);
        }
        out.append(cells[i]);
    }
    out.append(lineEnd);
}

ExportFile::~ExportFile() {
    if (descriptor_ >= 0) {
        close();
    }
}

bool ExportFile::open(const std::string& path) {
    error_ = 0;
    buffer_.clear();
    owned_ = true;
    // O_EXCL lets this call succeed only for a new file, which is how created_ is known; a file
    // that exists is opened by the second call and emptied.
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created_ = descriptor_ >= 0;
    if (descriptor_ < 0 && errno == EEXIST) {
        descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    if (descriptor_ < 0) {
        error_ = errno;
        return false;
    }
    return true;
}

void ExportFile::adopt(int descriptor) {
    error_ = 0;
    buffer_.clear();
    descriptor_ = descriptor;
    owned_ = false;
    created_ = false;
}

bool ExportFile::writeAll(std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size() && error_ == 0) {
        const ssize_t result = ::write(descriptor_, bytes.data() + written, bytes.size() - written);
        if (result > 0) {
            written += static_cast<std::size_t>(result);
        } else if (result < 0 && errno != EINTR) {
            error_ = errno;
        } else if (result == 0) {
            // A result of 0 sets no errno; without an error of its own the loop could repeat
            // forever.
            error_ = EIO;
        }
    }
    return error_ == 0;
}

bool ExportFile::flush() {
    writeAll(buffer_);
    buffer_.clear();
    return error_ == 0;
}

bool ExportFile::write(std::string_view bytes) {
    if (descriptor_ < 0 || error_ != 0) {
        return false;
    }
    // A large piece goes out as it is rather than through the buffer.
    if (buffer_.empty() && bytes.size() >= flushThreshold) {
        // Only with an empty buffer, or these bytes would overtake those still waiting in it.
        return writeAll(bytes);
    }
    buffer_.append(bytes);
    return buffer_.size() < flushThreshold || flush();
}

bool ExportFile::writeLine(const CellTexts& cells, std::string_view separator) {
    if (descriptor_ < 0 || error_ != 0) {
        return false;
    }
    appendExportLine(buffer_, cells, separator, fileLineEnd);
    return buffer_.size() < flushThreshold || flush();
}

bool ExportFile::close() {
    if (descriptor_ < 0) {
        return error_ == 0;
    }
    flush();
    // An adopted descriptor gets the flush but stays open for its owner.
    if (owned_) {
        // An earlier write error is kept in preference to one from ::close.
        if (::close(descriptor_) != 0 && error_ == 0) {
            error_ = errno;
        }
    }
    descriptor_ = -1;
    return error_ == 0;
}

}  // namespace quorvale
