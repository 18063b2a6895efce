#include "find/Queries.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

#include "config/CodePage.h"
#include "directory/TownTable.h"
#include "find/FindSupport.h"
#include "search/BulkMatcher.h"
#include "search/CriteriaSetFile.h"
#include "search/ParallelScan.h"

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

// One range of the subscriber file: every set met is counted and, unless only
// counting, its row written into the range's buffer.
class QueryRangeWorker : public RangeWorker, private BulkHandler {
public:
    QueryRangeWorker(const CriteriaSetIndex& index, const TownTable& towns, std::string_view separator,
                     bool countOnly, std::vector<std::uint64_t>& totals)
        : matcher_(index), rowBuilder_(towns), separator_(separator), countOnly_(countOnly),
          counts_(index.setCount()), totals_(totals) {}

    std::size_t examine(const char* text, std::size_t start, std::size_t length, bool atEnd,
                        std::string& out) override {
        out_ = &out;
        return matcher_.examine(text, start, length, atEnd, *this);
    }
    void finish() override { counts_.addTo(totals_); }

private:
    void matched(const SubscriberRecord& fields, std::uint32_t setNumber) override {
        counts_.count(setNumber);
        if (!countOnly_) {
            appendSavedQueryLine(*out_, setNumber, rowBuilder_.compose(fields), separator_);
        }
    }

    BulkMatcher matcher_;
    ResultRowBuilder rowBuilder_;
    std::string_view separator_;
    bool countOnly_;
    RangeCounts counts_;
    std::vector<std::uint64_t>& totals_;
    std::string* out_ = nullptr;
};

class QueryRangeWorkers : public RangeWorkerFactory {
public:
    QueryRangeWorkers(const CriteriaSetIndex& index, const TownTable& towns, std::string_view separator,
                      bool countOnly)
        : index_(index), towns_(towns), separator_(separator), countOnly_(countOnly), totals_(index.setCount(), 0) {}
    std::unique_ptr<RangeWorker> makeWorker() override {
        return std::make_unique<QueryRangeWorker>(index_, towns_, separator_, countOnly_, totals_);
    }
    // Per set, the matches of the ranges finished so far.
    const std::vector<std::uint64_t>& totals() const { return totals_; }

private:
    const CriteriaSetIndex& index_;
    const TownTable& towns_;
    std::string_view separator_;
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

void appendSavedQueryLine(std::string& out, std::uint32_t setNumber, const ResultRow& row,
                          std::string_view separator) {
    out += std::to_string(setNumber);
    out += separator;
    appendExportLine(out, row.cells, separator, fileLineEnd);
}

int runQueries(const QueriesRun& run, ExportFile& out) {
    const std::optional<CodePage> codePage = CodePage::named(dataCodepageName(run.settings));
    if (!codePage) {
        printError("unknown code page " + std::string(dataCodepageName(run.settings)));
        return queriesError;
    }
    auto index = std::make_unique<CriteriaSetIndex>();
    if (!readSets(run.setFile, *codePage, *index)) {
        return queriesError;
    }
    // The count needs no names, so it does without the town and street files.
    auto towns = std::make_unique<TownTable>();
    const bool tablesRead = run.countOnly || loadTables(run.settings, run.programDirectory, *towns);

    QueryRangeWorkers workers(*index, *towns, run.separator, run.countOnly);
    ParallelScanOptions options;
    options.threads = run.threads;
    const ParallelScanResult scan =
        runParallelScan(run.subscriberPath, workers, [&](std::string_view bytes) { return out.write(bytes); }, options);
    if (!scan.opened) {
        printError("cannot open " + run.subscriberPath + ": " + describeError(scan.openError));
        return queriesError;
    }
    const int readError = scan.readError;

    const std::vector<std::uint64_t>& counts = workers.totals();
    // Counts of part of the file would be wrong: none are printed then.
    if (run.countOnly && readError == 0 && !scan.changed) {
        for (std::size_t set = 0; set < counts.size(); ++set) {
            out.write(std::to_string(set + 1) + "\t" + std::to_string(counts[set]) + "\n");
        }
    }
    const bool found = std::any_of(counts.begin(), counts.end(), [](std::uint64_t count) { return count != 0; });
    switch (finishOutput(out)) {
        case OutputEnd::failed:
            return queriesError;
        case OutputEnd::readerGone:
            return found ? queriesFound : queriesNoneFound;
        case OutputEnd::written:
            break;
    }
    const bool subscribersRead = reportReading(run.subscriberPath, true, 0, readError, scan.skippedRecords, "record");
    if (scan.changed) {
        reportChanged(run.subscriberPath);
    }
    if (!subscribersRead || !tablesRead || scan.changed) {
        return queriesError;
    }
    return found ? queriesFound : queriesNoneFound;
}

}  // namespace quorvale
