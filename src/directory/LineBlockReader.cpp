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
    pendingLength_ = 0;
    request_ = windowSize_;
    droppedByRead_ = 0;
    blockLength_ = 0;
    atEnd_ = false;
    skippingLongLine_ = false;
    skippedLines_ = 0;
    changed_ = false;
    bytesLostAtClose_ = false;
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
    if (wantedAccess_ != FileAccess::read && !readCall_ && !holes) {
        auto mapped = std::make_unique<MappedSource>();
        if (mapped->map(descriptor_, 0, partEnd_, wantedAccess_ == FileAccess::mappedSparse) &&
            (wantedAccess_ != FileAccess::quicker || mapped->mapsCheaply(pageCostLimit_))) {
            mapping_ = mapped->mapping();
            source_ = std::move(mapped);
            return true;
        }
    }
    source_ = std::make_unique<ReadSource>(descriptor_, windowSize_, readCall_);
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
    if (wantedAccess_ != FileAccess::read) {
        auto mapped = std::make_unique<MappedSource>();
        if (!mapped->map(own, begin, end)) {
            ::close(own);
            return false;
        }
        if (wantedAccess_ != FileAccess::quicker || mapped->mapsCheaply(pageCostLimit_)) {
            mapping_ = mapped->mapping();
            source_ = std::move(mapped);
        }
    }
    if (!source_) {
        source_ = std::make_unique<ReadSource>(own, windowSize_, begin, end);
    }
    descriptor_ = own;
    fileSize_ = static_cast<std::int64_t>(end - begin);
    sizeAtOpen_ = static_cast<std::int64_t>(status.st_size);
    remaining_ = fileSize_;
    reset();
    partEnd_ = end;
    return true;
}

const char* LineBlockReader::blockText() const { return source_ ? source_->text() : nullptr; }

bool LineBlockReader::fileShrank() const { return partShrank(descriptor_, partEnd_, bytesLost()); }

// After a read that delivered nothing: whether the pending text is the file's
// last line, every byte up to the size taken at open having arrived and the
// file not having shrunk. A file that grew is read as it was at open; that it
// changed is noted.
bool LineBlockReader::finishReading() {
    bool cut = readError_ == 0 && (changed_ || remaining_ > static_cast<std::int64_t>(pendingLength_));
    if (pendingLength_ > 0 && !cut) {
        source_->keepFinal(pendingLength_);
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

std::size_t LineBlockReader::readBlock() {
    droppedByRead_ = 0;
    if (descriptor_ < 0) {
        blockLength_ = 0;
        return 0;
    }
    const BlockSource::Delivery delivery = source_->deliver(pendingLength_, request_);
    if (delivery.readError != 0) {
        readError_ = delivery.readError;
    }
    changed_ = changed_ || delivery.changed;
    const std::size_t delivered = delivery.bytes;
    blockLength_ = pendingLength_ + delivered;

    if (delivered == 0) {
        // Nothing more comes: reading ends whatever the reason.
        atEnd_ = true;
        if (!finishReading()) {
            blockLength_ = 0;
            source_->clear();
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
        source_->dropFront(droppedByRead_, blockLength_);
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
    source_->carry(n, pendingLength_);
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
    bytesLostAtClose_ = bytesLost();
    mapping_ = nullptr;
    source_.reset();
    pendingLength_ = 0;
    request_ = 0;
    blockLength_ = 0;
}

}  // namespace quorvale
