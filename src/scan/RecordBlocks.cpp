#include "scan/RecordBlocks.h"

#include <cstring>

#include "search/RecordBoundary.h"

namespace quorvale {

RecordBlocks::RecordBlocks(std::size_t windowSize, FileAccess access) : reader_(windowSize, access) {}

void RecordBlocks::restart() {
    start_ = 0;
    skippedRecords_ = 0;
    skipSecondLine_ = false;
    insideSecondLine_ = false;
}

bool RecordBlocks::open(const std::string& path) {
    restart();
    return reader_.open(path);
}

bool RecordBlocks::openPart(int descriptor, std::uint64_t begin, std::uint64_t end) {
    restart();
    return reader_.openPart(descriptor, begin, end);
}

std::size_t RecordBlocks::next() {
    const std::size_t delivered = reader_.readBlock();
    const char* block = text();
    const std::size_t blockLength = length();
    start_ = 0;
    insideSecondLine_ = false;
    if (skipSecondLine_ && blockLength > 0) {
        if (isDecimalDigit(block[0])) {
            skipSecondLine_ = false;
        } else if (const void* lineFeed = std::memchr(block, '\n', blockLength)) {
            start_ = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - block) + 1;
            skipSecondLine_ = false;
        } else {
            start_ = blockLength;
            insideSecondLine_ = true;
        }
    }
    return delivered;
}

void RecordBlocks::consume(std::size_t complete) {
    if (reader_.atEnd()) {
        return;
    }
    const char* block = text();
    const std::size_t blockLength = length();
    if (insideSecondLine_) {
        // The second line goes on behind this block: a full window is dropped
        // by the reader up to the line's end.
        reader_.consume(0);
        skipSecondLine_ = blockLength < windowSize();
        return;
    }
    if (complete == 0 && blockLength == windowSize()) {
        // One record fills the whole window without its end and the byte
        // behind it in view: it is skipped. The reader drops the window and
        // the rest of the line it ends in; when that line is the record's
        // first, a second line behind it is skipped by the next pass.
        ++skippedRecords_;
        const void* lineFeed = std::memchr(block, '\n', blockLength);
        if (lineFeed == nullptr) {
            reader_.consume(0);
            skipSecondLine_ = true;
        } else if (static_cast<const char*>(lineFeed) == block + blockLength - 1) {
            reader_.consume(blockLength);
            skipSecondLine_ = true;
        } else {
            reader_.consume(0);
        }
        return;
    }
    reader_.consume(complete);
}

}  // namespace quorvale
