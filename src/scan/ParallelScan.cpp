#include "scan/ParallelScan.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <numeric>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "scan/RangeSizes.h"
#include "scan/RecordBlocks.h"
#include "scan/SplitPoints.h"

namespace quorvale {

namespace {

// Ranges examined or waiting to be written, per thread: few enough that a
// range's worker never waits long for the writer to come to it.
constexpr std::size_t rangesInFlightPerThread = 3;

struct RangeState {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::uint64_t output = 0;  // the bytes of every piece handed on
    std::unique_ptr<RangeWorker> worker;
    std::deque<std::string> pieces;  // handed on, not yet written: the front one is being written
    std::uint64_t skipped = 0;
    int readError = 0;
    bool changed = false;
    bool done = false;
};

// Takes a piece of a range's output; false stops the range.
using PieceTaker = std::function<bool(std::string& piece)>;

// The passes of the single scan without a host: next block, examine, consume.
// Output is handed on in pieces of about `pieceSize` bytes as it grows; what
// is left at the end stays in `out`.
// A block during which mapped bytes were found gone (the file was cut under
// it) may have given rows of NUL bytes: its output is taken back, and the
// range ends there (the reader then says that the file changed).
// `stop`: the run's own flag; `asked`: the caller's (ParallelScanOptions::stop), if any.
bool scanBlocks(RecordBlocks& blocks, RangeWorker& worker, std::string& out, const std::atomic<bool>& stop,
                const std::atomic<bool>* asked, std::size_t pieceSize, const PieceTaker& handOn) {
    while (blocks.hasMore() && !stop.load(std::memory_order_relaxed) &&
           (asked == nullptr || !asked->load(std::memory_order_relaxed))) {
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
        if (out.size() >= pieceSize) {
            if (!handOn(out)) {
                return false;
            }
            out.clear();
        }
    }
    return true;
}

ParallelScanResult scanOneRange(RecordBlocks& whole, RangeWorkerFactory& factory, const RangeOutput& write) {
    ParallelScanResult result;
    result.opened = true;
    result.ranges = whole.fileSize() > 0 ? 1 : 0;
    const std::unique_ptr<RangeWorker> worker = factory.makeWorker();
    std::string out;
    const std::atomic<bool> never{false};
    const PieceTaker writePiece = [&write](std::string& piece) { return write(piece); };
    result.stopped =
        !scanBlocks(whole, *worker, out, never, nullptr, ParallelScanOptions::defaultOutputPiece, writePiece) ||
        (!out.empty() && !write(out));
    result.skippedRecords = whole.skippedRecords();
    result.readError = whole.readError();
    whole.close();
    result.changed = whole.changed();
    worker->finish();
    return result;
}

}  // namespace

ParallelScanResult runParallelScan(const std::string& path, RangeWorkerFactory& factory, const RangeOutput& write,
                                   const ParallelScanOptions& options) {
    RecordBlocks whole(options.windowSize, FileAccess::read);
    if (!whole.open(path)) {
        ParallelScanResult result;
        result.openError = whole.openError();
        return result;
    }
    if (whole.fileSize() == 0) {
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

    // The ranges end at fixed points where the caller says where to split,
    // else each is made as long as RangeSizes says when a thread comes to it.
    const bool fixed = !options.splitNear.empty() || options.rangeSize != 0;
    std::vector<std::uint64_t> fixedEnds;
    if (fixed) {
        std::vector<std::uint64_t> near = options.splitNear;
        for (std::uint64_t offset = options.rangeSize; options.splitNear.empty() && offset < size;
             offset += options.rangeSize) {
            near.push_back(offset);
        }
        fixedEnds = splitPointsNear(descriptor, size, near);
        fixedEnds.push_back(size);
    }
    RangeSizes sizes(size, options.threads, options.heldOutputLimit);
    std::deque<RangeState> ranges;  // stay where they are as ranges join
    bool allMade = false;
    // Under the lock: the range behind the last one made.
    auto makeRange = [&] {
        const std::uint64_t begin = ranges.empty() ? 0 : ranges.back().end;
        std::uint64_t end = size;
        if (fixed) {
            end = fixedEnds[ranges.size()];
        } else if (const std::uint64_t length = sizes.next(); length < size - begin) {
            end = splitPointFrom(descriptor, begin + length, size);
        }
        ranges.emplace_back();
        ranges.back().begin = begin;
        ranges.back().end = end;
        allMade = end >= size;
    };

    const std::size_t threadCount =
        std::clamp<std::size_t>(options.threads, 1, fixed ? fixedEnds.size() : RangeSizes::mostRanges(size));
    const std::size_t inFlight = threadCount * rangesInFlightPerThread;
    std::mutex mutex;
    std::condition_variable changedState;
    std::size_t nextRange = 0;
    std::size_t written = 0;  // the range being written: the writer's head
    std::size_t held = 0;     // the bytes of the pieces not yet written
    std::vector<std::string> spareBuffers;
    std::atomic<bool> stop{false};
    // Set while the test hook waits for the ranges before its own: no range
    // after it begins meanwhile.
    bool pausing = false;

    // A worker's piece joins its range's: at once while the bound leaves
    // room for it, else, at the writer's head, once the range's pieces before
    // it are written, so that the head always goes on.
    auto handOnPiece = [&](std::size_t index, std::string& piece) {
        std::unique_lock<std::mutex> lock(mutex);
        RangeState& range = ranges[index];
        const auto room = [&] {
            return stop.load() || held + piece.size() <= options.heldOutputLimit ||
                   (index == written && range.pieces.empty());
        };
        if (!room()) {
            if (options.waitingForWriter) {
                lock.unlock();
                options.waitingForWriter();
                lock.lock();
            }
            changedState.wait(lock, room);
        }
        if (stop.load()) {
            return false;
        }
        held += piece.size();
        range.output += piece.size();
        result.mostHeld = std::max(result.mostHeld, held);
        range.pieces.push_back(std::move(piece));
        // The next piece goes into a buffer already written, as long as there
        // is one: the same few buffers go round, and memory stays as it is.
        piece.clear();
        if (!spareBuffers.empty()) {
            piece.swap(spareBuffers.back());
            spareBuffers.pop_back();
        }
        lock.unlock();
        piece.reserve(2 * options.outputPiece);
        changedState.notify_all();
        return true;
    };

    auto examineRanges = [&] {
        for (;;) {
            std::size_t index = 0;
            RangeState* taken = nullptr;
            bool pauseHere = false;
            {
                std::unique_lock<std::mutex> lock(mutex);
                const auto allTaken = [&] { return allMade && nextRange >= ranges.size(); };
                changedState.wait(
                    lock, [&] { return stop.load() || allTaken() || (!pausing && nextRange < written + inFlight); });
                if (stop.load() || allTaken()) {
                    return;
                }
                if (nextRange == ranges.size()) {
                    makeRange();
                }
                index = nextRange++;
                taken = &ranges[index];
                taken->worker = factory.makeWorker();
                pauseHere = options.pause && index == options.pauseBeforeRange;
                if (pauseHere) {
                    pausing = true;
                    changedState.wait(lock, [&] {
                        return std::all_of(ranges.begin(), ranges.begin() + static_cast<std::ptrdiff_t>(index),
                                           [](const RangeState& before) { return before.done; });
                    });
                }
            }
            RangeState& range = *taken;
            // More than two threads read their ranges into windows: threads
            // that map and unmap ranges of one process wait for each other in
            // the kernel (8 threads on 873 MB: 0.072 s with the ranges mapped
            // where their pages map cheaply, 0.042 s read). One or two map a
            // range whose pages map cheaply (two threads, large folios:
            // 0.042 s mapped, 0.052 s read; single pages 0.091 s and 0.083 s,
            // the samples' cost, against 0.101 s always mapped).
            RecordBlocks blocks(options.windowSize, threadCount <= 2 ? FileAccess::quicker : FileAccess::read);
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
                const PieceTaker handOn = [&](std::string& piece) { return handOnPiece(index, piece); };
                std::string out;
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    if (!spareBuffers.empty()) {
                        out.swap(spareBuffers.back());
                        spareBuffers.pop_back();
                    }
                }
                if (scanBlocks(blocks, *range.worker, out, stop, options.stop, options.outputPiece, handOn) &&
                    !out.empty()) {
                    handOnPiece(index, out);
                }
                if (out.capacity() != 0) {
                    out.clear();
                    const std::lock_guard<std::mutex> lock(mutex);
                    spareBuffers.push_back(std::move(out));
                }
                range.skipped = blocks.skippedRecords();
                range.readError = blocks.readError();
                blocks.close();
                range.changed = blocks.changed() || blocks.bytesLost();
            } else {
                // The part could not be opened: cut off by a file that
                // shrank, or the system refused.
                struct stat status {};
                range.changed =
                    ::fstat(descriptor, &status) != 0 || static_cast<std::uint64_t>(status.st_size) < range.end;
                range.readError = range.changed ? 0 : ENOMEM;
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                range.done = true;
                sizes.examined(range.end - range.begin, range.output);
            }
            changedState.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < threadCount; ++i) {
        threads.emplace_back(examineRanges);
    }

    // Writes the range's pieces as they come, to its end; false when the
    // output failed. The range is done when this returns.
    auto writeRange = [&](RangeState& range) {
        for (;;) {
            std::string* piece = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changedState.wait(lock, [&] { return range.done || !range.pieces.empty(); });
                if (range.pieces.empty()) {
                    return true;
                }
                piece = &range.pieces.front();  // stays where it is while pieces join behind it
            }
            const bool ok = write(*piece);
            {
                std::unique_lock<std::mutex> lock(mutex);
                held -= piece->size();
                piece->clear();
                spareBuffers.push_back(std::move(*piece));
                range.pieces.pop_front();
                if (!ok) {
                    stop.store(true);
                    changedState.notify_all();
                    changedState.wait(lock, [&] { return range.done; });
                    held -=
                        std::accumulate(range.pieces.begin(), range.pieces.end(), std::size_t{0},
                                        [](std::size_t sum, const std::string& left) { return sum + left.size(); });
                    range.pieces.clear();
                }
            }
            changedState.notify_all();
            if (!ok) {
                return false;
            }
        }
    };

    for (std::size_t index = 0;; ++index) {
        RangeState* head = nullptr;
        {
            // The writer's head is made once a thread is free for it.
            std::unique_lock<std::mutex> lock(mutex);
            changedState.wait(lock, [&] { return index < ranges.size() || allMade; });
            if (index >= ranges.size()) {
                break;
            }
            head = &ranges[index];
        }
        RangeState& range = *head;
        // The range's records were examined whether or not its output
        // arrives, as in the single pass, which counts them as it goes.
        result.stopped = !writeRange(range) || (options.stop != nullptr && options.stop->load());
        range.worker->finish();
        result.skippedRecords += range.skipped;
        result.readError = range.readError;
        result.changed = range.changed;
        range.worker.reset();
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
    result.ranges = ranges.size();
    return result;
}

}  // namespace quorvale
