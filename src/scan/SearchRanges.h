#pragma once
// The single search as the range workers of runParallelScan: each range has
// its own BlockMatcher and ResultRowBuilder, and a RangeRowSink that writes
// each matching row into the range's buffer; the match counts are merged in
// file order. What the rows look like is the sink's business.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "directory/TownTable.h"
#include "scan/ParallelScan.h"
#include "search/BlockMatcher.h"
#include "search/RowSink.h"
#include "search/SearchCriteria.h"
#include "search/SubscriberRecord.h"

namespace quorvale {

// A row sink that appends to the buffer of the range being examined.
class RangeRowSink : public RowSink {
public:
    // Set by the worker before each block.
    void writeTo(std::string& out) { out_ = &out; }

protected:
    std::string& out() { return *out_; }

private:
    std::string* out_ = nullptr;
};

using RangeRowSinkMaker = std::function<std::unique_ptr<RangeRowSink>()>;

class SearchRangeWorkers : public RangeWorkerFactory {
public:
    // The criteria and the town table must outlive the run; `makeSink` is
    // called once per range.
    SearchRangeWorkers(const SearchCriteria& criteria, const TownTable& towns, RangeRowSinkMaker makeSink,
                       ScanMethod method = ScanMethod::automatic);
    std::unique_ptr<RangeWorker> makeWorker() override;
    // The matches of the ranges finished so far.
    std::uint64_t matchCount() const { return matchCount_; }

private:
    const SearchCriteria& criteria_;
    const TownTable& towns_;
    RangeRowSinkMaker makeSink_;
    ScanMethod method_;
    std::uint64_t matchCount_ = 0;
};

}  // namespace quorvale
