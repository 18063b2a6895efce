#pragma once
// The names of every record of a subscriber file, counted on the threads of
// the parallel scan (ParallelScan.h): the records the searches examine, cut
// by the same rule, those longer than the window left out as they are.

#include <string>

#include "scan/ParallelScan.h"
#include "search/DirectoryNames.h"

namespace quorvale {

// The names of the file at `path` into `names` (none when the run was
// stopped, ParallelScanOptions::stop); the run's result says whether it was
// read whole (opened, no read error, unchanged).
ParallelScanResult collectFileNames(const std::string& path, const ParallelScanOptions& options,
                                    NameCollector& names);

}  // namespace quorvale
