#pragma once
// quorvale-find --queries: the criteria sets of a file answered in one pass
// over the subscriber file, on the threads of the parallel scan. Each row is
// written in the chosen format with the number of the set it meets: in the
// saved format the number and the file separator before the saved line, in
// the others a first column "query". With --count, one line per set: its
// number, a tab and its count. The exit status is grep's (find/FindOptions.h).

#include "export/ExportLine.h"
#include "find/FindRun.h"

namespace quorvale {

// Reads the sets of run.options.queriesFile ("-" for standard input), then
// scans the subscriber file once; faults and failures are reported on
// standard error.
int runQueries(const FindRun& run, FormattedOutput& out);

}  // namespace quorvale
