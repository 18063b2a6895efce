/*
 * Answers many criteria sets in one scan of the subscriber file. The sets are parsed into an index
 * first, then the index is prepared with the file's names, and then the range workers match
 * records against it while their rows go to the output. The town and street tables are loaded at
 * most once, by the first set that names a place or else before the rows are written. A fault in
 * the sets ends the run before any output.
 */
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
#include "find/BatchScan.h"
#include "find/CriteriaSetFile.h"
#include "find/ErrorMessages.h"
#include "find/FindOptions.h"
#include "find/PlaceChoice.h"
#include "find/ScanEnd.h"
#include "find/TownStreetTables.h"
#include "scan/ParallelScan.h"
#include "scan/SearchNames.h"
#include "scan/SearchRanges.h"
#include "search/BulkMatcher.h"

namespace quorvale {

namespace {

// Reads the set file into `index`; false, with the fault reported, when it
// cannot be read or has a fault. Towns and streets given by name are looked up
// in the tables, loaded for the first of them.
bool readSets(const FindRun& run, Tables& tables, bool& tablesLoaded, bool& tablesRead, CriteriaSetIndex& index) {
    const std::string& setFile = *run.options.queriesFile;
    const CodePage& codePage = run.codePage;
    const bool standardInput = setFile == "-";
    const std::string name = standardInput ? "(standard input)" : setFile;
    const int descriptor = standardInput ? STDIN_FILENO : ::open(setFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        printError("cannot open " + name + ": " + describeError(errno));
        return false;
    }
    const auto placesOf = [&](const CriterionTexts& texts, CriterionTexts& encoded) -> std::optional<std::string> {
        const std::optional<std::string>& town = texts[*criterionNamed("town")];
        const std::optional<std::string>& street = texts[*criterionNamed("street")];
        // Digits need no lookup: town "12" with street "3" is taken without the tables, while a
        // name in either place goes on to load them.
        if ((!town || isDecimal(*town)) && (!street || isDecimal(*street))) {
            return takeTownAndStreet(texts, "", encoded);
        }
        // Both flags belong to runQueries(), which skips its own load when one was made here.
        // Streets are loaded even if just a town is named, as the same tables later serve the
        // rows.
        if (!tablesLoaded) {
            tablesRead = loadTables(run.settings, run.dataDirectory, true, tables);
            tablesLoaded = true;
        }
        return takePlaces(texts, *tables.towns, codePage, encoded);
    };
    CriteriaSetParser parser(
        codePage, [&](const SearchCriteria& set) { index.add(set); }, run.options.parameters, placesOf);
    const bool read = readCriteriaSets(descriptor, parser);
    // Standard input was not opened here, so it is left open.
    if (!standardInput) {
        ::close(descriptor);
    }
    if (!read) {
        // The parser's fault is read on this branch alone, after a failed read; the notice about
        // restored zeros below leaves the result true.
        printError(name + ":" + std::to_string(parser.fault()->line) + ": " + parser.fault()->message);
    } else if (const std::size_t restored = parser.restoredTrunkZeros(); restored != 0) {
        printError(name + ":" + std::to_string(parser.firstRestoredLine()) + ": " + std::to_string(restored) +
                   (restored == 1 ? " phone number" : " phone numbers") +
                   " of digits without the leading 0 that a spreadsheet drops read with it");
    }
    return read;
}

}  // namespace

int runQueries(const FindRun& run, FormattedOutput& out) {
    const bool countOnly = run.options.count;
    auto index = std::make_unique<CriteriaSetIndex>();
    Tables tables(run.codePage);
    bool tablesLoaded = false;
    bool tablesRead = true;
    if (!readSets(run, tables, tablesLoaded, tablesRead, *index)) {
        return exitTrouble;
    }
    // The count needs no names, so it does without the town and street files
    // unless a set names a town or a street.
    if (!countOnly && !tablesLoaded) {
        tablesRead = loadTables(run.settings, run.dataDirectory, true, tables);
    }

    if (!countOnly) {
        std::string header;
        // This sink exists just to produce the header, which has to be out before the scan starts
        // to write rows.
        makeRowSink(run.format, header, run.codePage, run.separator, true)->appendHeader();
        out.write(header);
    }
    SearchNames(run.subscriberPath, run.threads, !run.options.noCache).prepare(*index);
    QueryRangeWorkers workers(*index, *tables.towns, [&] { return makeRangeSink(run, true); });
    ParallelScanOptions options;
    options.threads = run.threads;
    // Without the test aid the scan's own default limit stays.
    options.heldOutputLimit = run.testAids.heldOutput.value_or(options.heldOutputLimit);
    // The result of each write is handed back to the scan.
    const ParallelScanResult scan = runParallelScan(
        run.subscriberPath, workers, [&](std::string_view bytes) { return out.write(bytes); }, options);
    const std::vector<std::uint64_t>& counts = workers.totals();
    // One set with a match is enough for the found status, with or without --count.
    const bool found = std::any_of(counts.begin(), counts.end(), [](std::uint64_t count) { return count != 0; });
    const auto writeCounts = [&] {
        // Sets are numbered from 1 and those without a match are listed too: counts {5, 0} give a
        // line for set 1 with 5 and one for set 2 with 0.
        for (std::size_t set = 0; set < counts.size(); ++set) {
            out.write(std::to_string(set + 1) + "\t" + std::to_string(counts[set]) + "\n");
        }
    };
    // The null pointer becomes an empty function, which finishScan() tests before it calls it.
    return finishScan(run.subscriberPath, ScanOutcome::of(scan), found, tablesRead, out,
                      countOnly ? std::function<void()>(writeCounts) : nullptr);
}

}  // namespace quorvale
