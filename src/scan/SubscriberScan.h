#pragma once
// The scan of the subscriber file, one pass per call: the next block, the
// host's turn, the block's records examined (each matching row handed to the
// sink), the block consumed. The blocks come from RecordBlocks, mapped where
// the file can be mapped.
//
// With ranges (ScanRanges), a mapped file is examined by the parallel ranges
// on worker threads while the passes read the same blocks as ever: a pass
// then takes the rows of its block's complete records from the ranges
// (RangeRows) instead of examining them itself, so the passes, their order
// and the rows of each are those of the single pass. A file that is not
// mapped is examined by the passes themselves.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "directory/LineBlockReader.h"
#include "directory/TownTable.h"
#include "scan/RangeRows.h"
#include "scan/RecordBlocks.h"
#include "search/BlockMatcher.h"
#include "search/RowSink.h"
#include "search/SearchCriteria.h"
#include "search/SubscriberRecord.h"

namespace quorvale {

class SearchNames;

enum class HostAnswer {
    goOn,            // examine this block and go on
    stopAfterBlock,  // examine this block, then end (Cancel, Exit)
    stopNow,         // end at once, this block unexamined (New search)
};

struct ScanProgress {
    std::size_t delivered = 0;         // bytes delivered by this pass's read
    std::uint64_t totalDelivered = 0;  // bytes delivered by every read so far
    std::int64_t fileSize = 0;
    int percent = 0;     // totalDelivered / fileSize * 100, truncated
    bool atEnd = false;  // this pass found the end of the file
};

class ScanHost {
public:
    virtual ~ScanHost() = default;
    // Called once per pass, after the read and before the block is examined.
    virtual HostAnswer betweenBlocks(const ScanProgress& progress) = 0;
};

class SubscriberScan {
public:
    // The criteria are copied: the scan keeps what it was given whatever
    // happens to the caller's slots afterwards.
    SubscriberScan(const SearchCriteria& criteria, const TownTable& towns, RowSink& sink,
                   std::size_t windowSize = LineBlockReader::defaultWindowSize,
                   FileAccess access = FileAccess::mapped, ScanRanges ranges = {});
    ~SubscriberScan();
    SubscriberScan(const SubscriberScan&) = delete;
    SubscriberScan& operator=(const SubscriberScan&) = delete;

    // False when the file cannot be opened (openError() says why); the scan
    // then has nothing to do and runPass() returns false at once.
    bool open(const std::string& path);
    int openError() const;

    // One pass. False once the scan has ended: the file is exhausted, the
    // host stopped it, or it was never opened. The reader is closed then.
    bool runPass(ScanHost& host);

    std::uint64_t matchCount() const { return matchCount_; }
    const ScanProgress& progress() const { return progress_; }
    // errno of a read that failed during the scan, 0 otherwise.
    int readError() const;
    // Records longer than the window, skipped.
    std::uint64_t skippedRecords() const;
    // The file changed while it was scanned (LineBlockReader::changed): the
    // scan ended early; the rows handed over are whole records of the file.
    bool fileChanged() const { return blocks_.changed() || rangesChanged_; }
    // Whether the open file is examined by parallel ranges.
    bool ranged() const { return ranges_ != nullptr; }
    // How the file is read, once open.
    FileAccess access() const { return blocks_.access(); }

    // The call that reads from the file (LineBlockReader::setReadCall); tests
    // put a failing one here. Call it before open().
    void setReadCall(LineBlockReader::ReadCall call) { blocks_.setReadCall(std::move(call)); }

    // How blocks are examined; the rows found are the same either way. For
    // tests and benchmarks; call it before open() when the scan has ranges,
    // before the first pass otherwise.
    void setMethod(ScanMethod method);
    // The method in use once the first block has been examined.
    ScanMethod method() const;

    // The looser criteria take their names from `names` (SearchNames::prepare):
    // with ranges, on the ranges' thread, which without a list counts the
    // names first while the passes give the host its turns, a stop ending
    // the count; without ranges, in open() on the caller's thread, from a
    // list alone. `names` must outlive the scan; call it before open().
    void useNames(SearchNames* names) { searchNames_ = names; }

private:
    void end();
    // Hands the rows of the block's complete records from text()[start] on;
    // returns where the first incomplete one begins.
    std::size_t takeFromRanges(std::size_t start);
    std::size_t completeOfBlock(std::size_t start);

    RecordBlocks blocks_;
    ScanRanges rangeOptions_;
    SearchCriteria criteria_;
    const TownTable& towns_;
    std::unique_ptr<RangeRows> ranges_;
    bool rangesSearching_ = false;  // the ranges' names are prepared: they search
    bool rangesEnded_ = false;      // the ranges ended before this pass's block
    bool rangesChanged_ = false;
    int rangesReadError_ = 0;
    ScanMethod method_ = ScanMethod::automatic;
    SearchNames* searchNames_ = nullptr;
    bool stoppedEarly_ = false;  // at once by the host, its last block maybe unexamined
    std::string tail_;
    BlockMatcher matcher_;
    ResultRowBuilder rowBuilder_;
    RowSink& sink_;
    ScanProgress progress_;
    std::uint64_t matchCount_ = 0;
    bool ended_ = true;
};

// Hands every matching record to the sink as a row and counts it. With
// `guard` (blocks that are mapped), each row is copied and handed over only
// while no mapped byte was found gone: a row read from a file cut meanwhile
// may hold NUL bytes in place of its text, and is left out.
class RowCollector : public RecordHandler {
public:
    RowCollector(ResultRowBuilder& builder, RowSink& sink, std::uint64_t& count, const RecordBlocks* guard = nullptr)
        : builder_(builder), sink_(sink), count_(count), wantsRows_(sink.wantsRows()), guard_(guard) {}
    bool wantsFields() const override { return wantsRows_; }
    void matched(const SubscriberRecord& fields) override {
        if (!wantsRows_) {
            ++count_;
            return;
        }
        const ResultRow& row = builder_.compose(fields);
        if (guard_ == nullptr) {
            sink_.appendRow(row);
            ++count_;
            return;
        }
        for (std::size_t cell = 0; cell < row.cells.size(); ++cell) {
            stableCells_[cell].assign(row.cells[cell]);
            stableRow_.cells[cell] = stableCells_[cell];
        }
        stableRow_.hasStreet = row.hasStreet;
        if (guard_->bytesLost()) {
            return;
        }
        sink_.appendRow(stableRow_);
        ++count_;
    }

private:
    ResultRowBuilder& builder_;
    RowSink& sink_;
    std::uint64_t& count_;
    bool wantsRows_;
    const RecordBlocks* guard_;
    std::array<std::string, resultCellCount> stableCells_;
    ResultRow stableRow_;
};

// A whole scan: open, passes until the end, close. False when the file could
// not be opened.
bool runScan(const std::string& path, const SearchCriteria& criteria, const TownTable& towns, RowSink& sink,
             ScanHost& host, std::size_t windowSize = LineBlockReader::defaultWindowSize, ScanRanges ranges = {});

}  // namespace quorvale
