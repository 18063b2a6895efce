#pragma once
// What quorvale-find's single search and its bulk search (--queries) share:
// messages on standard error, the town and street tables, what became of
// reading a data file, and the end of standard output.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "config/AppSettings.h"
#include "config/CodePage.h"
#include "directory/PickerOrder.h"
#include "directory/TownTable.h"
#include "export/ExportLine.h"
#include "search/SubscriberScan.h"

namespace quorvale {

// "quorvale-find: " and the message, on standard error.
void printError(std::string_view message);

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
class BatchHost : public ScanHost {
public:
    explicit BatchHost(const ExportFile& out) : out_(out) {}
    HostAnswer betweenBlocks(const ScanProgress&) override {
        return out_.error() == 0 ? HostAnswer::goOn : HostAnswer::stopNow;
    }

private:
    const ExportFile& out_;
};

enum class OutputEnd { written, readerGone, failed };

// Flushes and closes standard output. A reader that went away (EPIPE) ends
// the run quietly; any other failure is reported.
OutputEnd finishOutput(ExportFile& out);

// The exit status of a run that found something or not, once the output is
// finished: grep's (find/FindOptions.h).
int finishWithStatus(ExportFile& out, bool found, bool filesRead);

}  // namespace quorvale
