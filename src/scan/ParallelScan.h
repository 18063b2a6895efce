#pragma once
// The subscriber file examined on several threads at once, with output and
// counts exactly those of one pass from front to back.
//
// The file is split into byte ranges at split points (nextSplitPoint in
// RecordBoundary.h): behind an LF followed by a digit, where a record begins
// whatever came before. Each range is then read as a file of its own, through
// the same blocks and long-record rule as the single pass, and every record is
// cut, examined or skipped as the single pass would: a record's cut and
// whether it fits the window depend only on its own bytes and the byte behind
// it, and the last record of a range ends at the LF in front of the next
// range's digit, which the range's end ends just as that digit would.
//
// Contract:
// - factory.makeWorker() is called once per range, never on two threads at
//   once. A worker examines the blocks of its one range, on one thread, and
//   appends its output bytes to the buffer it is given; workers of different
//   ranges run at the same time and must share nothing they change.
// - The ranges' output is passed to `write` in file order on the calling
//   thread, in pieces that each end with a block; once a range's last piece
//   is written, that range's worker->finish() is called there, so that
//   counts are merged in file order without locks.
// - `write` returning false (the output failed) stops the run: no further
//   piece is written, and the result says so. The range whose piece was
//   refused stops examining and is still finished, as the single pass
//   counts what it examined. So does `options.stop` once another thread sets
//   it: each range stops behind the block in hand, and none begins.
// - The ranges' lengths: as `splitNear` or `rangeSize` ask, else chosen as
//   the threads come to them (scan/RangeSizes.h).
// - The run stops behind the first range, in file order, whose reading found
//   a read error or a changed file, as the single pass ends there.
// - On more than two threads the ranges are read with pread() into a window
//   each (FileAccess::read); on one or two a range is mapped where its pages
//   map cheaply, else read so (FileAccess::quicker). An empty file is one
//   range, read on the calling thread.
// Memory: the output that examined ranges hold while they wait for the writer
// is bounded in bytes (heldOutputLimit). A range's output goes on in pieces;
// a worker whose next piece would pass the bound waits, so that the scan runs
// at the writer's pace. The range the writer is at has its pieces written as
// they come and always goes on once its earlier pieces are written, so one
// range whose output alone passes the bound still streams through.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "directory/LineBlockReader.h"

namespace quorvale {

class RangeWorker {
public:
    virtual ~RangeWorker() = default;
    // The complete records of text[start, length), a record beginning at
    // `start`; text[0] is the file's byte at `textOffset`; `atEnd`: the end
    // of the text ends its last record (the range's last block). Appends
    // output to `out` and returns where the first incomplete record begins,
    // `length` when there is none.
    virtual std::size_t examine(const char* text, std::uint64_t textOffset, std::size_t start, std::size_t length,
                                bool atEnd, std::string& out) = 0;
    // The range's output has been written: merge its counts (file order).
    virtual void finish() = 0;
};

class RangeWorkerFactory {
public:
    virtual ~RangeWorkerFactory() = default;
    virtual std::unique_ptr<RangeWorker> makeWorker() = 0;
};

struct ParallelScanOptions {
    unsigned threads = 1;
    std::size_t windowSize = LineBlockReader::defaultWindowSize;
    // Where to split (tests; a scan that wants ranges of its own sizes):
    // each offset is moved to the split point at or behind it. Empty: ranges of about rangeSize bytes (0: chosen from
    // the file's size and the threads).
    std::vector<std::uint64_t> splitNear;
    std::uint64_t rangeSize = 0;
    // A test hook: `pause` is called once, when range `pauseBeforeRange`
    // (from 0) has been opened (its size taken) but not yet examined, every
    // range before it examined and none after it begun, so that a test can
    // change the file at that point.
    std::size_t pauseBeforeRange = 0;
    std::function<void()> pause;
    // The most output bytes the ranges hold waiting for the writer, passed
    // by at most one piece of the range being written.
    std::size_t heldOutputLimit = defaultHeldOutputLimit;
    // A range hands its output on once it holds about this many bytes.
    std::size_t outputPiece = defaultOutputPiece;
    // Set by another thread to stop the run (result.stopped), as a refused
    // write does; none: the run goes to the end.
    const std::atomic<bool>* stop = nullptr;
    // A test hook: called, on the worker's thread and without the runner's
    // lock, each time a worker begins waiting for the writer.
    std::function<void()> waitingForWriter;

    static constexpr std::size_t defaultHeldOutputLimit = std::size_t{16} << 20;
    static constexpr std::size_t defaultOutputPiece = 256 * 1024;
};

struct ParallelScanResult {
    bool opened = false;
    int openError = 0;
    int readError = 0;
    bool changed = false;              // the file changed during the run (LineBlockReader::changed)
    bool stopped = false;              // `write` refused a buffer, or `stop` was set
    std::uint64_t skippedRecords = 0;  // records longer than the window
    std::size_t ranges = 0;            // how many ranges the file was split into
    std::size_t mostHeld = 0;          // the most output bytes held waiting for the writer at once
};

using RangeOutput = std::function<bool(std::string_view bytes)>;

ParallelScanResult runParallelScan(const std::string& path, RangeWorkerFactory& factory, const RangeOutput& write,
                                   const ParallelScanOptions& options);

// The same for the first `size` bytes of a regular file that the caller holds
// open on `descriptor`: the ranges are read from it. Whether the file changed is the caller's
// reader's to tell once it closes; `changed` says only what the ranges saw.
ParallelScanResult runParallelScanOf(int descriptor, std::uint64_t size, RangeWorkerFactory& factory,
                                     const RangeOutput& write, const ParallelScanOptions& options);

// The threads a scan uses unless told otherwise: on a 15-core machine the
// searches stop getting faster at about 8, where one core's share of the
// memory bus is used up.
unsigned defaultScanThreads();

}  // namespace quorvale
