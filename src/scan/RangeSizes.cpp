#include "scan/RangeSizes.h"

#include <algorithm>

namespace quorvale {

namespace {

// Ranges of a few tens of megabytes: enough of them to keep every thread busy
// to the end, few enough that each worker's set-up (its matcher plans on its
// first block) costs nothing next to its scan.
constexpr std::uint64_t smallestShare = std::uint64_t{4} << 20;
constexpr std::uint64_t largestShare = std::uint64_t{64} << 20;
constexpr std::uint64_t rangesPerThread = 4;
// The first ranges, examined before any output is known.
constexpr std::uint64_t firstRange = std::uint64_t{1} << 20;
// The shortest range a search that writes much is given: its set-up is
// still small next to its scan.
constexpr std::uint64_t shortestRange = 256 * 1024;
// The output a range may write is the bound shared among twice the
// threads: the ranges ahead of the writer are in part examined.
constexpr std::uint64_t rangeSharesPerThread = 2;

}  // namespace

RangeSizes::RangeSizes(std::uint64_t fileSize, unsigned threads, std::size_t heldOutputLimit)
    : share_(shareOfFile(fileSize, threads)),
      outputPerRange_(heldOutputLimit / (std::max(threads, 1u) * rangeSharesPerThread)) {}

std::uint64_t RangeSizes::shareOfFile(std::uint64_t fileSize, unsigned threads) {
    return std::clamp<std::uint64_t>(fileSize / (std::max(threads, 1u) * rangesPerThread), smallestShare,
                                     largestShare);
}

std::uint64_t RangeSizes::mostRanges(std::uint64_t fileSize) { return fileSize / shortestRange + 1; }

std::uint64_t RangeSizes::next() const {
    if (examinedInput_ == 0) {
        return std::min(firstRange, share_);
    }
    if (examinedOutput_ == 0) {
        return share_;
    }
    const double outputPerByte = static_cast<double>(examinedOutput_) / static_cast<double>(examinedInput_);
    const double fitting = static_cast<double>(outputPerRange_) / outputPerByte;
    if (fitting >= static_cast<double>(share_)) {
        return share_;
    }
    return std::max(shortestRange, static_cast<std::uint64_t>(fitting));
}

void RangeSizes::examined(std::uint64_t input, std::uint64_t output) {
    examinedInput_ += input;
    examinedOutput_ += output;
}

}  // namespace quorvale
