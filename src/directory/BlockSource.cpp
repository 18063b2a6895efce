/*
 * Two ways to bring a file's bytes in behind the text a pass left pending. ReadSource copies them
 * into its window and moves the pending bytes to keep the block contiguous and NUL-terminated.
 * MappedSource moves offsets over the mapping instead, and copies only the final block. In both,
 * deliver() advances position_, and carry() then sets where the next block begins, so a pointer
 * from text() is outdated after carry().
 */
#include "directory/BlockSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvale {

// Lost bytes count even if the file has its old size again; a failing fstat() alone does not count
// as shrinking.
bool partShrank(int descriptor, std::uint64_t partEnd, bool bytesLost) {
    struct stat status {};
    return bytesLost || (::fstat(descriptor, &status) == 0 && static_cast<std::uint64_t>(status.st_size) < partEnd);
}

ReadSource::ReadSource(int descriptor, std::size_t windowSize, const FileReadCall& readCall)
    : descriptor_(descriptor),
      readCall_(&readCall),
      window_(std::make_unique<char[]>(windowSize + copyAlignment + 1)) {  // zero-filled
    start_ = alignedStart(0);
}

ReadSource::ReadSource(int descriptor, std::size_t windowSize, std::uint64_t begin, std::uint64_t end)
    : descriptor_(descriptor),
      // Not filled: a range's window is made for every range of a parallel
      // scan, and every byte of it is read into before it is looked at.
      window_(std::make_unique_for_overwrite<char[]>(windowSize + copyAlignment + 1)),
      position_(begin),
      partEnd_(end),
      part_(true) {
    start_ = alignedStart(0);
    // The memory is not filled, so this NUL makes text() an empty string before the first
    // delivery.
    window_[start_] = '\0';
}

ssize_t ReadSource::readInto(void* target, std::size_t count) const {
    if (part_) {
        return ::pread(descriptor_, target, count, static_cast<off_t>(position_));
    }
    return *readCall_ ? (*readCall_)(descriptor_, target, count) : ::read(descriptor_, target, count);
}

std::size_t ReadSource::alignedStart(std::size_t pendingLength) const {
    // A read whose destination lies 1 to 31 bytes ahead of the file offset's
    // place in its page is copied from the page cache about five times slower
    // on this kind of machine. The next read lands at start + pendingLength:
    // put it at the offset's residue modulo 64 and it never does.
    const auto base = reinterpret_cast<std::uintptr_t>(window_.get());
    // Unsigned wrap-around does no harm, as 64 divides the range of the type. With position_ 1000,
    // a base of residue 16 and 10 bytes pending, start is 974 % 64 = 14; the read lands at residue
    // 16 + 14 + 10 = 40, which is also 1000 % 64.
    return static_cast<std::size_t>((position_ - base - pendingLength) % copyAlignment);
}

BlockSource::Delivery ReadSource::deliver(std::size_t pending, std::size_t request) {
    char* const destination = window_.get() + start_ + pending;
    Delivery delivery;
    // Short reads are continued and EINTR is retried. An error after some bytes arrived returns
    // both those bytes and the errno.
    while (delivery.bytes < request) {
        void* const target = destination + delivery.bytes;
        std::size_t count = request - delivery.bytes;
        if (part_) {
            count = static_cast<std::size_t>(std::min<std::uint64_t>(count, partEnd_ - position_));
            if (count == 0) {
                break;
            }
        }
        const ssize_t got = readInto(target, count);
        if (got > 0) {
            delivery.bytes += static_cast<std::size_t>(got);
            position_ += static_cast<std::uint64_t>(got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            delivery.readError = errno;
            break;
        }
    }
    destination[delivery.bytes] = '\0';
    return delivery;
}

// position_ stays as it is: textOffset() subtracts the now shorter length and so moves forward by
// `count`.
void ReadSource::dropFront(std::size_t count, std::size_t kept) {
    char* window = window_.get() + start_;
    std::memmove(window, window + count, kept);
    window[kept] = '\0';
}

void ReadSource::carry(std::size_t used, std::size_t pending) {
    // Taken before start_ changes, because text() is computed from it.
    const char* block = text();
    start_ = alignedStart(pending);
    std::memmove(window_.get() + start_, block + used, pending);
    window_[start_ + pending] = '\0';
}

bool MappedSource::map(int descriptor, std::uint64_t begin, std::uint64_t end, bool sparse) {
    if (!mapping_.map(descriptor, begin, end - begin, sparse)) {
        return false;
    }
    descriptor_ = descriptor;
    blockStart_ = begin;
    position_ = begin;
    end_ = end;
    return true;
}

const char* MappedSource::text() const { return finalBlockCopied_ ? finalBlock_.data() : mapping_.at(blockStart_); }

BlockSource::Delivery MappedSource::deliver(std::size_t, std::size_t request) {
    Delivery delivery;
    const std::uint64_t wanted = std::min<std::uint64_t>(request, end_ - position_);
    // Checked against end_, not just the bytes wanted, so a cut anywhere in the part stops
    // delivery with position_ unmoved.
    if (wanted > 0 &&
        (!mapping_.readAhead(position_ + wanted) || partShrank(descriptor_, end_, mapping_.faulted()))) {
        delivery.changed = true;
        return delivery;
    }
    position_ += wanted;
    delivery.bytes = static_cast<std::size_t>(wanted);
    return delivery;
}

void MappedSource::carry(std::size_t used, std::size_t) {
    blockStart_ += used;
    mapping_.releaseBefore(blockStart_);
}

void MappedSource::keepFinal(std::size_t length) {
    finalBlock_.assign(mapping_.at(blockStart_), length);
    finalBlockCopied_ = true;
}

// Setting the flag makes text() return the empty string instead of a view of the mapping.
void MappedSource::clear() {
    finalBlock_.clear();
    finalBlockCopied_ = true;
}

}  // namespace quorvale
