#pragma once
// quorvale-find --list-towns and --list-streets: what the window's pickers
// offer, as NUMBER<TAB>NAME lines, the names in the format's encoding (the
// code page's bytes for the saved format, UTF-8 otherwise).

#include "export/ExportLine.h"
#include "find/FindSupport.h"

namespace quorvale {

// Lists the towns, or the streets of run.options.listStreetsOf; the exit
// status is grep's (find/FindOptions.h), 1 when nothing was listed.
int listPickerEntries(const FindRun& run, ExportFile& out);

}  // namespace quorvale
