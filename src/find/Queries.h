#pragma once
// quorvale-find --queries: the criteria sets of a file answered in one pass
// over the subscriber file. Each row is written as the line of a saved search
// after the number of the set it meets and the file separator; with --count,
// one line per set: its number, a tab and its count.

#include <cstdint>
#include <string>
#include <string_view>

#include "config/AppSettings.h"
#include "export/ExportLine.h"
#include "search/SubscriberRecord.h"

namespace quorvale {

// The exit statuses of a bulk search, as grep gives them.
enum QueriesExit : int {
    queriesFound = 0,      // some set met a record
    queriesNoneFound = 1,  // no set met any record
    queriesError = 2,      // a file could not be read, the set file has a fault, the output failed
};

struct QueriesRun {
    std::string setFile;  // "-" for standard input
    const AppSettings& settings;
    const std::string& programDirectory;
    const std::string& subscriberPath;
    std::string_view separator;  // in the data code page
    bool countOnly = false;
    unsigned threads = 1;
};

// Reads the sets, then scans the subscriber file once; faults and failures are
// reported on standard error. Returns a QueriesExit.
int runQueries(const QueriesRun& run, ExportFile& out);

// The saved-search line of a row that meets set `setNumber`: the set's
// number, the separator, then the row's line as the single search writes it.
void appendSavedQueryLine(std::string& out, std::uint32_t setNumber, const ResultRow& row,
                          std::string_view separator);

}  // namespace quorvale
