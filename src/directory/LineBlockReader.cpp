#include "directory/LineBlockReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/ReadableFile.h"

namespace quorvale {

LineBlockReader::LineBlockReader(std::size_t windowSize, FileAccess access)
    : windowSize_(windowSize == 0 ? 1 : windowSize), wantedAccess_(access) {}

LineBlockReader::~LineBlockReader() { close(); }

void LineBlockReader::reset() {
    filePosition_ = 0;
    pendingLength_ = 0;
    request_ = windowSize_;
    droppedByRead_ = 0;
    blockLength_ = 0;
    atEnd_ = false;
    skippingLongLine_ = false;
    skippedLines_ = 0;
    changed_ = false;
    blockStart_ = 0;
    finalBlock_.clear();
    finalBlockCopied_ = false;
}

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
    sizeAtOpen_ = fileSize_;
    remaining_ = fileSize_;
    partEnd_ = static_cast<std::uint64_t>(fileSize_);
    reset();
    // A hole of a file on tmpfs gets memory of its own when it is touched
    // through a mapping (read() leaves it a hole): such files are read.
    const bool holes = static_cast<std::int64_t>(status.st_blocks) * 512 < fileSize_;
    if (wantedAccess_ == FileAccess::mapped && !readCall_ && !holes &&
        mapping_.map(descriptor_, 0, static_cast<std::uint64_t>(fileSize_))) {
        return true;
    }
    window_ = std::make_unique<char[]>(windowSize_ + copyAlignment + 1);  // zero-filled
    start_ = alignedStart(0);
    return true;
}

bool LineBlockReader::openPart(int descriptor, std::uint64_t begin, std::uint64_t end) {
    close();
    openError_ = 0;
    readError_ = 0;
    struct stat status {};
    if (end <= begin || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) < end) {
        return false;
    }
    const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        return false;
    }
    if (!mapping_.map(own, begin, end - begin)) {
        ::close(own);
        return false;
    }
    descriptor_ = own;
    fileSize_ = static_cast<std::int64_t>(end - begin);
    sizeAtOpen_ = static_cast<std::int64_t>(status.st_size);
    remaining_ = fileSize_;
    reset();
    filePosition_ = begin;
    blockStart_ = begin;
    partEnd_ = end;
    return true;
}

