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
#include "scan/SearchRanges.h"
#include "search/BulkMatcher.h"

namespace quorvale {

namespace {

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

int runQueries(const FindRun& run, FormattedOutput& out) {
    const bool countOnly = run.options.count;
    auto index = std::make_unique<CriteriaSetIndex>();
    if (!readSets(*run.options.queriesFile, run.codePage, *index)) {
        return exitTrouble;
    }
    // The count needs no names, so it does without the town and street files.
    Tables tables(run.codePage);
    const bool tablesRead = countOnly || loadTables(run.settings, run.dataDirectory, true, tables);

    if (!countOnly) {
        std::string header;
        makeRowSink(run.format, header, run.codePage, run.separator, true)->appendHeader();
        out.write(header);
    }
    QueryRangeWorkers workers(*index, *tables.towns, [&] { return makeRangeSink(run, true); });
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
