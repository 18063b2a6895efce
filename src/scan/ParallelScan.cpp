#include "scan/ParallelScan.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "scan/RecordBlocks.h"
#include "search/RecordBoundary.h"

namespace quorvale {

namespace {

// Ranges of a few tens of megabytes: enough of them to keep every thread busy
// to the end, few enough that each worker's set-up (its matcher plans on its
// first block) costs nothing next to its scan.
constexpr std::uint64_t smallestRange = std::uint64_t{4} << 20;
constexpr std::uint64_t largestRange = std::uint64_t{64} << 20;
constexpr std::uint64_t rangesPerThread = 4;
// Ranges examined or waiting to be written, per thread: bounds the memory of
// the buffers while one slow range holds up the writing.
constexpr std::size_t rangesInFlightPerThread = 3;
// The single range of a file that is not mapped is written as it goes, in
// pieces of about this size.
constexpr std::size_t outputPiece = 256 * 1024;
// A split point is looked for in reads of this size, doubled up to 64 KiB.
constexpr std::size_t firstProbeSize = 4096;
constexpr std::size_t largestProbeSize = 64 * 1024;

struct RangeState {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::unique_ptr<RangeWorker> worker;
    std::string out;
    std::uint64_t skipped = 0;
    int readError = 0;
    bool changed = false;
    bool done = false;
};

// The passes of the single scan without a host: next block, examine, consume.
// With `flush`, output is handed on as it grows.
// A block during which mapped bytes were found gone (the file was cut under
// it) may have given rows of NUL bytes: its output is taken back, and the
// range ends there (the reader then says that the file changed).
bool scanBlocks(RecordBlocks& blocks, RangeWorker& worker, std::string& out, const std::atomic<bool>& stop,
                const RangeOutput* flush) {
    while (blocks.hasMore() && !stop.load(std::memory_order_relaxed)) {
        blocks.next();
        std::size_t complete = blocks.start();
        if (complete < blocks.length()) {
            const std::size_t before = out.size();
            complete =
                worker.examine(blocks.text(), blocks.textOffset(), complete, blocks.length(), blocks.atEnd(), out);
            if (blocks.bytesLost()) {
                out.resize(before);
                break;
            }
        }
        blocks.consume(complete);
        if (flush != nullptr && out.size() >= outputPiece) {
            if (!(*flush)(out)) {
                return false;
            }
            out.clear();
        }
    }
    return true;
}

// The split point at or behind `offset`: behind an LF at offset - 1 or later
// that is followed by a digit. `length` when there is none.
std::uint64_t splitPointFrom(int descriptor, std::uint64_t offset, std::uint64_t length) {
    std::string buffer(largestProbeSize, '\0');
    std::size_t probeSize = firstProbeSize;
    std::uint64_t from = offset == 0 ? 0 : offset - 1;  // where the LF may stand
    while (from + 1 < length) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(probeSize, length - from));
        probeSize = std::min(largestProbeSize, probeSize * 2);
        const ssize_t got = ::pread(descriptor, buffer.data(), wanted, static_cast<off_t>(from));
        if (got <= 1) {
            return length;
        }
        const std::size_t found = nextSplitPoint(buffer.data(), 0, static_cast<std::size_t>(got));
        if (found < static_cast<std::size_t>(got)) {
            return from + found;
        }
        from += static_cast<std::uint64_t>(got) - 1;  // an LF in the last byte is looked at again
    }
    return length;
}

std::uint64_t chosenRangeSize(std::uint64_t size, unsigned threads) {
    return std::clamp<std::uint64_t>(size / (std::max(threads, 1u) * rangesPerThread), smallestRange, largestRange);
}

ParallelScanResult scanOneRange(RecordBlocks& whole, RangeWorkerFactory& factory, const RangeOutput& write) {
    ParallelScanResult result;
    result.opened = true;
    result.ranges = whole.fileSize() > 0 ? 1 : 0;
    const std::unique_ptr<RangeWorker> worker = factory.makeWorker();
    std::string out;
    const std::atomic<bool> never{false};
    result.stopped = !scanBlocks(whole, *worker, out, never, &write) || (!out.empty() && !write(out));
    result.skippedRecords = whole.skippedRecords();
    result.readError = whole.readError();
    whole.close();
    result.changed = whole.changed();
    worker->finish();
    return result;
}

}  // namespace

std::vector<std::uint64_t> splitPointsNear(int descriptor, std::uint64_t length,
                                           const std::vector<std::uint64_t>& offsets) {
    std::vector<std::uint64_t> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::uint64_t> points;
    std::uint64_t found = 0;  // the split point of the offsets up to here
    for (const std::uint64_t offset : sorted) {
        if (offset <= found || offset >= length) {
            continue;  // the same point as the offset before
        }
        found = splitPointFrom(descriptor, offset, length);
        if (found >= length) {
            break;
        }
        points.push_back(found);
    }
    return points;
}

