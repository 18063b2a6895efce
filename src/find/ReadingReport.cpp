/*
 * Puts the result of reading a data file into messages and one verdict. Failing to open or a read
 * error makes the verdict false; skipped entries are reported but leave it true.
 */
#include "find/ReadingReport.h"

#include "directory/LineBlockReader.h"
#include "find/ErrorMessages.h"

namespace quorvale {

bool reportReading(const std::string& path, bool opened, int openError, int readError, std::uint64_t skipped,
                   std::string_view skippedWhat) {
    if (!opened) {
        printError("cannot open " + path + ": " + describeError(openError));
        return false;
    }
    if (skipped != 0) {
        // 1 gives "1 record", 3 gives "3 records".
        const std::string what = std::string(skippedWhat) + (skipped == 1 ? "" : "s");
        printError(path + ": " + std::to_string(skipped) + " " + what + " longer than " +
                   std::to_string(LineBlockReader::defaultWindowSize) + " bytes skipped");
    }
    if (readError != 0) {
        printError("error reading " + path + ": " + describeError(readError));
        return false;
    }
    return true;
}

void reportChanged(const std::string& path) {
    printError(path + " changed during the search; the rows written are those found before");
}

}  // namespace quorvale
