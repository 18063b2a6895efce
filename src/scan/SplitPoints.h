#pragma once
// Where a subscriber file may be split into ranges that the record boundary
// rule cuts the same way whatever came before: behind an LF followed by a
// digit, looked for near the offsets the parallel scan chooses.

#include <cstdint>
#include <vector>

namespace quorvale {

// The split point at or behind `offset`: behind an LF at offset - 1 or later
// that is followed by a digit. `length` when there is none.
std::uint64_t splitPointFrom(int descriptor, std::uint64_t offset, std::uint64_t length);

// The split points of text[0, length) near the given offsets, in increasing
// order without repeats, 0 and `length` left out: what runParallelScan uses.
std::vector<std::uint64_t> splitPointsNear(int descriptor, std::uint64_t length,
                                           const std::vector<std::uint64_t>& offsets);

}  // namespace quorvale
