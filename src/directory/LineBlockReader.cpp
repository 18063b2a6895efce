#include "directory/LineBlockReader.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "config/ReadableFile.h"

namespace quorvale {

LineBlockReader::LineBlockReader(std::size_t windowSize) : windowSize_(windowSize == 0 ? 1 : windowSize) {}

LineBlockReader::~LineBlockReader() { close(); }

bool LineBlockReader::open(const std::string& path) {
    close();
    openError_ = 0;
    readError_ = 0;
    fileSize_ = -1;
    remaining_ = -1;
    // A FIFO without a writer is refused below instead of waited for.
    struct stat status {};
    const int descriptor = openForReading(path, status, openError_);
    if (descriptor < 0) {
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        openError_ = EISDIR;
    } else if (!S_ISREG(status.st_mode)) {
        openError_ = EINVAL;
    }
    if (openError_ != 0) {
        ::close(descriptor);
        return false;
    }
    descriptor_ = descriptor;
    fileSize_ = static_cast<std::int64_t>(status.st_size);
    remaining_ = fileSize_;
    window_ = std::make_unique<char[]>(windowSize_ + copyAlignment + 1);  // zero-filled
    filePosition_ = 0;
    start_ = alignedStart(0);
    pendingLength_ = 0;
    request_ = windowSize_;
    droppedByRead_ = 0;
    blockLength_ = 0;
    atEnd_ = false;
    skippingLongLine_ = false;
    skippedLines_ = 0;
    return true;
}

std::size_t LineBlockReader::alignedStart(std::size_t pendingLength) const {
    // A read whose destination lies 1 to 31 bytes ahead of the file offset's
    // place in its page is copied from the page cache about five times slower
    // on this kind of machine. The next read lands at start + pendingLength:
    // put it at the offset's residue modulo 64 and it never does.
    const auto base = reinterpret_cast<std::uintptr_t>(window_.get());
    return static_cast<std::size_t>((filePosition_ - base - pendingLength) % copyAlignment);
}

std::size_t LineBlockReader::readInto(char* destination, std::size_t count) {
    std::size_t delivered = 0;
    while (delivered < count) {
        void* const target = destination + delivered;
        const ssize_t got = readCall_ ? readCall_(descriptor_, target, count - delivered)
                                      : ::read(descriptor_, target, count - delivered);
        if (got > 0) {
            delivered += static_cast<std::size_t>(got);
            filePosition_ += static_cast<std::uint64_t>(got);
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
    droppedByRead_ = 0;
    if (descriptor_ < 0) {
        blockLength_ = 0;
        return 0;
    }
    char* window = blockText();
    const std::size_t delivered = readInto(window + pendingLength_, request_);
    blockLength_ = pendingLength_ + delivered;
    window[blockLength_] = '\0';

    if (delivered == 0) {
        // Nothing more comes: reading ends whatever the reason. The pending
        // text is the file's last line only when every byte up to the size
        // taken at open has arrived.
        atEnd_ = true;
        const bool reachedFileEnd = readError_ == 0 && !skippingLongLine_ &&
                                    remaining_ == static_cast<std::int64_t>(pendingLength_);
        if (!reachedFileEnd) {
            blockLength_ = 0;
            window[0] = '\0';
        }
        remaining_ = 0;
        pendingLength_ = 0;
        request_ = 0;
        return 0;
    }

    if (skippingLongLine_) {
        const void* lineFeed = std::memchr(window, '\n', blockLength_);
        droppedByRead_ = lineFeed == nullptr
                             ? blockLength_
                             : static_cast<std::size_t>(static_cast<const char*>(lineFeed) - window) + 1;
        skippingLongLine_ = lineFeed == nullptr;
        remaining_ -= static_cast<std::int64_t>(droppedByRead_);
        blockLength_ -= droppedByRead_;
        std::memmove(window, window + droppedByRead_, blockLength_);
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
    char* block = blockText();
    if (n == 0 && blockLength_ == windowSize_) {
        // A full window without a complete line: drop it and skip the rest of
        // that line instead of reading its tail as lines of its own. The
        // dropped bytes count as consumed, so the next read refills the window.
        ++skippedLines_;
        skippingLongLine_ = true;
        n = blockLength_;
    }
    pendingLength_ = blockLength_ - n;
    start_ = alignedStart(pendingLength_);
    std::memmove(blockText(), block + n, pendingLength_);
    blockText()[pendingLength_] = '\0';
    remaining_ -= static_cast<std::int64_t>(n);
    request_ = droppedByRead_ + n;
    blockLength_ = pendingLength_;
}

void LineBlockReader::close() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
        remaining_ = 0;
    }
    window_.reset();
    start_ = 0;
    pendingLength_ = 0;
    request_ = 0;
    blockLength_ = 0;
}

bool forEachLine(const std::string& path, const std::function<void(std::string_view line)>& handler,
                 std::size_t windowSize, const std::function<void()>& skippedLine) {
    LineBlockReader reader(windowSize);
    return forEachLine(reader, path, handler, skippedLine);
}

bool forEachLine(LineBlockReader& reader, const std::string& path,
                 const std::function<void(std::string_view line)>& handler,
                 const std::function<void()>& skippedLine) {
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
            // Only a CR before an LF goes with it: the file's end takes none,
            // as the record boundary rule of the subscriber file does.
            std::size_t lineEnd = end;
            if (found != nullptr && lineEnd > position && text[lineEnd - 1] == '\r') {
                --lineEnd;
            }
            handler(std::string_view(text + position, lineEnd - position));
            position = end + 1;
        }
        if (reader.atEnd()) {
            break;
        }
        const std::uint64_t skippedBefore = reader.skippedLines();
        reader.consume(position > length ? length : position);
        if (skippedLine && reader.skippedLines() != skippedBefore) {
            skippedLine();
        }
    }
    reader.close();
    return true;
}

}  // namespace quorvale
