/*
 * Turns the bytes of a cell into output text through a table of 256 entries. The constructor fills
 * it from the code page, escapeCharacter() overwrites entries for a format, and appendCell() reads
 * it, so escapes have to be set before cells are written.
 */
#include "export/StructuredRowSink.h"

#include <cstddef>

#include "export/ExportLine.h"

namespace quorvale {

StructuredRowSink::StructuredRowSink(std::string& out, const CodePage& codePage, const RowColumns& columns)
    : FormattedRowSink(out, columns), codePage_(codePage) {
    for (std::size_t byte = 0; byte < text_.size(); ++byte) {
        const auto bytes = std::string(1, static_cast<char>(byte));
        text_[byte] = codePage.toUtf8(bytes);
        asItIs_[byte] = text_[byte] == bytes;
    }
}

void StructuredRowSink::escapeCharacter(char16_t character, std::string_view replacement) {
    for (std::size_t byte = 0; byte < text_.size(); ++byte) {
        // More than one byte may decode to the character, so the search does not stop at a match.
        if (codePage_.toUnicode(static_cast<unsigned char>(byte)) == character) {
            text_[byte] = replacement;
            asItIs_[byte] = false;
        }
    }
}

void StructuredRowSink::appendCell(std::string_view cell) {
    cell = exportCell(cell);
    std::size_t start = 0;
    while (start < cell.size()) {
        std::size_t end = start;
        while (end < cell.size() && asItIs_[static_cast<unsigned char>(cell[end])]) {
            ++end;
        }
        // With tab escaped as \t, the cell a, tab, b goes out as the run a, the table's text, then
        // the run b.
        out_.append(cell.data() + start, end - start);
        if (end == cell.size()) {
            break;
        }
        out_.append(text_[static_cast<unsigned char>(cell[end])]);
        start = end + 1;
    }
}

}  // namespace quorvale
