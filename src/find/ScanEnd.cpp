/*
 * Brings a scan's outcome, its messages and the closing of the output together into one exit
 * status.
 */
#include "find/ScanEnd.h"

#include "find/ErrorMessages.h"
#include "find/FindOptions.h"
#include "find/OutputEnd.h"
#include "find/ReadingReport.h"

namespace quorvale {

ScanOutcome ScanOutcome::of(const ParallelScanResult& result) {
    // Filled by position, so the order must follow the struct's fields; swapping the two error
    // numbers would still compile.
    return {result.opened, result.openError, result.readError, result.changed, result.skippedRecords};
}

int finishScan(const std::string& path, const ScanOutcome& scan, bool found, bool tablesRead, FormattedOutput& out,
               const std::function<void()>& writeCounts) {
    if (!scan.opened) {
        printError("cannot open " + path + ": " + describeError(scan.openError));
        return exitTrouble;
    }
    if (writeCounts && scan.readError == 0 && !scan.changed) {
        writeCounts();
    }
    const bool subscribersRead = reportReading(path, true, 0, scan.readError, scan.skipped, "record");
    if (scan.changed) {
        reportChanged(path);
    }
    // A change during the scan denies the found status even without a read error.
    return finishWithStatus(out, found, subscribersRead && tablesRead && !scan.changed);
}

}  // namespace quorvale
