#pragma once
// How far apart two spellings of a name are: the optimal string alignment
// distance, counting the insertions, deletions and substitutions of one byte
// and the transpositions of two neighbouring bytes, each 1, no byte edited
// twice. Taken over the bytes with the letters A to Z as a to z, as the
// surname criterion compares them.

#include <cstddef>
#include <string_view>

namespace quorvale {

// The largest distance a search takes.
inline constexpr int highestNearDistance = 3;

// The distance of a and b when it is at most `bound` (0 to
// highestNearDistance); bound + 1 when it is larger. Only lengths within
// `bound` of each other are compared at all.
int nearDistance(std::string_view a, std::string_view b, int bound);

}  // namespace quorvale
