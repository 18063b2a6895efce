#pragma once
// quorvale-find's runs that list instead of searching: --index, and
// --list-towns and --list-streets, what the window's pickers offer, in the picker's order. In the saved and text
// formats NUMBER<TAB>NAME lines, the name in the code page's bytes (saved) or as the text format writes a cell; in
// the structured formats and xlsx the columns number and name (index and name for streets), written as rows are.

#include "export/ExportLine.h"
#include "find/FindRun.h"

namespace quorvale {

// The listing of run.options; the exit status is grep's (find/FindOptions.h).
int listPickerEntries(const FindRun& run, FormattedOutput& out);

// --index: the list of the subscriber file's names written to the cache; the exit status.
int writeNameIndex(const FindRun& run);

// The columns of the listing that `options` asks for.
const RowColumns& listingColumns(const FindOptions& options);

}  // namespace quorvale
