#pragma once
// The searches as the range workers of runParallelScan, in one shape: each
// range has its own matcher, ResultRowBuilder and RangeRowSink; before each
// block the sink is pointed at the range's buffer, the matcher hands every
// match to the sink as a row, and the sink is told that the block is done;
// the range's counts are merged, in file order, once its output is written.
// The single search examines one set of criteria (BlockMatcher), the bulk
// search every set of an index (BulkMatcher), telling the sink the number of
// the set each row meets. What the rows look like is the sink's business.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "directory/TownTable.h"
#include "scan/ParallelScan.h"
#include "search/BlockMatcher.h"
#include "search/BulkMatcher.h"
#include "search/RowSink.h"
#include "search/SearchCriteria.h"

namespace quorvale {

// A row sink that appends to the buffer of the range being examined.
class RangeRowSink : public RowSink {
public:
    // Set by the worker before each block.
    void writeTo(std::string& out) { out_ = &out; }
    // The rows that follow meet the criteria set `setNumber` (the bulk search).
    virtual void setQuery(std::uint32_t setNumber) { static_cast<void>(setNumber); }
    // The block has been examined: rows kept back go to out() now.
    virtual void blockDone() {}

    // A sink that answers true is told, before each row, the file offset of
    // the record it comes from, and after each block the offset where its
    // complete records end: whoever reads its output can tell which of the
    // single pass's blocks each row belongs to. The single search only.
    virtual bool wantsPlaces() const { return false; }
    virtual void recordAt(std::uint64_t fileOffset) { static_cast<void>(fileOffset); }
    virtual void examinedTo(std::uint64_t fileOffset) { static_cast<void>(fileOffset); }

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

class QueryRangeWorkers : public RangeWorkerFactory {
public:
    // The index and the town table must outlive the run; `makeSink` is called
    // once per range. A sink that does not want rows only has them counted.
    QueryRangeWorkers(const CriteriaSetIndex& index, const TownTable& towns, RangeRowSinkMaker makeSink);
    std::unique_ptr<RangeWorker> makeWorker() override;
    // Per set, the matches of the ranges finished so far.
    const std::vector<std::uint64_t>& totals() const { return totals_; }

private:
    const CriteriaSetIndex& index_;
    const TownTable& towns_;
    RangeRowSinkMaker makeSink_;
    std::vector<std::uint64_t> totals_;
};

}  // namespace quorvale