const char* LineBlockReader::blockText() const {
    if (!mapping_.mapped()) {
        return window_.get() + start_;
    }
    return finalBlockCopied_ ? finalBlock_.data() : mapping_.at(blockStart_);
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

bool LineBlockReader::fileShrank() const {
    struct stat status {};
    return mapping_.faulted() ||
           (::fstat(descriptor_, &status) == 0 && static_cast<std::uint64_t>(status.st_size) < partEnd_);
}

// The bytes of this pass behind the pending text: read into the window, or
// the next part of the mapping taken into the view.
std::size_t LineBlockReader::deliver() {
    if (!mapping_.mapped()) {
        char* window = window_.get() + start_;
        const std::size_t delivered = readInto(window + pendingLength_, request_);
        window[pendingLength_ + delivered] = '\0';
        return delivered;
    }
    const std::uint64_t wanted = std::min<std::uint64_t>(request_, partEnd_ - filePosition_);
    if (wanted > 0 && (!mapping_.readAhead(filePosition_ + wanted) || fileShrank())) {
        changed_ = true;
        return 0;
    }
    filePosition_ += wanted;
    return static_cast<std::size_t>(wanted);
}

// After a read that delivered nothing: whether the pending text is the file's
// last line, every byte up to the size taken at open having arrived and the
// file not having shrunk. A file that grew is read as it was at open; that it
// changed is noted.
bool LineBlockReader::finishReading() {
    bool cut = readError_ == 0 && (changed_ || remaining_ > static_cast<std::int64_t>(pendingLength_));
    if (mapping_.mapped() && pendingLength_ > 0 && !cut) {
        // Copied, then checked: a page that went away meanwhile reads as NUL
        // bytes and has marked the mapping.
        finalBlock_.assign(mapping_.at(blockStart_), pendingLength_);
        finalBlockCopied_ = true;
    }
    cut = cut || (descriptor_ >= 0 && fileShrank());
    noteSizeChange();
    changed_ = changed_ || cut;
    return !cut && readError_ == 0 && !skippingLongLine_;
}

// A part that ends before the file's end changes only when the file is cut
// into it; the part that reaches the end (or the whole file) also when the
// file grew, since its last line may go on.
void LineBlockReader::noteSizeChange() {
    struct stat status {};
    if (changed_ || descriptor_ < 0 || ::fstat(descriptor_, &status) != 0) {
        return;
    }
    const auto size = static_cast<std::int64_t>(status.st_size);
    const bool reachesFileEnd = static_cast<std::int64_t>(partEnd_) == sizeAtOpen_;
    changed_ = size < static_cast<std::int64_t>(partEnd_) || (reachesFileEnd && size != sizeAtOpen_);
}

void LineBlockReader::dropFront(std::size_t count) {
    if (mapping_.mapped()) {
        blockStart_ += count;
        return;
    }
    char* window = window_.get() + start_;
    std::memmove(window, window + count, blockLength_);
    window[blockLength_] = '\0';
}

std::size_t LineBlockReader::readBlock() {
    droppedByRead_ = 0;
    if (descriptor_ < 0) {
        blockLength_ = 0;
        return 0;
    }
    const std::size_t delivered = deliver();
    blockLength_ = pendingLength_ + delivered;

    if (delivered == 0) {
        // Nothing more comes: reading ends whatever the reason.
        atEnd_ = true;
        if (!finishReading()) {
            blockLength_ = 0;
            finalBlockCopied_ = mapping_.mapped();
            finalBlock_.clear();
            if (!mapping_.mapped()) {
                window_[start_] = '\0';
            }
        }
        remaining_ = 0;
        pendingLength_ = 0;
        request_ = 0;
        return 0;
    }

    if (skippingLongLine_) {
        const char* block = blockText();
        const void* lineFeed = std::memchr(block, '\n', blockLength_);
        droppedByRead_ = lineFeed == nullptr
                             ? blockLength_
                             : static_cast<std::size_t>(static_cast<const char*>(lineFeed) - block) + 1;
        skippingLongLine_ = lineFeed == nullptr;
        remaining_ -= static_cast<std::int64_t>(droppedByRead_);
        blockLength_ -= droppedByRead_;
        dropFront(droppedByRead_);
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
    if (n == 0 && blockLength_ == windowSize_) {
        // A full window without a complete line: drop it and skip the rest of
        // that line instead of reading its tail as lines of its own. The
        // dropped bytes count as consumed, so the next read refills the window.
        ++skippedLines_;
        skippingLongLine_ = true;
        n = blockLength_;
    }
    pendingLength_ = blockLength_ - n;
    if (mapping_.mapped()) {
        blockStart_ += n;
        mapping_.releaseBefore(blockStart_);
    } else {
        const char* block = blockText();
        start_ = alignedStart(pendingLength_);
        std::memmove(window_.get() + start_, block + n, pendingLength_);
        window_[start_ + pendingLength_] = '\0';
    }
    remaining_ -= static_cast<std::int64_t>(n);
    request_ = droppedByRead_ + n;
    blockLength_ = pendingLength_;
}

void LineBlockReader::close() {
    if (descriptor_ >= 0) {
        noteSizeChange();
        ::close(descriptor_);
        descriptor_ = -1;
        remaining_ = 0;
    }
    mapping_.unmap();
    window_.reset();
    start_ = 0;
    pendingLength_ = 0;
    request_ = 0;
    blockLength_ = 0;
    finalBlock_.clear();
    finalBlock_.shrink_to_fit();
    finalBlockCopied_ = false;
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
        const char* text = reader.blockText();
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
