#include "find/Listings.h"

#include <string>
#include <string_view>

#include "directory/StringList.h"
#include "find/PlaceChoice.h"

namespace quorvale {

namespace {

// A name of a listing in the format's encoding: the code page's bytes for the
// saved format, UTF-8 otherwise.
void appendListedName(std::string& out, std::string_view name, RowFormat format, const CodePage& codePage) {
    if (format == RowFormat::saved) {
        out.append(name);
    } else {
        codePage.appendUtf8(name, out);
    }
}

}  // namespace

int listPickerEntries(const FindRun& run, ExportFile& out) {
    const FindOptions& options = run.options;
    const CodePage& codePage = run.codePage;
    Tables tables(codePage);
    const bool tablesRead = loadTables(run.settings, run.dataDirectory, options.listStreetsOf.has_value(), tables);
    std::string text;
    bool listed = false;
    if (options.listTowns) {
        for (const TownOffer& offer : tables.offers.offers()) {
            text += std::to_string(offer.number) + '\t';
            appendListedName(text, offer.name, run.format, codePage);
            text += '\n';
            listed = true;
        }
    } else {
        const TownChoice town = chooseTown(*options.listStreetsOf, tables.offers);
        if (!town.fault.empty()) {
            printError(town.fault);
            return exitTrouble;
        }
        const StringList& streets = tables.towns->record(town.number)->streets;
        for (int index = 0; index < streets.count(); ++index) {
            text += std::to_string(index) + '\t';
            appendListedName(text, std::string_view(streets.itemAt(index), streets.lengthAt(index)), run.format,
                             codePage);
            text += '\n';
            listed = true;
        }
    }
    out.write(text);
    return finishWithStatus(out, listed, tablesRead);
}

}  // namespace quorvale
