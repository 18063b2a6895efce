#pragma once
// The rows of the parallel ranges, for a scan that keeps the single pass's
// blocks: while the scan reads its blocks, the ranges of the same open file
// are examined on worker threads (runParallelScan, run on a thread of its
// own), and each range's output reaches the scan in file order. Every row
// carries the file offset of its record, and each block of a range tells
// where its complete records end; so the scan can take, pass by pass, exactly
// the rows of the records its own block holds, in the order and number that
// examining the block itself would give.
//
// The output of one range is read where the ranges left it: the thread that
// wrote it waits until it has been taken. Memory: that of runParallelScan's
// ranges in flight.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "directory/TownTable.h"
#include "scan/ParallelScan.h"
#include "scan/SearchRanges.h"
#include "search/RowSink.h"
#include "search/SearchCriteria.h"

namespace quorvale {

// How a scan may split its file: threads 0 examines every block on the
// scan's own thread.
struct ScanRanges {
    unsigned threads = 0;
    // About this many bytes a range, the first ones smaller; 0: as the
    // runner chooses from the file's size.
    std::uint64_t rangeSize = 0;
};

class SearchNames;

class RangeRows {
public:
    // The criteria are copied; the town table must outlive the object.
    RangeRows(const SearchCriteria& criteria, const TownTable& towns, ScanMethod method = ScanMethod::automatic);
    ~RangeRows();
    RangeRows(const RangeRows&) = delete;
    RangeRows& operator=(const RangeRows&) = delete;

    // Starts examining the first `size` bytes of the file open on
    // `descriptor`, which must stay open until stop(). With `names`, the
    // runner's thread first gives the criteria their names
    // (SearchNames::prepare: from the list, or counted in a pass of their
    // own, which endReading(false) and stop() end); `names` must outlive
    // the ranges.
    void start(int descriptor, std::uint64_t size, std::size_t windowSize, const ScanRanges& ranges,
               SearchNames* names = nullptr);
    // Waits at most `most` for the names to be prepared; true once they are
    // and the ranges search (at once without `names`).
    bool awaitSearch(std::chrono::milliseconds most);

    // Hands `sink` every row of a record that begins before `offset` and has
    // not been handed yet, in file order, adding one to `count` per row (a
    // sink that wants no rows only has them counted).
    // Waits for the ranges as needed. False when they ended before they
    // reached `offset` (a read error or a changed file): the rows handed are
    // then all that they found.
    bool handRowsBefore(std::uint64_t offset, RowSink& sink, std::uint64_t& count);

    // Waits until the ranges no longer read the file: for a scan that took
    // the rows of its file's every record (`whole`), until they have ended by
    // themselves, whole rather than stopped; else stopped, a count of the
    // names too.
    void endReading(bool whole);
    // Ends the ranges, examined or not, and waits for their threads.
    void stop();

    // What the ranges saw, once stopped.
    bool changed() const { return result_.changed; }
    int readError() const { return result_.readError; }

private:
    bool write(std::string_view bytes);
    void stopRunner();
    bool nextOutput();
    void handRow(RowSink& sink, std::uint64_t& count);

    SearchCriteria criteria_;
    SearchRangeWorkers workers_;
    std::thread runner_;
    std::mutex mutex_;
    std::condition_variable changedState_;
    // Shared with the runner, under the mutex.
    std::string_view offered_;
    bool offering_ = false;
    bool preparing_ = false;  // the names are being prepared
    bool stopping_ = false;
    bool finished_ = false;
    ParallelScanResult result_;
    SearchNames* names_ = nullptr;
    // The scan's side.
    std::string_view output_;
    std::size_t read_ = 0;
    std::uint64_t examinedTo_ = 0;
    bool holding_ = false;  // output_ is the offered output
    bool ended_ = false;
    ResultRow row_;
};

}  // namespace quorvale
