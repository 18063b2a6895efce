#pragma once
// How many rows a search may add to the result list before it stops, so that
// a search matching most of a file far bigger than memory ends with a message
// instead of growing the list until the system ends the program.

#include <cstddef>
#include <functional>
#include <limits>

#include <QString>

#include "search/RowSink.h"

namespace quorvale {

class ResultList;

struct ResultLimit {
    // Bytes of the list's arena and index (ResultList::storageBytes).
    std::size_t storageBytes = 0;
    // The rows are counted in an int.
    int rows = std::numeric_limits<int>::max();

    // True once the list holds as much as it may: no further row is added.
    bool reachedBy(const ResultList& list) const;
};

// Hands each row on to the list until the list reaches the limit; then calls
// `reached` once and drops every further row.
class LimitedRows : public RowSink {
public:
    LimitedRows(ResultList& list, const ResultLimit& limit, std::function<void()> reached);
    void appendRow(const ResultRow& row) override;
    bool limitReached() const { return limitReached_; }

private:
    ResultList& list_;
    const ResultLimit& limit_;
    std::function<void()> reached_;
    bool limitReached_ = false;
};

// The machine's physical memory in bytes, 0 when it cannot be told.
std::size_t physicalMemoryBytes();

// A quarter of the physical memory: the list's arrays grow by half their size
// at a time, so their peak stays under 40 % of it, leaving the rest to the
// page cache of the file being read and to other programs. 1 GiB when the
// memory cannot be told.
ResultLimit defaultResultLimit();

// What the user is told once a search has stopped at the limit.
QString resultLimitMessage(int listedRows);

}  // namespace quorvale
