/*
 * Counts the names in a file by giving each scan worker a collector of its own from a pool. A
 * worker walks the records of its range and adds each one's text to that collector, then hands it
 * back when it finishes. The collectors are merged into the caller's only after the scan has
 * returned unstopped.
 */
#include "scan/NameIndex.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "search/BlockMatcher.h"

namespace quorvale {

namespace {

class NameRangeWorker : public RangeWorker, private RecordVisitor {
public:
    // Holds the collector by reference from here until finish() gives it back to the pool, which
    // must outlive the worker.
    explicit NameRangeWorker(NameCollectorPool& pool) : pool_(pool), names_(*pool.take()) {}

    std::size_t examine(const char* text, std::uint64_t, std::size_t start, std::size_t length, bool atEnd,
                        std::string&) override {
        // Set before the walk, because visit() receives only offsets and adds them to this
        // pointer.
        text_ = text;
        return walkRecords(text, start, length, atEnd, lineFeeds_, *this);
    }
    void finish() override { pool_.giveBack(&names_); }

private:
    void visit(std::size_t start, std::size_t textEnd) override { names_.add({text_ + start, textEnd - start}); }

    NameCollectorPool& pool_;
    NameCollector& names_;
    const char* text_ = nullptr;
    std::vector<std::uint64_t> lineFeeds_;
};

class NameRangeWorkers : public RangeWorkerFactory {
public:
    explicit NameRangeWorkers(NameCollector& names) : pool_(names) {}
    std::unique_ptr<RangeWorker> makeWorker() override { return std::make_unique<NameRangeWorker>(pool_); }
    void merge() { pool_.merge(); }

private:
    NameCollectorPool pool_;
};

}  // namespace

ParallelScanResult collectFileNames(const std::string& path, const ParallelScanOptions& options,
                                    NameCollector& names) {
    NameRangeWorkers workers(names);
    const ParallelScanResult result = runParallelScan(
        path, workers, [](std::string_view) { return true; }, options);
    // A stopped count is of no use to anyone: it is not merged.
    if (!result.stopped) {
        workers.merge();
    }
    return result;
}

}  // namespace quorvale
