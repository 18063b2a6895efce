#include "find/SingleSearch.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "directory/LineBlockReader.h"
#include "export/RowFormatTable.h"
#include "export/WritingRowSink.h"
#include "find/BatchScan.h"
#include "find/ErrorMessages.h"
#include "find/OutputEnd.h"
#include "find/PlaceChoice.h"
#include "find/ScanEnd.h"
#include "find/TownStreetTables.h"
#include "scan/ParallelScan.h"
#include "scan/RecordBlocks.h"
#include "scan/SearchNames.h"
#include "scan/SearchRanges.h"
#include "scan/SubscriberScan.h"
#include "search/RareByteSearch.h"
#include "search/RowSink.h"

namespace quorvale {

namespace {

// How a search writes its rows: the format's sink over `buffer`, or only
// counting.
struct SearchOutput {
    bool countOnly;
    // Writes into `buffer`, so the two must be the pair that makeRowSink() was called with.
    FormattedRowSink& format;
    std::string& buffer;
    FormattedOutput& out;
};

struct CountedScan {
    ScanOutcome outcome;
    std::uint64_t matches = 0;
};

CountedScan scanInOnePass(const FindRun& run, const SearchCriteria& criteria, const TownTable& towns,
                          const SearchOutput& output) {
    WritingRowSink writer(output.format, output.buffer, output.out);
    CountOnlySink countSink;
    PauseForTest pause(run.testAids);
    BatchHost host(output.out, pause);
    // Mapped where the pages map cheaply, else read into the window: on 870 MB
    // held in large folios one core took 0.072 s mapped and 0.089 s read, in
    // single pages 0.180 s mapped and 0.155 s read.
    SubscriberScan scan(criteria, towns, output.countOnly ? static_cast<RowSink&>(countSink) : writer,
                        LineBlockReader::defaultWindowSize, FileAccess::quicker);
    CountedScan counted;
    counted.outcome.opened = scan.open(run.subscriberPath);
    counted.outcome.openError = scan.openError();
    while (scan.runPass(host)) {
    }
    pause.pause();
    writer.writeOut();
    counted.outcome.readError = scan.readError();
    counted.outcome.changed = scan.fileChanged();
    counted.outcome.skipped = scan.skippedRecords();
    counted.matches = scan.matchCount();
    return counted;
}

// The header, if any, is already in the search's buffer.
CountedScan scanOnThreads(const FindRun& run, const SearchCriteria& criteria, const TownTable& towns,
                          const SearchOutput& output) {
    SearchRangeWorkers workers(criteria, towns, [&] { return makeRangeSink(run, false); });
    ParallelScanOptions options;
    options.threads = run.threads;
    if (run.testAids.rangeSize) {
        options.rangeSize = *run.testAids.rangeSize;
    }
    options.heldOutputLimit = run.testAids.heldOutput.value_or(options.heldOutputLimit);
    PauseForTest pause(run.testAids);
    if (pause.wanted()) {
        options.pauseBeforeRange = pause.at();
        options.pause = [&pause] { pause.pause(); };
    }
    output.out.write(output.buffer);
    output.buffer.clear();
    const ParallelScanResult result = runParallelScan(
        run.subscriberPath, workers, [&](std::string_view bytes) { return output.out.write(bytes); }, options);
    pause.pause();
    return {ScanOutcome::of(result), workers.matchCount()};
}

// A name written as a pattern that found nothing was most likely meant as one.
void hintAtPatterns(const FindOptions& options) {
    for (const char* name : {"surname", "first-name"}) {
        const std::optional<std::string>& value = options.criterion(name);
        if (value && value->find_first_of("*?") != std::string::npos) {
            printError("no rows; --" + std::string(name) + " takes a name as written: for a pattern use --" + name +
                       "-like '" + *value + "'");
            return;
        }
    }
}

}  // namespace

int runSingleSearch(const FindRun& run, CriterionTexts encoded, SearchCriteria criteria, FormattedOutput& out) {
    const FindOptions& options = run.options;
    const std::optional<std::string>& town = options.criterion("town");
    const std::optional<std::string>& street = options.criterion("street");
    // The count needs no names, so it does without the town and street files
    // unless a town or a street is given by its name.
    const bool namesGiven = (town && !isDecimal(*town)) || (street && !isDecimal(*street));
    Tables tables(run.codePage);
    const bool tablesRead =
        (options.count && !namesGiven) || loadTables(run.settings, run.dataDirectory, true, tables);
    if (const auto fault = takePlaces(options.criteria, *tables.towns, run.codePage, encoded)) {
        printError(*fault);
        return exitTrouble;
    }
    if (!collectCriteria(encoded, criteria) && criteria.loose.empty()) {
        // The window's own message, as a fault of the command line.
        return usageError(noCriterionMessage);
    }
    std::string buffer;
    const std::unique_ptr<FormattedRowSink> sink = makeRowSink(run.format, buffer, run.codePage, run.separator);
    if (!options.count) {
        sink->appendHeader();
    }
    // Without a list the names are counted first, and the list is written
    // while the search goes on; `names` waits for it as it ends.
    SearchNames names(run.subscriberPath, run.threads, !run.options.noCache);
    names.prepare(criteria);
    const SearchOutput output{options.count, *sink, buffer, out};
    const CountedScan scan = run.threads > 1 ? scanOnThreads(run, criteria, *tables.towns, output)
                                             : scanInOnePass(run, criteria, *tables.towns, output);
    const auto writeCount = [&] { out.write(std::to_string(scan.matches) + "\n"); };
    const int status = finishScan(run.subscriberPath, scan.outcome, scan.matches > 0, tablesRead, out,
                                  options.count ? std::function<void()>(writeCount) : nullptr);
    if (status == exitNotFound) {
        hintAtPatterns(options);
    }
    return status;
}

int readOnlyPass(const std::string& path, FormattedOutput& out) {
    RecordBlocks blocks(LineBlockReader::defaultWindowSize, FileAccess::quicker);
    if (!blocks.open(path)) {
        printError("cannot open " + path + ": " + describeError(blocks.openError()));
        return exitTrouble;
    }
    std::uint64_t total = 0;
    std::uint64_t lineFeeds = 0;
    std::vector<std::uint64_t> marks;
    while (blocks.hasMore()) {
        total += blocks.next();
        const std::size_t length = blocks.length();
        marks.resize((length + 63) / 64);
        markLineFeeds(reinterpret_cast<const unsigned char*>(blocks.text()), length, marks.data());
        lineFeeds += marks.empty() ? 0 : static_cast<std::uint64_t>(__builtin_popcountll(marks.back()));
        blocks.consume(length);
    }
    const int readError = blocks.readError();
    blocks.close();
    if (readError != 0) {
        printError("error reading " + path + ": " + describeError(readError));
        return exitTrouble;
    }
    // The marks are used, so that the work that made them stays.
    asm volatile("" : : "r"(lineFeeds));
    out.write(std::to_string(total) + "\n");
    return finishOutput(out) == OutputEnd::failed ? exitTrouble : exitFound;
}

}  // namespace quorvale
