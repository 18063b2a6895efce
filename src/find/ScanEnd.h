#pragma once
// The one way a scan of the subscriber file ends and is reported, in one pass
// or on threads, for a single search and a bulk search alike.

#include <cstdint>
#include <functional>
#include <string>

#include "export/FormattedOutput.h"
#include "scan/ParallelScan.h"

namespace quorvale {

// What a scan of the subscriber file came to.
struct ScanOutcome {
    bool opened = false;
    int openError = 0;
    int readError = 0;
    bool changed = false;
    std::uint64_t skipped = 0;

    static ScanOutcome of(const ParallelScanResult& result);
};

// An unopened file is reported alone; otherwise `writeCounts` (when given)
// writes the counts, but only when the whole file was read, as a count of
// part of it would be wrong; then what became of reading the file is
// reported, and the exit status follows from `found`, `tablesRead` and the
// output's end.
int finishScan(const std::string& path, const ScanOutcome& scan, bool found, bool tablesRead, FormattedOutput& out,
               const std::function<void()>& writeCounts = {});

}  // namespace quorvale
