/*
 * Writes cells and column names as comma-separated fields, quoting those that need it. Cells are
 * in the code page, so the constructor tabulates for each byte whether its character forces
 * quotes; names are UTF-8 and are searched directly.
 */
#include "export/CsvSink.h"

#include <algorithm>
#include <cstddef>

#include "export/ExportLine.h"

namespace quorvale {

namespace {

constexpr std::string_view csvLineEnd = "\r\n";

}  // namespace

CsvSink::CsvSink(std::string& out, const CodePage& codePage, const RowColumns& columns)
    : DelimitedRowSink(out, codePage, columns, ',', csvLineEnd) {
    escapeCharacter(u'"', "\"\"");
    for (std::size_t byte = 0; byte < needsQuotes_.size(); ++byte) {
        const char16_t character = codePage.toUnicode(static_cast<unsigned char>(byte));
        needsQuotes_[byte] = character == u',' || character == u'"' || character == u'\r' || character == u'\n';
    }
}

// A cell holding a comma, a quote or a line break goes in quotes, its quotes
// doubled.
void CsvSink::appendField(std::string_view cell) {
    // The quote test below must see the text that appendCell writes, so exportCell comes first.
    cell = exportCell(cell);
    const bool quoted =
        std::any_of(cell.begin(), cell.end(), [&](char c) { return needsQuotes_[static_cast<unsigned char>(c)]; });
    if (quoted) {
        out_ += '"';
    }
    appendCell(cell);
    if (quoted) {
        out_ += '"';
    }
}

void CsvSink::appendName(std::string_view name) {
    // Bytes of a multi-byte UTF-8 character are all 0x80 or above, so none is mistaken for one of
    // these.
    if (name.find_first_of(",\"\r\n") == std::string_view::npos) {
        out_.append(name);
        return;
    }
    out_ += '"';
    for (const char c : name) {
        out_.append(c == '"' ? std::string_view("\"\"") : std::string_view(&c, 1));
    }
    out_ += '"';
}

}  // namespace quorvale
