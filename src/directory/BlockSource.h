#pragma once
// Where LineBlockReader's blocks come from: a small source behind one
// interface, chosen once when the file is opened. The reader is the one pass
// core (which bytes a pass asks for, the pending text, the skipping of long
// lines, the end and whether the file changed); a source only delivers the
// bytes of a pass behind the pending text and keeps the block text in its
// place. ReadSource copies them into a window with read() (a part of the file
// with pread()); MappedSource hands them out as views of the file mapped into
// memory, without a copy.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

#include "directory/FileMapping.h"

namespace quorvale {

enum class FileAccess {
    read,    // read() into the window
    mapped,  // views of the mapped file where it can be mapped, else read()
    // As mapped, for a caller that looks at a few bytes of each block only:
    // the pages touched come in one by one, none is read ahead.
    mappedSparse,
    // Mapped where the file's pages map cheaply, else read(): whichever
    // brings the bytes in sooner (FileMapping::mapsCheaply).
    quicker,
};

// The call that reads from a file; ::read when empty.
using FileReadCall = std::function<ssize_t(int descriptor, void* buffer, std::size_t count)>;

class BlockSource {
public:
    struct Delivery {
        std::size_t bytes = 0;
        int readError = 0;     // errno of a read that failed
        bool changed = false;  // the file was found cut under the mapping
    };

    virtual ~BlockSource() = default;
    virtual FileAccess access() const = 0;

    // The block text: the `pending` bytes carried from the pass before,
    // followed by what the latest deliver() brought.
    virtual const char* text() const = 0;
    // The file offset of text()[0], the block text being `length` bytes.
    virtual std::uint64_t textOffset(std::size_t length) const = 0;
    // Up to `request` bytes of the file behind the `pending` bytes of the
    // block text; none at the end of the file or the part.
    virtual Delivery deliver(std::size_t pending, std::size_t request) = 0;
    // The first `count` bytes of the block text are dropped (the tail of a
    // skipped line); `kept` bytes stay.
    virtual void dropFront(std::size_t count, std::size_t kept) = 0;
    // The first `used` bytes are done with; the `pending` bytes behind them
    // begin the next block.
    virtual void carry(std::size_t used, std::size_t pending) = 0;
    // The `length` bytes of block text are the final block: kept where they
    // can be checked after they were read.
    virtual void keepFinal(std::size_t length) = 0;
    // The block is empty from now on.
    virtual void clear() = 0;
    // The mapping the blocks are views of, none for a copying source: the
    // reader asks it whether mapped bytes were found gone, once per row of
    // a scan, without a virtual call.
    virtual const FileMapping* mapping() const { return nullptr; }
};

// The file open on `descriptor` is now shorter than `partEnd`, or its mapped
// bytes were found gone (`bytesLost`).
bool partShrank(int descriptor, std::uint64_t partEnd, bool bytesLost);

class ReadSource final : public BlockSource {
public:
    // The file from its current offset on. `readCall` is the reader's, which
    // may be replaced while the file is read.
    ReadSource(int descriptor, std::size_t windowSize, const FileReadCall& readCall);
    // The part [begin, end) of the file, with pread(): the descriptor's own
    // offset is neither used nor moved, so parts of one open file may be read
    // on several threads at once.
    ReadSource(int descriptor, std::size_t windowSize, std::uint64_t begin, std::uint64_t end);

    FileAccess access() const override { return FileAccess::read; }
    const char* text() const override { return window_.get() + start_; }
    std::uint64_t textOffset(std::size_t length) const override { return position_ - length; }
    Delivery deliver(std::size_t pending, std::size_t request) override;
    void dropFront(std::size_t count, std::size_t kept) override;
    void carry(std::size_t used, std::size_t pending) override;
    // The window holds it already, a NUL behind it.
    void keepFinal(std::size_t) override {}
    void clear() override { window_[start_] = '\0'; }

private:
    // The block text starts up to this many bytes into the window's memory.
    static constexpr std::size_t copyAlignment = 64;

    std::size_t alignedStart(std::size_t pendingLength) const;
    ssize_t readInto(void* target, std::size_t count) const;

    int descriptor_;
    const FileReadCall* readCall_ = nullptr;  // none for a part
    std::unique_ptr<char[]> window_;
    std::size_t start_ = 0;       // where the block text begins in window_
    std::uint64_t position_ = 0;  // the file offset of the next byte to read
    std::uint64_t partEnd_ = 0;   // where a part ends
    bool part_ = false;
};

class MappedSource final : public BlockSource {
public:
    // Maps [begin, end) of the file open on `descriptor`, sparse or not
    // (FileMapping::map); false when it cannot be mapped.
    bool map(int descriptor, std::uint64_t begin, std::uint64_t end, bool sparse = false);
    // FileMapping::mapsCheaply of the mapping.
    bool mapsCheaply(double pageCostLimit) { return mapping_.mapsCheaply(pageCostLimit); }

    FileAccess access() const override { return FileAccess::mapped; }
    const char* text() const override;
    std::uint64_t textOffset(std::size_t) const override { return blockStart_; }
    Delivery deliver(std::size_t pending, std::size_t request) override;
    void dropFront(std::size_t count, std::size_t) override { blockStart_ += count; }
    void carry(std::size_t used, std::size_t pending) override;
    // Copied, then checked: a page that went away meanwhile reads as NUL
    // bytes and has marked the mapping.
    void keepFinal(std::size_t length) override;
    void clear() override;
    const FileMapping* mapping() const override { return &mapping_; }

private:
    FileMapping mapping_;
    int descriptor_ = -1;
    std::uint64_t blockStart_ = 0;  // the file offset of the block text
    std::uint64_t position_ = 0;    // the file offset up to which bytes were delivered
    std::uint64_t end_ = 0;         // where the part ends
    std::string finalBlock_;
    bool finalBlockCopied_ = false;
};

}  // namespace quorvale
