/*
 * Writes each row as one JSON object from pieces the constructor prepares once: the escapes for
 * cell bytes and the key text of each column. appendCells then only joins those pieces with the
 * number and the cells. appendJsonString escapes whole UTF-8 strings, and the constructor uses it
 * both for the keys and to derive the control character escapes.
 */
#include "export/JsonLinesSink.h"

#include <cstddef>

namespace quorvale {

JsonLinesSink::JsonLinesSink(std::string& out, const CodePage& codePage, const RowColumns& columns)
    : StructuredRowSink(out, codePage, columns), keys_(columns.cellColumns.size()) {
    for (char16_t character = 0; character < 0x20; ++character) {
        std::string escaped;
        appendJsonString(escaped, std::string(1, static_cast<char>(character)));
        escapeCharacter(character, std::string_view(escaped).substr(1, escaped.size() - 2));
    }
    escapeCharacter(u'"', "\\\"");
    escapeCharacter(u'\\', "\\\\");
    if (hasNumber()) {
        appendJsonString(numberKey_, columns.numberColumn);
        numberKey_ += ':';
    }
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        // A comma before every key but the first, or after the number. Not
        // assigned from a literal: GCC 12 at -O3 sees an overlapping copy
        // there (a false -Wrestrict).
        keys_[i].assign(i == 0 && !hasNumber() ? 0 : 1, ',');
        appendJsonString(keys_[i], columns.cellColumns[i]);
        keys_[i] += ":\"";
    }
}

void JsonLinesSink::appendCells(std::span<const std::string_view> cells) {
    out_ += '{';
    if (hasNumber()) {
        out_.append(numberKey_);
        out_.append(number());
    }
    // A key already ends with the opening quote of its value, so only the closing one is added
    // here. There must be no more cells than keys.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        out_.append(keys_[i]);
        appendCell(cells[i]);
        out_ += '"';
    }
    out_ += '}';
    out_.append(structuredLineEnd);
}

void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        // Unsigned, because a UTF-8 byte from 0x80 up can be negative as a char and would then
        // pass for a control character.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += hexDigits[byte >> 4];
                    out += hexDigits[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

}  // namespace quorvale
