#include "scan/SplitPoints.h"

#include <algorithm>
#include <string>
#include <unistd.h>

#include "search/RecordBoundary.h"

namespace quorvale {

namespace {

// A split point is looked for in reads of this size, doubled up to 64 KiB.
constexpr std::size_t firstProbeSize = 4096;
constexpr std::size_t largestProbeSize = 64 * 1024;

}  // namespace

std::uint64_t splitPointFrom(int descriptor, std::uint64_t offset, std::uint64_t length) {
    std::string buffer(largestProbeSize, '\0');
    std::size_t probeSize = firstProbeSize;
    std::uint64_t from = offset == 0 ? 0 : offset - 1;  // where the LF may stand
    while (from + 1 < length) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(probeSize, length - from));
        probeSize = std::min(largestProbeSize, probeSize * 2);
        const ssize_t got = ::pread(descriptor, buffer.data(), wanted, static_cast<off_t>(from));
        if (got <= 1) {
            return length;
        }
        const std::size_t found = nextSplitPoint(buffer.data(), 0, static_cast<std::size_t>(got));
        if (found < static_cast<std::size_t>(got)) {
            return from + found;
        }
        from += static_cast<std::uint64_t>(got) - 1;  // an LF in the last byte is looked at again
    }
    return length;
}

std::vector<std::uint64_t> splitPointsNear(int descriptor, std::uint64_t length,
                                           const std::vector<std::uint64_t>& offsets) {
    std::vector<std::uint64_t> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::uint64_t> points;
    std::uint64_t found = 0;  // the split point of the offsets up to here
    for (const std::uint64_t offset : sorted) {
        if (offset <= found || offset >= length) {
            continue;  // the same point as the offset before
        }
        found = splitPointFrom(descriptor, offset, length);
        if (found >= length) {
            break;
        }
        points.push_back(found);
    }
    return points;
}

}  // namespace quorvale
