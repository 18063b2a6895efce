#include "directory/LineBlockReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvale {

LineBlockReader::LineBlockReader(std::size_t windowSize) : windowSize_(windowSize == 0 ? 1 : windowSize) {}

LineBlockReader::~LineBlockReader() { close(); }

bool LineBlockReader::open(const std::string& path) {
    close();
    openError_ = 0;
    readError_ = 0;
    fileSize_ = -1;
    remaining_ = -1;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        openError_ = errno;
        return false;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        openError_ = S_ISDIR(status.st_mode) ? EISDIR : (errno != 0 ? errno : EINVAL);
        ::close(descriptor);
        return false;
    }
    descriptor_ = descriptor;
    fileSize_ = static_cast<std::int64_t>(status.st_size);
    remaining_ = fileSize_;
    window_ = std::make_unique<char[]>(windowSize_ + 1);  // zero-filled
    pendingLength_ = 0;
    blockLength_ = 0;
    atEnd_ = false;
    skippingLongLine_ = false;
    skippedLines_ = 0;
    return true;
}

std::size_t LineBlockReader::readInto(char* destination, std::size_t count) {
    std::size_t delivered = 0;
    while (delivered < count) {
        const ssize_t got = ::read(descriptor_, destination + delivered, count - delivered);
        if (got > 0) {
            delivered += static_cast<std::size_t>(got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            readError_ = errno;
            break;
        }
    }
    return delivered;
}

std::size_t LineBlockReader::readBlock() {
    if (descriptor_ < 0) {
        blockLength_ = 0;
        return 0;
    }
    char* window = window_.get();
    const std::size_t delivered = readInto(window + pendingLength_, windowSize_ - pendingLength_);
    blockLength_ = pendingLength_ + delivered;
    window[blockLength_] = '\0';

    if (delivered == 0) {
        // Nothing more can be read: the pending text is the file's last line.
        atEnd_ = true;
        remaining_ = 0;
        if (skippingLongLine_) {
            blockLength_ = 0;
            window[0] = '\0';
        }
        pendingLength_ = 0;
        return 0;
    }

    if (skippingLongLine_) {
        const void* lineFeed = std::memchr(window, '\n', blockLength_);
        if (lineFeed == nullptr) {
            remaining_ -= static_cast<std::int64_t>(blockLength_);
            blockLength_ = 0;
        } else {
            const std::size_t dropped = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - window) + 1;
            remaining_ -= static_cast<std::int64_t>(dropped);
            blockLength_ -= dropped;
            std::memmove(window, window + dropped, blockLength_);
            skippingLongLine_ = false;
        }
        window[blockLength_] = '\0';
    }
    return delivered;
}

void LineBlockReader::consume(std::size_t n) {
    if (descriptor_ < 0 || atEnd_) {
        pendingLength_ = 0;
        return;
    }
    if (n > blockLength_) {
        n = blockLength_;
    }
    char* window = window_.get();
    if (n == 0 && blockLength_ == windowSize_) {
        // A full window without a complete line: drop it and skip the rest of
        // that line instead of reading its tail as lines of its own.
        ++skippedLines_;
        skippingLongLine_ = true;
        remaining_ -= static_cast<std::int64_t>(blockLength_);
        pendingLength_ = 0;
        blockLength_ = 0;
        window[0] = '\0';
        return;
    }
    pendingLength_ = blockLength_ - n;
    std::memmove(window, window + n, pendingLength_);
    window[pendingLength_] = '\0';
    remaining_ -= static_cast<std::int64_t>(n);
    blockLength_ = pendingLength_;
}

void LineBlockReader::close() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    window_.reset();
    pendingLength_ = 0;
    blockLength_ = 0;
}

bool forEachLine(const std::string& path, const std::function<void(std::string_view line)>& handler,
                 std::size_t windowSize) {
    LineBlockReader reader(windowSize);
    if (!reader.open(path)) {
        return false;
    }
    while (reader.hasMore()) {
        reader.readBlock();
        char* text = reader.blockText();
        const std::size_t length = reader.blockLength();
        std::size_t position = 0;
        while (position < length) {
            const void* found = std::memchr(text + position, '\n', length - position);
            std::size_t end;
            if (found != nullptr) {
                end = static_cast<std::size_t>(static_cast<const char*>(found) - text);
            } else if (reader.atEnd()) {
                end = length;
            } else {
                break;
            }
            std::size_t lineEnd = end;
            if (lineEnd > position && text[lineEnd - 1] == '\r') {
                --lineEnd;
            }
            handler(std::string_view(text + position, lineEnd - position));
            position = end + 1;
        }
        if (reader.atEnd()) {
            break;
        }
        reader.consume(position > length ? length : position);
    }
    reader.close();
    return true;
}

}  // namespace quorvale
