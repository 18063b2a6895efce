/*
 * Writes a row as one line of unconverted bytes: exportCell cuts each cell but escapes nothing.
 */
#include "export/SavedLineSink.h"

#include "export/ExportLine.h"

namespace quorvale {

void SavedLineSink::appendCells(std::span<const std::string_view> cells) {
    appendLine(number(), cells, separator_, fileLineEnd,
               [&](std::string_view cell) { out_.append(exportCell(cell)); });
}

}  // namespace quorvale
