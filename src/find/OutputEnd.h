#pragma once
// The end of quorvale-find's output, and the exit status that follows from
// it.

#include "export/FormattedOutput.h"

namespace quorvale {

enum class OutputEnd { written, readerGone, failed };

// Flushes and closes standard output. A reader that went away (EPIPE) ends
// the run quietly; any other failure is reported.
OutputEnd finishOutput(FormattedOutput& out);

// The exit status of a run that found something or not, once the output is
// finished: grep's (find/FindOptions.h).
int finishWithStatus(FormattedOutput& out, bool found, bool filesRead);

}  // namespace quorvale
