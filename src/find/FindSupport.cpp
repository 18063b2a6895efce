/*
 * Turns what scans and table loads report (open and read errors, skip counts, a changed file) into
 * messages on standard error and an exit status, and builds the sinks that a threaded scan's
 * ranges write to. loadTables() and finishScan() both report through reportReading(), and
 * finishScan() ends in finishWithStatus(), which closes the output through finishOutput(). The
 * order in finishScan() matters: counts must be written before the output is closed, and the
 * closing has the last word on the status.
 */
#include "find/FindSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "directory/LineBlockReader.h"
#include "find/FindOptions.h"

namespace quorvale {

namespace {

// The format's sink writes into a buffer of its own, whose bytes go to the
// range's buffer once a block is examined.
class FormattedRangeSink : public RangeRowSink {
public:
    FormattedRangeSink(const FindRun& run, bool queryColumn)
        : format_(makeRowSink(run.format, rows_, run.codePage, run.separator, queryColumn)) {}
    void appendRow(const ResultRow& row) override { format_->appendRow(row); }
    void setQuery(std::uint32_t setNumber) override { format_->setNumber(setNumber); }
    // Rows gather in rows_ while a block is examined and go to out() in one append. Without the
    // clear() the next block would send them again.
    void blockDone() override {
        out().append(rows_);
        rows_.clear();
    }

private:
    // Declared before format_, which is built on a reference to it: the string exists first and is
    // destroyed last.
    std::string rows_;
    std::unique_ptr<FormattedRowSink> format_;
};

class CountOnlyRangeSink : public RangeRowSink {
public:
    void appendRow(const ResultRow&) override {}
    // The matches are counted by the workers, not here, so no row is asked for and appendRow()
    // ignores any that comes.
    bool wantsRows() const override { return false; }
};

}  // namespace

PauseForTest PauseForTest::fromEnvironment() {
    PauseForTest pause;
    const char* value = std::getenv("QUORVALE_FIND_PAUSE_AT");
    // The first colon splits the value, so the path may hold colons itself: "3:a:b" gives at_ 3
    // and fifo_ "a:b". With no colon, or nothing after it, fifo_ stays empty, which wanted() and
    // pause() take as no pause.
    const char* colon = value != nullptr ? std::strchr(value, ':') : nullptr;
    if (colon != nullptr && colon[1] != '\0') {
        pause.at_ = std::strtoull(value, nullptr, 10);
        pause.fifo_ = colon + 1;
    }
    return pause;
}

void PauseForTest::pause() {
    if (paused_ || fifo_.empty()) {
        return;
    }
    // Set before the wait, so that a failed open uses up the one pause too and the call at the end
    // of the search returns at once.
    paused_ = true;
    // The open returns once the test has opened the FIFO for writing; the
    // end of it comes when the test has closed it again.
    const int fifo = ::open(fifo_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fifo < 0) {
        return;
    }
    char buffer[64];
    // The bytes are dropped; the end of the file (0) and an error (-1) both end the wait.
    while (::read(fifo, buffer, sizeof buffer) > 0) {
    }
    ::close(fifo);
}

void printError(std::string_view message) {
    // A string_view need not end in a null byte, so the length goes along, as the int that %.*s
    // takes.
    std::fprintf(stderr, "quorvale-find: %.*s\n", static_cast<int>(message.size()), message.data());
}

int usageError(std::string_view problem) {
    printError(problem);
    std::fputs(std::string(usageLine()).c_str(), stderr);
    std::fputs("Try 'quorvale-find --help' for more.\n", stderr);
    return exitTrouble;
}

// The text is copied into a string at once, since strerror() may reuse its buffer on a later call.
std::string describeError(int error) { return std::strerror(error); }

bool reportReading(const std::string& path, bool opened, int openError, int readError, std::uint64_t skipped,
                   std::string_view skippedWhat) {
    if (!opened) {
        printError("cannot open " + path + ": " + describeError(openError));
        return false;
    }
    // Skipped records leave the result true, and they are reported before a read error so that
    // both messages can appear for one file.
    if (skipped != 0) {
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

// Towns come first because loadStreets() works on the town table. A fault in the town file does
// not stop the street file from being loaded, so one run reports the faults of both.
bool loadTables(const AppSettings& settings, const std::string& dataDirectory, bool withStreets, Tables& tables) {
    const std::string townPath = townFilePath(settings, dataDirectory);
    LineBlockReader townReader;
    const bool townsOpened = loadTowns(townReader, townPath, *tables.towns, tables.offers);
    const bool townsRead = reportReading(townPath, townsOpened, townReader.openError(), townReader.readError(),
                                         townReader.skippedLines(), "line");
    if (!withStreets) {
        return townsRead;
    }
    StreetPicker streetPicker;
    const std::string streetPath = streetFilePath(settings, dataDirectory);
    LineBlockReader streetReader;
    const bool streetsOpened = loadStreets(streetReader, streetPath, *tables.towns, streetPicker);
    const bool streetsRead = reportReading(streetPath, streetsOpened, streetReader.openError(),
                                           streetReader.readError(), streetReader.skippedLines(), "line");
    return townsRead && streetsRead;
}

OutputEnd finishOutput(FormattedOutput& out) {
    if (out.close()) {
        return OutputEnd::written;
    }
    if (out.error() == EPIPE) {
        return OutputEnd::readerGone;
    }
    printError("cannot write the output: " + out.errorText());
    return OutputEnd::failed;
}

int finishWithStatus(FormattedOutput& out, bool found, bool filesRead) {
    switch (finishOutput(out)) {
    case OutputEnd::failed:
        return exitTrouble;
    case OutputEnd::readerGone:
        // Something was written for the reader to go away from; the threads'
        // counts may not have reached it yet.
        return exitFound;
    case OutputEnd::written:
        break;
    }
    // Trouble outranks a match: found with filesRead false still gives exitTrouble.
    return !filesRead ? exitTrouble : found ? exitFound : exitNotFound;
}

std::unique_ptr<RangeRowSink> makeRangeSink(const FindRun& run, bool queryColumn) {
    if (run.options.count) {
        return std::make_unique<CountOnlyRangeSink>();
    }
    return std::make_unique<FormattedRangeSink>(run, queryColumn);
}

ScanOutcome ScanOutcome::of(const ParallelScanResult& result) {
    // Filled in the order of the members. openError and readError are both int, so swapping them
    // would compile without a word.
    return {result.opened, result.openError, result.readError, result.changed, result.skippedRecords};
}

int finishScan(const std::string& path, const ScanOutcome& scan, bool found, bool tablesRead, FormattedOutput& out,
               const std::function<void()>& writeCounts) {
    if (!scan.opened) {
        printError("cannot open " + path + ": " + describeError(scan.openError));
        return exitTrouble;
    }
    // Skipped records do not hold the counts back. An empty function tests false, which is how a
    // search that writes rows passes by here.
    if (writeCounts && scan.readError == 0 && !scan.changed) {
        writeCounts();
    }
    const bool subscribersRead = reportReading(path, true, 0, scan.readError, scan.skipped, "record");
    if (scan.changed) {
        reportChanged(path);
    }
    // A changed file counts as one not read, even when readError is 0 and rows were found.
    return finishWithStatus(out, found, subscribersRead && tablesRead && !scan.changed);
}

}  // namespace quorvale
