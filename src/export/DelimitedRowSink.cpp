/*
 * Writes header and rows through appendLine with the same delimiter and line end; the virtual
 * appendName and appendField decide how each text is written.
 */
#include "export/DelimitedRowSink.h"

namespace quorvale {

void DelimitedRowSink::appendHeader() {
    appendLine(columns().numberColumn, columns().cellColumns, std::string_view(&delimiter_, 1), lineEnd_,
               [&](std::string_view name) { appendName(name); });
}

void DelimitedRowSink::appendCells(std::span<const std::string_view> cells) {
    appendLine(number(), cells, std::string_view(&delimiter_, 1), lineEnd_,
               [&](std::string_view cell) { appendField(cell); });
}

}  // namespace quorvale