ParallelScanResult runParallelScan(const std::string& path, RangeWorkerFactory& factory, const RangeOutput& write,
                                   const ParallelScanOptions& options) {
    RecordBlocks whole(options.windowSize, FileAccess::mapped);
    if (!whole.open(path)) {
        ParallelScanResult result;
        result.openError = whole.openError();
        return result;
    }
    if (whole.access() != FileAccess::mapped) {
        return scanOneRange(whole, factory, write);
    }
    ParallelScanResult result =
        runParallelScanOf(whole.descriptor(), static_cast<std::uint64_t>(whole.fileSize()), factory, write, options);
    whole.close();
    result.changed = result.changed || whole.changed();
    return result;
}

unsigned defaultScanThreads() {
    constexpr unsigned mostUsefulThreads = 8;
    return std::clamp(std::thread::hardware_concurrency(), 1u, mostUsefulThreads);
}

ParallelScanResult runParallelScanOf(int descriptor, std::uint64_t size, RangeWorkerFactory& factory,
                                     const RangeOutput& write, const ParallelScanOptions& options) {
    ParallelScanResult result;
    result.opened = true;

    std::vector<std::uint64_t> near = options.splitNear;
    if (near.empty()) {
        const std::uint64_t step =
            options.rangeSize != 0 ? options.rangeSize : chosenRangeSize(size, options.threads);
        for (std::uint64_t offset = step; offset < size; offset += step) {
            near.push_back(offset);
        }
    }
    std::vector<RangeState> ranges;
    std::uint64_t begin = 0;
    auto addRange = [&](std::uint64_t end) {
        ranges.emplace_back();
        ranges.back().begin = begin;
        ranges.back().end = end;
        begin = end;
    };
    for (const std::uint64_t point : splitPointsNear(descriptor, size, near)) {
        addRange(point);
    }
    addRange(size);
    result.ranges = ranges.size();

    const std::size_t threadCount = std::clamp<std::size_t>(options.threads, 1, ranges.size());
    const std::size_t inFlight = threadCount * rangesInFlightPerThread;
    std::mutex mutex;
    std::condition_variable changedState;
    std::size_t nextRange = 0;
    std::size_t written = 0;
    std::atomic<bool> stop{false};
    // Set while the test hook waits for the ranges before its own: no range
    // after it begins meanwhile.
    bool pausing = false;

    auto examineRanges = [&] {
        for (;;) {
            std::size_t index = 0;
            bool pauseHere = false;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changedState.wait(lock, [&] {
                    return stop.load() || nextRange >= ranges.size() || (!pausing && nextRange < written + inFlight);
                });
                if (stop.load() || nextRange >= ranges.size()) {
                    return;
                }
                index = nextRange++;
                ranges[index].worker = factory.makeWorker();
                pauseHere = options.pause && index == options.pauseBeforeRange;
                if (pauseHere) {
                    pausing = true;
                    changedState.wait(lock, [&] {
                        return std::all_of(ranges.begin(), ranges.begin() + static_cast<std::ptrdiff_t>(index),
                                           [](const RangeState& before) { return before.done; });
                    });
                }
            }
            RangeState& range = ranges[index];
            RecordBlocks blocks(options.windowSize, FileAccess::mapped);
            const bool opened = blocks.openPart(descriptor, range.begin, range.end);
            if (pauseHere) {
                options.pause();
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    pausing = false;
                }
                changedState.notify_all();
            }
            if (opened) {
                scanBlocks(blocks, *range.worker, range.out, stop, nullptr);
                range.skipped = blocks.skippedRecords();
                range.readError = blocks.readError();
                blocks.close();
                range.changed = blocks.changed() || blocks.bytesLost();
            } else {
                // The part could not be mapped: cut off by a file that
                // shrank, or the system refused.
                struct stat status {};
                range.changed =
                    ::fstat(descriptor, &status) != 0 || static_cast<std::uint64_t>(status.st_size) < range.end;
                range.readError = range.changed ? 0 : ENOMEM;
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                range.done = true;
            }
            changedState.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < threadCount; ++i) {
        threads.emplace_back(examineRanges);
    }

    for (RangeState& range : ranges) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            changedState.wait(lock, [&] { return range.done; });
        }
        // The range's records were examined whether or not its output
        // arrives, as in the single pass, which counts them as it goes.
        result.stopped = !range.out.empty() && !write(range.out);
        range.worker->finish();
        result.skippedRecords += range.skipped;
        result.readError = range.readError;
        result.changed = range.changed;
        range.worker.reset();
        std::string().swap(range.out);
        const bool ended = result.stopped || result.readError != 0 || result.changed;
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++written;
            if (ended) {
                stop.store(true);
            }
        }
        changedState.notify_all();
        if (ended) {
            break;
        }
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return result;
}

}  // namespace quorvale
