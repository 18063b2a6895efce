#pragma once
// What quorvale-find's single search and its bulk search (--queries) share:
// what a run is given, messages on standard error, the town and street
// tables, what became of reading a data file, the one way a scan ends and is
// reported, and the end of standard output.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/CodePage.h"
#include "config/AppSettings.h"
#include "directory/PickerOrder.h"
#include "directory/TownTable.h"
#include "export/ExportLine.h"
#include "export/RowFormatTable.h"
#include "find/FindOptions.h"
#include "scan/ParallelScan.h"
#include "scan/SearchRanges.h"
#include "scan/SubscriberScan.h"

namespace quorvale {

// A search of the subscriber file as the command line and the settings ask
// for it; everything named must outlive the run.
struct FindRun {
    const FindOptions& options;
    const AppSettings& settings;
    const std::string& dataDirectory;
    const std::string& subscriberPath;
    const CodePage& codePage;
    RowFormat format;
    std::string_view separator;  // in the data code page
    unsigned threads = 1;
};

// "quorvale-find: " and the message, on standard error.
void printError(std::string_view message);

// A fault of the command line: the message, the usage and the hint to --help
// on standard error; the exit status for it.
int usageError(std::string_view problem);

std::string describeError(int error);

// Says what became of reading a data file: false, with the reason, when it
// could not be opened or read to its end. Lines or records too long for the
// window are lost to the search, so they are reported too, but the rest of
// the file was read. `skippedWhat` is singular: "line" or "record".
bool reportReading(const std::string& path, bool opened, int openError, int readError, std::uint64_t skipped,
                   std::string_view skippedWhat);

// The subscriber file changed while it was searched.
void reportChanged(const std::string& path);

// The town and street tables, as the window loads them, with the towns the
// town picker offers.
struct Tables {
    explicit Tables(const CodePage& codePage) : offers(codePage) {}
    std::unique_ptr<TownTable> towns = std::make_unique<TownTable>();
    TownOffers offers;
};

// Fills the tables from the town file and, unless `withStreets` is false, the
// street file; false when one of them could not be read whole. What could be
// read is kept either way.
bool loadTables(const AppSettings& settings, const std::string& dataDirectory, bool withStreets, Tables& tables);

// Goes on until the output fails: nothing written after that could arrive.
// A test aid: with QUORVALE_FIND_PAUSE_AT="N:FIFO" in the environment, the
// search stops once, before it examines its pass N (from 1) or, on threads,
// its range N (from 0, once opened), until FIFO has been opened for writing and closed
// again: the test changes the file in between. A search that ends sooner
// stops at its end instead, so that the test never waits in vain.
class PauseForTest {
public:
    static PauseForTest fromEnvironment();
    bool wanted() const { return !fifo_.empty(); }
    std::size_t at() const { return at_; }
    // Waits, the first time only.
    void pause();

private:
    std::size_t at_ = 0;
    std::string fifo_;
    bool paused_ = false;
};

class BatchHost : public ScanHost {
public:
    BatchHost(const FormattedOutput& out, PauseForTest& pause) : out_(out), pause_(pause) {}
    HostAnswer betweenBlocks(const ScanProgress&) override {
        if (++passes_ == pause_.at() && pause_.wanted()) {
            pause_.pause();
        }
        return out_.error() == 0 ? HostAnswer::goOn : HostAnswer::stopNow;
    }

private:
    const FormattedOutput& out_;
    PauseForTest& pause_;
    std::size_t passes_ = 0;
};

enum class OutputEnd { written, readerGone, failed };

// Flushes and closes standard output. A reader that went away (EPIPE) ends
// the run quietly; any other failure is reported.
OutputEnd finishOutput(FormattedOutput& out);

// The exit status of a run that found something or not, once the output is
// finished: grep's (find/FindOptions.h).
int finishWithStatus(FormattedOutput& out, bool found, bool filesRead);

// The sink of one range of a search on threads: its rows in the run's format
// (with `queryColumn`, the number of the set each meets, as makeRowSink has
// it), or with --count none, only counted.
std::unique_ptr<RangeRowSink> makeRangeSink(const FindRun& run, bool queryColumn);

// What a scan of the subscriber file came to, in one pass or on threads.
struct ScanOutcome {
    bool opened = false;
    int openError = 0;
    int readError = 0;
    bool changed = false;
    std::uint64_t skipped = 0;

    static ScanOutcome of(const ParallelScanResult& result);
};

// The end of every search: an unopened file is reported alone; otherwise
// `writeCounts` (when given) writes the counts, but only when the whole file
// was read, as a count of part of it would be wrong; then what became of
// reading the file is reported, and the exit status follows from `found`,
// `tablesRead` and the output's end.
int finishScan(const std::string& path, const ScanOutcome& scan, bool found, bool tablesRead, FormattedOutput& out,
               const std::function<void()>& writeCounts = {});

}  // namespace quorvale
