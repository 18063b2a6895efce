#pragma once
// quorvale-find's one search: the criteria of the command line, the town and
// the street found by number or name, the subscriber file scanned in one pass
// or on the threads of the parallel scan (scan/ParallelScan.h), the rows in
// the chosen format or, with --count, only their number. And --read-only,
// the floor under every search: the file read through the search's blocks,
// nothing examined.

#include <string>

#include "export/ExportLine.h"
#include "find/FindRun.h"
#include "search/CriterionTable.h"
#include "search/SearchCriteria.h"

namespace quorvale {

// Searches for the encoded criterion texts `encoded`, the town and street of
// run.options and the loose criteria already in `criteria`; the exit status
// is grep's (find/FindOptions.h).
int runSingleSearch(const FindRun& run, CriterionTexts encoded, SearchCriteria criteria, FormattedOutput& out);

// Reads the whole file and writes its size; a test of the reading alone.
int readOnlyPass(const std::string& path, FormattedOutput& out);

}  // namespace quorvale
