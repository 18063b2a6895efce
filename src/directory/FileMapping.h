#pragma once
// A part of an open file mapped read-only, for reading blocks without copying
// them: read-ahead as the reader moves on, the pages behind it given back so
// that memory stays bounded, and a guard against the file shrinking while it
// is mapped. Touching a mapped page that no longer has a file page behind it
// raises SIGBUS; a process-wide handler turns that fault into pages of NUL
// bytes for the rest of the mapping and marks it faulted, so the program goes
// on and the reader can tell that the file changed. A fault outside every
// mapping goes to the handler that was there before.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace quorvale {

class FileMapping {
public:
    FileMapping() = default;
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // Maps bytes [offset, offset + length) of `descriptor`; false (nothing
    // mapped) when length is 0 or the system refuses. `sparse`: the reader
    // looks at a few bytes here and there, so pages come in one by one as
    // they are touched, and nothing is read ahead.
    bool map(int descriptor, std::uint64_t offset, std::uint64_t length, bool sparse = false);
    void unmap();
    bool mapped() const { return base_ != nullptr; }

    // The byte at `offset` of the file (an offset inside the mapped part).
    const char* at(std::uint64_t offset) const { return bytes_ + (offset - offset_); }

    // The reader will soon look at the file's bytes up to `offset`: they are
    // asked for ahead, a step at a time. False when the system found pages
    // without file behind them (the file shrank).
    bool readAhead(std::uint64_t offset);
    // Whether the mapped pages come in cheaply: three steps of pages spread
    // over the mapping are mapped in, and the median time a page took is
    // held to `pageCostLimit` nanoseconds. The page cache may
    // hold a file in large folios, whose pages map in one go (measured here:
    // 2 MiB in 3 to 10 us), or in single pages (160 to 270 us), which read()
    // copies sooner than the mapping maps them. True where it cannot be
    // measured, and for a mapping too short to sample.
    bool mapsCheaply(double pageCostLimit);
    // The reader is done with the file's bytes before `offset`: the whole
    // pages there are given back (their contents stay in the page cache).
    void releaseBefore(std::uint64_t offset);

    // True once a page fault found no file page: the file shrank, and the
    // mapping reads NUL bytes from that page on. Kept after unmap().
    bool faulted() const;

private:
    char* base_ = nullptr;          // the mapping, page-aligned
    std::size_t mappedLength_ = 0;  // whole pages
    const char* bytes_ = nullptr;   // the byte at offset_
    std::uint64_t offset_ = 0;
    std::uint64_t end_ = 0;         // offset_ + length
    std::uint64_t aheadTo_ = 0;     // read-ahead asked for up to here
    std::uint64_t releasedTo_ = 0;  // pages before here given back
    int slot_ = -1;                 // in the handler's table
    bool populate_ = true;          // MADV_POPULATE_READ works here
    bool sparse_ = false;
    bool faulted_ = false;  // as faulted() was at unmap()
};

}  // namespace quorvale
