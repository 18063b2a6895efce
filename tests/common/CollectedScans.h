#pragma once
// The rows of a search collected whole, for the tests that compare them with
// a model: a single scan read with read(2), its count alone, and a range sink
// that hands its rows to a shared list when its range is done.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ReferenceBulk.h"
#include "common/ReferenceScan.h"
#include "common/ScanHelpers.h"
#include "scan/SearchRanges.h"
#include "scan/SubscriberScan.h"

namespace quorvale::testing {

// Scans the file at `path` in one pass into `sink`; the matches counted.
inline std::uint64_t scanInto(RowSink& sink, const std::string& path, const SearchCriteria& criteria,
                              std::size_t window, ScanMethod method) {
    GoOnHost host;
    SubscriberScan scan(criteria, testTowns(), sink, window, FileAccess::read);
    scan.setMethod(method);
    EXPECT_TRUE(scan.open(path));
    while (scan.runPass(host)) {
    }
    return scan.matchCount();
}

inline std::vector<Row> scanRows(const std::string& path, const SearchCriteria& criteria, std::size_t window,
                                 ScanMethod method) {
    CollectingSink sink;
    scanInto(sink, path, criteria, window, method);
    return sink.rows;
}

// Counts the matches without asking for rows, as --count does; a row handed
// over is a fault.
class CountingSink : public RowSink {
public:
    void appendRow(const ResultRow&) override { ADD_FAILURE() << "a row handed to a sink that wants none"; }
    bool wantsRows() const override { return false; }
};

inline std::uint64_t scanCount(const std::string& path, const SearchCriteria& criteria, std::size_t window,
                               ScanMethod method) {
    CountingSink sink;
    return scanInto(sink, path, criteria, window, method);
}

class CollectingRangeSink : public RangeRowSink {
public:
    explicit CollectingRangeSink(std::vector<Row>& rows) : rows_(rows) {}
    void appendRow(const ResultRow& row) override { kept_.push_back(copyRow(row)); }
    void blockDone() override {}
    ~CollectingRangeSink() override { rows_.insert(rows_.end(), kept_.begin(), kept_.end()); }

private:
    std::vector<Row>& rows_;
    std::vector<Row> kept_;
};

}  // namespace quorvale::testing
