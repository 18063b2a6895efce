#pragma once
// Reads a data file front to back through one fixed window. Whatever follows
// the last complete line of a block is carried to the front of the window and
// completed by the next read; the caller parses each block in place and says
// how many bytes it used.
//
// The reader is one pass core over two block sources (directory/BlockSource.h),
// one of them chosen at open: the read path copies the bytes into the window
// with read(); the mapped path hands out each block as a view of the file
// mapped into memory (no copy), the block boundaries, the requests and the
// skipping of long lines being exactly those of the read path for the same
// window size, as the core makes them. What cannot be mapped (an empty file,
// a file with holes, a refused mmap, a replaced read call) takes the read
// path. forEachLine (directory/ForEachLine.h) reads a file line by line.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "directory/BlockSource.h"

namespace quorvale {

class LineBlockReader {
public:
    static constexpr std::size_t defaultWindowSize = 217088;

    explicit LineBlockReader(std::size_t windowSize = defaultWindowSize, FileAccess access = FileAccess::read);
    ~LineBlockReader();
    LineBlockReader(const LineBlockReader&) = delete;
    LineBlockReader& operator=(const LineBlockReader&) = delete;

    // False when the path cannot be opened for reading or is not a regular
    // file; openError() then gives the reason (an errno value).
    bool open(const std::string& path);
    int openError() const { return openError_; }
    // The part [begin, end) of the regular file open on `descriptor`, read as
    // if it were the whole file (sizes, remaining, atEnd() and the final block
    // are the part's): with pread() for FileAccess::read, else mapped (for
    // FileAccess::quicker only where its pages map cheaply). False when it
    // cannot be opened so (mapped: when it cannot be mapped).
    bool openPart(int descriptor, std::uint64_t begin, std::uint64_t end);
    // The open file's descriptor, -1 when none is open (for openPart).
    int descriptor() const { return descriptor_; }
    // How the open file is read: FileAccess::mapped only when it was mapped
    // (sparse or not).
    FileAccess access() const { return source_ ? source_->access() : FileAccess::read; }

    // The size taken at open; -1 after a failed open.
    std::int64_t fileSize() const { return fileSize_; }

    // True while bytes of the file are neither used by the caller nor dropped.
    bool hasMore() const { return remaining_ > 0; }

    // One read into the window behind the pending text, asking for the whole
    // window the first time and afterwards for the bytes consumed by the pass
    // before; returns the number of bytes delivered. A read that delivers
    // nothing ends the reading (atEnd()). When it found the file's end, the
    // pending text becomes the final block, to be parsed as whole lines
    // although its last line has no line feed; after a read error or a file
    // that shrank, the pending text may be a cut line and the block is empty.
    std::size_t readBlock();

    // The pending text followed by the bytes just delivered, valid until the
    // next consume() or readBlock(). On the read path, and for the final
    // block, a NUL stands behind it; a mapped block has the file's next byte
    // there, or nothing.
    const char* blockText() const;
    std::size_t blockLength() const { return blockLength_; }
    // The file offset of blockText()[0].
    std::uint64_t blockOffset() const { return source_ ? source_->textOffset(blockLength_) : 0; }

    // True after the read that found nothing more to read.
    bool atEnd() const { return atEnd_; }

    // The first n bytes of the block text are used up; the rest is carried to
    // the front. A full window of which nothing was used holds part of a line
    // longer than the window: that line is skipped up to its line feed.
    void consume(std::size_t n);

    // Frees the window and closes the file; hasMore() is false afterwards.
    void close();

    std::size_t windowSize() const { return windowSize_; }
    // errno of a read that failed, 0 when every read succeeded.
    int readError() const { return readError_; }
    // Lines longer than the window that were skipped.
    std::uint64_t skippedLines() const { return skippedLines_; }
    // The file changed while it was read: its size when the reading ended
    // differs from the size at open. When it shrank below what was still to
    // be read, the reading ends early and no final block is handed out, since
    // its last line may be cut; the blocks before held whole lines. A file
    // that grew is read as it was at open. Kept after close().
    bool changed() const { return changed_; }
    // Bytes of the mapping were found gone (the file was cut under it) and
    // read as NUL bytes from then on: what was read since may be no text of
    // the file.
    // Kept after close().
    bool bytesLost() const { return mapping_ != nullptr ? mapping_->faulted() : bytesLostAtClose_; }

    // The call that reads from the file, ::read unless replaced; tests put a
    // failing or recording one here.
    using ReadCall = FileReadCall;
    void setReadCall(ReadCall call) { readCall_ = std::move(call); }

    // FileAccess::quicker maps a file whose pages take at most this many
    // nanoseconds each to map in (FileMapping::mapsCheaply); tests take
    // either path with 0 or infinity. Large folios took 10 to 30 ns a page
    // here, single pages 300 to 600 ns.
    static constexpr double defaultPageCostLimit = 100.0;
    void setPageCostLimit(double nanoseconds) { pageCostLimit_ = nanoseconds; }

private:
    bool finishReading();
    bool fileShrank() const;
    void noteSizeChange();
    void reset();

    std::size_t windowSize_;
    FileAccess wantedAccess_;
    int descriptor_ = -1;
    int openError_ = 0;
    int readError_ = 0;
    std::int64_t fileSize_ = -1;
    std::int64_t remaining_ = -1;
    std::unique_ptr<BlockSource> source_;
    const FileMapping* mapping_ = nullptr;  // the source's, when it is mapped
    std::size_t pendingLength_ = 0;
    std::size_t request_ = 0;        // bytes the next read asks for: those consumed by the pass before
    std::size_t droppedByRead_ = 0;  // bytes of a skipped line that the latest read dropped
    std::size_t blockLength_ = 0;
    bool atEnd_ = false;
    bool skippingLongLine_ = false;
    std::uint64_t skippedLines_ = 0;
    bool changed_ = false;
    bool bytesLostAtClose_ = false;
    // Where the part read ends, and the whole file's size at open.
    std::uint64_t partEnd_ = 0;
    std::int64_t sizeAtOpen_ = -1;
    ReadCall readCall_;
    double pageCostLimit_ = defaultPageCostLimit;
};

}  // namespace quorvale
