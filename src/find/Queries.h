#pragma once
// quorvale-find --queries: the criteria sets of a file answered in one pass
// over the subscriber file, on the threads of the parallel scan. Each row is
// written in the chosen format with the number of the set it meets: in the
// saved format the number and the file separator before the saved line, in
// the others a first column "query". With --count, one line per set: its
// number, a tab and its count. The exit status is grep's (find/FindOptions.h).

#include <string>
#include <string_view>

#include "config/AppSettings.h"
#include "config/CodePage.h"
#include "export/ExportLine.h"
#include "export/RowFormats.h"

namespace quorvale {

struct QueriesRun {
    std::string setFile;  // "-" for standard input
    const AppSettings& settings;
    const std::string& dataDirectory;
    const std::string& subscriberPath;
    const CodePage& codePage;
    RowFormat format;
    std::string_view separator;  // in the data code page
    bool countOnly = false;
    unsigned threads = 1;
};

// Reads the sets, then scans the subscriber file once; faults and failures are
// reported on standard error.
int runQueries(const QueriesRun& run, ExportFile& out);

}  // namespace quorvale
