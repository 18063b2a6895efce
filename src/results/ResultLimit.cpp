/*
 * Keeps a search from growing the result list without bound. LimitedRows sits between a search and
 * the list, asks the limit about the list before it passes on a row, and once the limit is reached
 * drops that row and those after it.
 */
#include "results/ResultLimit.h"

#include <utility>

#include <unistd.h>

#include "results/ResultList.h"

namespace quorvale {

bool ResultLimit::reachedBy(const ResultList& list) const {
    return list.storageBytes() >= storageBytes || list.storedRowCount() >= rows;
}

LimitedRows::LimitedRows(ResultList& list, const ResultLimit& limit, std::function<void()> reached)
    : list_(list), limit_(limit), reached_(std::move(reached)) {}

void LimitedRows::appendRow(const ResultRow& row) {
    if (limitReached_) {
        return;
    }
    // Tested before the append, so the row that finds the list full is not stored, and the bytes
    // pass the limit by less than one row.
    if (limit_.reachedBy(list_)) {
        limitReached_ = true;
        if (reached_) {
            reached_();
        }
        return;
    }
    list_.appendRow(row);
}

std::size_t physicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
}

ResultLimit defaultResultLimit() {
    const std::size_t memory = physicalMemoryBytes();
    ResultLimit limit;
    // 16 GiB of memory gives 4 GiB; the row limit keeps its default.
    limit.storageBytes = memory != 0 ? memory / 4 : std::size_t{1} << 30;
    return limit;
}

QString resultLimitMessage(int listedRows) {
    return QStringLiteral(
               "The search stopped at %1 rows: the list cannot hold more in this computer's memory. "
               "A narrower search shows the rest, and quorvale-find writes every match to a file.")
        .arg(listedRows);
}

}  // namespace quorvale
