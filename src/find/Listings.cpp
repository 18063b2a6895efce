/*
 * Lists what the town or street picker offers, or writes the subscriber file's names to the cache.
 * A listing loads the tables, settles the town when streets are asked for, and gathers its lines
 * in one string before handing them to the output. One template walks the entries for both kinds
 * of sink, so plain lines and structured rows come in the same order. The index run leaves the
 * output alone and ties its cache to the file identity taken before the names are read.
 */
#include "find/Listings.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "directory/StringList.h"
#include "export/RowFormatTable.h"
#include "export/TextRowSink.h"
#include "find/ErrorMessages.h"
#include "find/OutputEnd.h"
#include "find/PlaceChoice.h"
#include "find/TownStreetTables.h"
#include "scan/NameIndex.h"
#include "scan/NamesCache.h"

namespace quorvale {

namespace {

// NUMBER<TAB>NAME lines, the name in the code page's bytes (saved) or as
// the text format writes a cell.
class ListingLines {
public:
    // The text sink is given the same string as out_, so the number, the name and the line end
    // land in order; outside the text format text_ is null and appendCells() copies the name's
    // bytes.
    ListingLines(const FindRun& run, std::string& out)
        : out_(out),
          text_(run.format == RowFormat::text ? std::make_unique<TextRowSink>(out, run.codePage, "") : nullptr) {}
    // Empty because plain lines have no header, but listEntries() calls it on whichever sink it is
    // given.
    void appendHeader() {}
    void setNumber(int number) { number_ = number; }
    void appendCells(std::span<const std::string_view> cells) {
        out_ += std::to_string(number_) + '\t';
        if (text_) {
            text_->appendText(cells.front());
        } else {
            out_.append(cells.front());
        }
        out_ += '\n';
    }

private:
    std::string& out_;
    std::unique_ptr<TextRowSink> text_;
    int number_ = 0;
};

// Writes every entry through `sink`: setNumber() then appendCells() with
// the name.
template <typename Sink>
bool listEntries(const FindRun& run, const Tables& tables, int townNumber, Sink& sink) {
    bool listed = false;
    sink.appendHeader();
    if (run.options.listTowns) {
        for (const TownOffer& offer : tables.offers.offers()) {
            const std::string_view name[] = {offer.name};
            sink.setNumber(offer.number);
            sink.appendCells(name);
            listed = true;
        }
        return listed;
    }
    const StringList& streets = tables.towns->record(townNumber)->streets;
    for (int index = 0; index < streets.count(); ++index) {
        const std::string_view name[] = {std::string_view(streets.itemAt(index), streets.lengthAt(index))};
        // The number is the index from 0, so the first street is listed as 0, the value that
        // --street takes.
        sink.setNumber(index);
        sink.appendCells(name);
        listed = true;
    }
    return listed;
}

}  // namespace

const RowColumns& listingColumns(const FindOptions& options) {
    return options.listTowns ? townListColumns : streetListColumns;
}

int listPickerEntries(const FindRun& run, FormattedOutput& out) {
    const FindOptions& options = run.options;
    Tables tables(run.codePage);
    // A failed load does not stop the listing: what was read is still listed, and
    // finishWithStatus() turns the false into the trouble status.
    const bool tablesRead = loadTables(run.settings, run.dataDirectory, options.listStreetsOf.has_value(), tables);
    // Stays 0 for a town listing, where listEntries() returns before it looks at the number.
    int townNumber = 0;
    if (options.listStreetsOf) {
        const TownChoice town = chooseTown(*options.listStreetsOf, *tables.towns, run.codePage);
        if (!town.fault.empty()) {
            printError(town.fault);
            return exitTrouble;
        }
        townNumber = town.number;
    }
    std::string text;
    bool listed = false;
    if (run.format == RowFormat::saved || run.format == RowFormat::text) {
        ListingLines lines(run, text);
        listed = listEntries(run, tables, townNumber, lines);
    } else {
        const auto sink = makeRowSink(run.format, text, run.codePage, run.separator, listingColumns(options));
        listed = listEntries(run, tables, townNumber, *sink);
    }
    out.write(text);
    return finishWithStatus(out, listed, tablesRead);
}

int writeNameIndex(const FindRun& run) {
    const std::optional<std::string> folder = namesCacheFolder();
    if (!folder) {
        printError("no cache folder: neither XDG_CACHE_HOME nor HOME is set");
        return exitTrouble;
    }
    const std::optional<FileIdentity> identity = identityOf(run.subscriberPath);
    if (!identity) {
        printError("cannot read " + run.subscriberPath);
        return exitTrouble;
    }
    NameCollector names;
    ParallelScanOptions options;
    options.threads = run.threads;
    const ParallelScanResult result = collectFileNames(run.subscriberPath, options, names);
    if (!result.opened || result.readError != 0) {
        printError("cannot read " + run.subscriberPath + ": " +
                   describeError(result.opened ? result.readError : result.openError));
        return exitTrouble;
    }
    // The identity taken before the read must still hold after it, or the cache would pair one
    // state of the file with the names of another.
    if (result.changed || identityOf(run.subscriberPath) != identity) {
        printError(run.subscriberPath + " changed while its names were read; no list written");
        return exitTrouble;
    }
    const std::string path = namesCachePath(*folder, run.subscriberPath);
    if (!writeNamesCache(path, *identity, LineBlockReader::defaultWindowSize, names, run.threads)) {
        printError("cannot write " + path);
        return exitTrouble;
    }
    return exitFound;
}

}  // namespace quorvale
