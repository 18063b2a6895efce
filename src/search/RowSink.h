#pragma once
// The seam between the scan and what becomes of its rows: the scan pushes
// every matching row into a RowSink, which may be the result list, a format
// writing standard output, or a test. It sits beside ResultRow, below the
// scan that calls it and the exports and views that implement it.

#include "search/SubscriberRecord.h"

namespace quorvale {

// Where matching rows go: the result list, standard output, a test.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void appendRow(const ResultRow& row) = 0;
    // A sink that only counts matches answers false: no row is composed for it.
    virtual bool wantsRows() const { return true; }
};

}  // namespace quorvale
