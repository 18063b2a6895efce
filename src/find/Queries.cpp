#include "find/Queries.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

#include "directory/TownTable.h"
#include "find/CriteriaSetFile.h"
#include "find/FindOptions.h"
#include "find/FindSupport.h"
#include "scan/ParallelScan.h"
#include "search/BulkMatcher.h"

namespace quorvale {

namespace {

// The sets that one range's records met, as a list of set numbers while it is
// short, as a count per set once it would be longer than that: memory bounded
// by the sets, whatever the matches.
class RangeCounts {
public:
    explicit RangeCounts(std::uint32_t setCount) : setCount_(setCount) {}

    void count(std::uint32_t setNumber) {
        if (perSet_.empty()) {
            hits_.push_back(setNumber);
            if (hits_.size() < setCount_) {
                return;
            }
            perSet_.assign(setCount_, 0);
            for (const std::uint32_t hit : hits_) {
                ++perSet_[hit - 1];
            }
            std::vector<std::uint32_t>().swap(hits_);
            return;
        }
        ++perSet_[setNumber - 1];
    }

    void addTo(std::vector<std::uint64_t>& totals) const {
        for (const std::uint32_t hit : hits_) {
            ++totals[hit - 1];
        }
        for (std::size_t set = 0; set < perSet_.size(); ++set) {
            totals[set] += perSet_[set];
        }
    }

private:
    std::uint32_t setCount_;
    std::vector<std::uint32_t> hits_;
    std::vector<std::uint64_t> perSet_;
};

using SinkMaker = std::function<std::unique_ptr<FormattedRowSink>(std::string&)>;

// One range of the subscriber file: every set met is counted and, unless only
// counting, its row written in the format into the range's buffer.
class QueryRangeWorker : public RangeWorker, private BulkHandler {
public:
    QueryRangeWorker(const CriteriaSetIndex& index, const TownTable& towns, const SinkMaker& makeSink,
                     bool countOnly, std::vector<std::uint64_t>& totals)
        : matcher_(index), rowBuilder_(towns), format_(makeSink(formatted_)), countOnly_(countOnly),
          counts_(index.setCount()), totals_(totals) {}

    std::size_t examine(const char* text, std::size_t start, std::size_t length, bool atEnd,
                        std::string& out) override {
        const std::size_t complete = matcher_.examine(text, start, length, atEnd, *this);
        out.append(formatted_);
        formatted_.clear();
        return complete;
    }
    void finish() override { counts_.addTo(totals_); }

private:
    void matched(const SubscriberRecord& fields, std::uint32_t setNumber) override {
        counts_.count(setNumber);
        if (!countOnly_) {
            format_->setQuery(static_cast<int>(setNumber));
            format_->appendRow(rowBuilder_.compose(fields));
        }
    }

    BulkMatcher matcher_;
    ResultRowBuilder rowBuilder_;
    std::string formatted_;
    std::unique_ptr<FormattedRowSink> format_;
    bool countOnly_;
    RangeCounts counts_;
    std::vector<std::uint64_t>& totals_;
};

class QueryRangeWorkers : public RangeWorkerFactory {
public:
    QueryRangeWorkers(const CriteriaSetIndex& index, const TownTable& towns, SinkMaker makeSink, bool countOnly)
        : index_(index), towns_(towns), makeSink_(std::move(makeSink)), countOnly_(countOnly),
          totals_(index.setCount(), 0) {}
    std::unique_ptr<RangeWorker> makeWorker() override {
        return std::make_unique<QueryRangeWorker>(index_, towns_, makeSink_, countOnly_, totals_);
    }
    // Per set, the matches of the ranges finished so far.
    const std::vector<std::uint64_t>& totals() const { return totals_; }

private:
    const CriteriaSetIndex& index_;
    const TownTable& towns_;
    SinkMaker makeSink_;
    bool countOnly_;
    std::vector<std::uint64_t> totals_;
};

// Reads the set file into `index`; false, with the fault reported, when it
// cannot be read or has a fault.
bool readSets(const std::string& setFile, const CodePage& codePage, CriteriaSetIndex& index) {
    const bool standardInput = setFile == "-";
    const std::string name = standardInput ? "(standard input)" : setFile;
    const int descriptor = standardInput ? STDIN_FILENO : ::open(setFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        printError("cannot open " + name + ": " + describeError(errno));
        return false;
    }
    CriteriaSetParser parser(codePage, [&](const SearchCriteria& set) { index.add(set); });
    const bool read = readCriteriaSets(descriptor, parser);
    if (!standardInput) {
        ::close(descriptor);
    }
    if (!read) {
        printError(name + ":" + std::to_string(parser.fault()->line) + ": " + parser.fault()->message);
    }
    return read;
}

}  // namespace

int runQueries(const FindRun& run, ExportFile& out) {
    const bool countOnly = run.options.count;
    auto index = std::make_unique<CriteriaSetIndex>();
    if (!readSets(*run.options.queriesFile, run.codePage, *index)) {
        return exitTrouble;
    }
    // The count needs no names, so it does without the town and street files.
    Tables tables(run.codePage);
    const bool tablesRead = countOnly || loadTables(run.settings, run.dataDirectory, true, tables);

    const SinkMaker makeSink = [&](std::string& into) {
        return makeRowSink(run.format, into, run.codePage, run.separator, true);
    };
    if (!countOnly) {
        std::string header;
        makeSink(header)->appendHeader();
        out.write(header);
    }
    QueryRangeWorkers workers(*index, *tables.towns, makeSink, countOnly);
    ParallelScanOptions options;
    options.threads = run.threads;
    const ParallelScanResult scan =
        runParallelScan(run.subscriberPath, workers, [&](std::string_view bytes) { return out.write(bytes); }, options);
    const std::vector<std::uint64_t>& counts = workers.totals();
    const bool found = std::any_of(counts.begin(), counts.end(), [](std::uint64_t count) { return count != 0; });
    const auto writeCounts = [&] {
        for (std::size_t set = 0; set < counts.size(); ++set) {
            out.write(std::to_string(set + 1) + "\t" + std::to_string(counts[set]) + "\n");
        }
    };
    return finishScan(run.subscriberPath, ScanOutcome::of(scan), found, tablesRead, out,
                      countOnly ? std::function<void()>(writeCounts) : nullptr);
}

}  // namespace quorvale
