#pragma once
// The scan of the subscriber file, one pass per call: read a block, let the
// host have its turn, then cut the block into records, test each and hand
// every matching row to the sink.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "directory/LineBlockReader.h"
#include "directory/TownTable.h"
#include "search/BlockMatcher.h"
#include "search/SearchCriteria.h"
#include "search/SubscriberRecord.h"

namespace quorvale {

enum class HostAnswer {
    goOn,            // examine this block and go on
    stopAfterBlock,  // examine this block, then end (Cancel, Exit)
    stopNow,         // end at once, this block unexamined (New search)
};

struct ScanProgress {
    std::size_t delivered = 0;          // bytes delivered by this pass's read
    std::uint64_t totalDelivered = 0;   // bytes delivered by every read so far
    std::int64_t fileSize = 0;
    int percent = 0;                    // totalDelivered / fileSize * 100, truncated
    bool atEnd = false;                 // this pass found the end of the file
};

class ScanHost {
public:
    virtual ~ScanHost() = default;
    // Called once per pass, after the read and before the block is examined.
    virtual HostAnswer betweenBlocks(const ScanProgress& progress) = 0;
};

// What a scan does with each block: examines its complete records, as
// BlockMatcher::examine does, and returns where the first incomplete record
// begins (`length` when there is none).
class RecordExaminer {
public:
    virtual ~RecordExaminer() = default;
    virtual std::size_t examine(const char* text, std::size_t start, std::size_t length, bool atEnd) = 0;
    // A new file begins.
    virtual void restart() {}
};

class SubscriberScan {
public:
    // The criteria are copied: the scan keeps what it was given whatever
    // happens to the caller's slots afterwards.
    SubscriberScan(const SearchCriteria& criteria, const TownTable& towns, RowSink& sink,
                   std::size_t windowSize = LineBlockReader::defaultWindowSize);
    // A scan that hands its blocks to `examiner` (for instance the bulk
    // matcher of many criteria sets), which outlives it. matchCount() is then
    // 0: the examiner keeps its own counts.
    explicit SubscriberScan(RecordExaminer& examiner, std::size_t windowSize = LineBlockReader::defaultWindowSize);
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

    std::uint64_t matchCount() const;
    const ScanProgress& progress() const { return progress_; }
    // errno of a read that failed during the scan, 0 otherwise.
    int readError() const;
    // Records longer than the window, skipped.
    std::uint64_t skippedRecords() const;

    // The call that reads from the file (LineBlockReader::setReadCall); tests
    // put a failing one here. Call it before open().
    void setReadCall(LineBlockReader::ReadCall call) { reader_.setReadCall(std::move(call)); }

    // How blocks are examined; the rows found are the same either way. For
    // tests and benchmarks; call it before the first pass. Only for a scan
    // of one set of criteria.
    void setMethod(ScanMethod method);
    // The method in use once the first block has been examined.
    ScanMethod method() const;

private:
    class CriteriaExaminer;

    void examineBlock();
    void end();

    LineBlockReader reader_;
    std::unique_ptr<CriteriaExaminer> criteriaExaminer_;  // for a scan of one set of criteria
    RecordExaminer& examiner_;
    ScanProgress progress_;
    std::uint64_t skippedRecords_ = 0;
    // The first line of a record was skipped as too long: a line that does not
    // begin with a digit behind it is that record's second line.
    bool skipSecondLine_ = false;
    bool ended_ = true;
};

// A whole scan: open, passes until the end, close. False when the file could
// not be opened.
bool runScan(const std::string& path, const SearchCriteria& criteria, const TownTable& towns, RowSink& sink,
             ScanHost& host, std::size_t windowSize = LineBlockReader::defaultWindowSize);

}  // namespace quorvale
