#include "search/NearSpelling.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/AsciiCase.h"

namespace quorvale {

namespace {

// Rows of the table fit on the stack for every name a person types; a longer
// one takes the heap.
constexpr std::size_t stackRow = 264;

int boundedDistance(std::string_view a, std::string_view b, int bound, int* before, int* previous, int* row) {
    const std::size_t columns = b.size() + 1;
    const int beyond = bound + 1;
    for (std::size_t j = 0; j < columns; ++j) {
        previous[j] = static_cast<int>(j);
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        const char ai = asciiLower(a[i - 1]);
        row[0] = static_cast<int>(i);
        int rowBest = row[0];
        for (std::size_t j = 1; j < columns; ++j) {
            const char bj = asciiLower(b[j - 1]);
            int best = std::min(previous[j] + 1, row[j - 1] + 1);
            best = std::min(best, previous[j - 1] + (ai == bj ? 0 : 1));
            if (i > 1 && j > 1 && ai == asciiLower(b[j - 2]) && asciiLower(a[i - 2]) == bj) {
                best = std::min(best, before[j - 2] + 1);
            }
            row[j] = best;
            rowBest = std::min(rowBest, best);
        }
        // Every later cell grows from this row: none can come back under the bound.
        if (rowBest > bound) {
            return beyond;
        }
        int* const oldest = before;
        before = previous;
        previous = row;
        row = oldest;
    }
    return std::min(previous[b.size()], beyond);
}

}  // namespace

int nearDistance(std::string_view a, std::string_view b, int bound) {
    const std::size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    if (gap > static_cast<std::size_t>(bound)) {
        return bound + 1;
    }
    if (b.size() < stackRow) {
        std::array<int, stackRow> before;  // written before read: no clearing per record
        std::array<int, stackRow> previous;
        std::array<int, stackRow> row;
        return boundedDistance(a, b, bound, before.data(), previous.data(), row.data());
    }
    std::vector<int> rows(3 * (b.size() + 1));
    return boundedDistance(a, b, bound, rows.data(), rows.data() + b.size() + 1, rows.data() + 2 * (b.size() + 1));
}

}  // namespace quorvale
