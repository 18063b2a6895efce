#pragma once
// How long the ranges of a parallel scan are, when the caller does not say
// where to split: each range's length is chosen as a thread comes to it.
//
// A search that writes little keeps ranges of a share of the file (a few
// tens of megabytes), so that each worker's set-up costs nothing next to its
// scan. A search that writes much gets ranges whose output fits the bound on
// the output held for the writer, a share of it for each thread: the ranges
// ahead of the writer then go on without waiting for it unless the writer
// is slower than they are. What a range writes is learned from the ranges
// examined before it; the first ones, before anything is known, are short.

#include <cstddef>
#include <cstdint>

namespace quorvale {

class RangeSizes {
public:
    RangeSizes(std::uint64_t fileSize, unsigned threads, std::size_t heldOutputLimit);

    // The bytes of the next range.
    std::uint64_t next() const;
    // A range of `input` bytes was examined and wrote `output` bytes.
    void examined(std::uint64_t input, std::uint64_t output);

    // The length of every range when nothing is known of the output.
    static std::uint64_t shareOfFile(std::uint64_t fileSize, unsigned threads);
    // The most ranges a file is made into.
    static std::uint64_t mostRanges(std::uint64_t fileSize);

private:
    std::uint64_t share_;
    std::uint64_t outputPerRange_;
    std::uint64_t examinedInput_ = 0;
    std::uint64_t examinedOutput_ = 0;
};

}  // namespace quorvale
