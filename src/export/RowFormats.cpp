/*
 * Formats result rows as bytes in a string the caller owns. makeRowSink() picks the sink for a
 * format, and WritingRowSink passes the string on to an output whenever it has grown enough. The
 * structured sinks share a table with one entry per byte value: StructuredRowSink fills it from
 * the code page, the derived constructors then put their escapes over it, and appendCell() only
 * looks bytes up. The number set by setNumber() holds for the rows after it until it is set again.
 */
#include "export/RowFormats.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <utility>

#include "export/TextRowSink.h"
#include "export/XlsxBook.h"

namespace quorvale {

namespace {

constexpr std::string_view structuredLineEnd = "\n";
constexpr std::string_view csvLineEnd = "\r\n";

}  // namespace

namespace {

// Name lookup, the reverse lookup and the name list all read this table, the list in this order. A
// new format needs an entry here and a case in makeRowSink().
constexpr std::array<NamedRowFormat, 6> namedFormats{{
    {"text", RowFormat::text,
     "the default, on a terminal and in a pipe alike: the saved line in UTF-8, one row a line ended by LF, the "
     "cells joined by the file separator, a line break inside a cell shown as a blank, and no control character "
     "written as it is: C0 controls but tab, DEL and C1 controls (the code page's undefined bytes among them) as "
     "\\xHH, a backslash as \\\\"},
    {"saved", RowFormat::saved,
     "the line the window's Save search writes, in the data files' code page, CR LF (a pipe received it by "
     "default before text became the default)"},
    {"tsv", RowFormat::tsv, "UTF-8, tab-separated, a header line; \\t \\n \\r \\\\ escaped"},
    {"csv", RowFormat::csv, "UTF-8, RFC 4180, a header line"},
    {"jsonl", RowFormat::jsonl, "UTF-8, one JSON object a line"},
    {"xlsx", RowFormat::xlsx,
     "a workbook, only to a file (--output, or a standard output that is a file): the header bold and frozen "
     "with a filter, every cell a string (never a number, a date or a formula), a further sheet after 1,048,575 "
     "rows"},
}};

}  // namespace

std::span<const NamedRowFormat> namedRowFormats() { return namedFormats; }

std::optional<RowFormat> rowFormatNamed(std::string_view name) {
    for (const NamedRowFormat& named : namedFormats) {
        if (named.name == name) {
            return named.format;
        }
    }
    return std::nullopt;
}

std::string_view rowFormatName(RowFormat format) {
    for (const NamedRowFormat& named : namedFormats) {
        if (named.format == format) {
            return named.name;
        }
    }
    return {};
}

// With " or " as lastJoin the result is "text, saved, tsv, csv, jsonl or xlsx".
std::string rowFormatNameList(std::string_view lastJoin) {
    std::string list;
    for (std::size_t i = 0; i < namedFormats.size(); ++i) {
        list += i == 0 ? "" : i + 1 == namedFormats.size() ? std::string(lastJoin) : ", ";
        list += namedFormats[i].name;
    }
    return list;
}

StructuredRowSink::StructuredRowSink(std::string& out, const CodePage& codePage, const RowColumns& columns)
    : FormattedRowSink(out, columns), codePage_(codePage) {
    // A byte whose UTF-8 text is the same single byte is marked in asItIs_, so that appendCell()
    // can copy it without the table.
    for (std::size_t byte = 0; byte < text_.size(); ++byte) {
        const auto bytes = std::string(1, static_cast<char>(byte));
        text_[byte] = codePage.toUtf8(bytes);
        asItIs_[byte] = text_[byte] == bytes;
    }
}

// Compares decoded characters, not byte values, so the escapes hold in any code page and cover
// several bytes that decode alike. The mark in asItIs_ has to go as well, or appendCell() would
// copy the byte raw and pass over the replacement.
void StructuredRowSink::escapeCharacter(char16_t character, std::string_view replacement) {
    for (std::size_t byte = 0; byte < text_.size(); ++byte) {
        if (codePage_.toUnicode(static_cast<unsigned char>(byte)) == character) {
            text_[byte] = replacement;
            asItIs_[byte] = false;
        }
    }
}

void StructuredRowSink::appendCell(std::string_view cell) {
    // The cut counts bytes of the data code page, before decoding and escaping, so the text
    // written can be longer than 255 bytes.
    cell = exportCell(cell);
    std::size_t start = 0;
    while (start < cell.size()) {
        std::size_t end = start;
        // With the TSV escapes, a cell of "ab", a tab and "c" is written as the run "ab", the
        // table's \t, then the run "c". A run that reaches the end leaves the loop before
        // cell[end] is read.
        while (end < cell.size() && asItIs_[static_cast<unsigned char>(cell[end])]) {
            ++end;
        }
        out_.append(cell.data() + start, end - start);
        if (end == cell.size()) {
            break;
        }
        out_.append(text_[static_cast<unsigned char>(cell[end])]);
        start = end + 1;
    }
}

// No table here: the cells stay in the data code page, byte for byte, and only the cut applies.
void SavedLineSink::appendCells(std::span<const std::string_view> cells) {
    appendLine(number(), cells, separator_, fileLineEnd, [&](std::string_view cell) { out_.append(exportCell(cell)); });
}

// appendLine() leaves out the number column's name when it is empty, just as it leaves out the
// number in the rows, so header and rows keep the same count of fields.
void DelimitedRowSink::appendHeader() {
    appendLine(columns().numberColumn, columns().cellColumns, std::string_view(&delimiter_, 1), lineEnd_,
               [&](std::string_view name) { out_.append(name); });
}

void DelimitedRowSink::appendCells(std::span<const std::string_view> cells) {
    // Cells go through the virtual appendField(), where CSV adds its quotes; the number is written
    // bare.
    appendLine(number(), cells, std::string_view(&delimiter_, 1), lineEnd_,
               [&](std::string_view cell) { appendField(cell); });
}

TsvSink::TsvSink(std::string& out, const CodePage& codePage, const RowColumns& columns)
    : DelimitedRowSink(out, codePage, columns, '\t', structuredLineEnd) {
    escapeCharacter(u'\t', "\\t");
    escapeCharacter(u'\n', "\\n");
    escapeCharacter(u'\r', "\\r");
    // The backslash is escaped too, so that a cell holding a backslash and an "n" reads back
    // differently from one holding a line feed.
    escapeCharacter(u'\\', "\\\\");
}

CsvSink::CsvSink(std::string& out, const CodePage& codePage, const RowColumns& columns)
    : DelimitedRowSink(out, codePage, columns, ',', csvLineEnd) {
    // Doubling is left to the table, so appendField() has only the outer quotes to add.
    escapeCharacter(u'"', "\"\"");
    for (std::size_t byte = 0; byte < needsQuotes_.size(); ++byte) {
        const char16_t character = codePage.toUnicode(static_cast<unsigned char>(byte));
        needsQuotes_[byte] = character == u',' || character == u'"' || character == u'\r' || character == u'\n';
    }
}

// A cell holding a comma, a quote or a line break goes in quotes, its quotes
// doubled.
void CsvSink::appendField(std::string_view cell) {
    cell = exportCell(cell);
    // Decided on the cut cell: a comma after byte 255 brings no quotes. A cell a"b becomes "a""b",
    // and a,b becomes "a,b".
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

JsonLinesSink::JsonLinesSink(std::string& out, const CodePage& codePage, const RowColumns& columns)
    : StructuredRowSink(out, codePage, columns), keys_(columns.cellColumns.size()) {
    for (char16_t character = 0; character < 0x20; ++character) {
        std::string escaped;
        appendJsonString(escaped, std::string(1, static_cast<char>(character)));
        escapeCharacter(character, std::string_view(escaped).substr(1, escaped.size() - 2));
    }
    escapeCharacter(u'"', "\\\"");
    escapeCharacter(u'\\', "\\\\");
    // Each key ends with the opening quote of its value, which leaves appendCells() to add the
    // cell and the closing quote.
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
        appendJsonString(out_, columns().numberColumn);
        out_ += ':';
        out_.append(number());
    }
    // Takes a key for every cell, so a row may not have more cells than the columns given to the
    // constructor.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        out_.append(keys_[i]);
        appendCell(cells[i]);
        out_ += '"';
    }
    out_ += '}';
    out_.append(structuredLineEnd);
}

void WritingRowSink::appendRow(const ResultRow& row) {
    format_.appendRow(row);
    // Checked after a whole row, so a row is never split between two writes and the buffer can
    // pass the threshold by part of a row. A failed write is not reported here; the output keeps
    // it, and a later writeOut() returns false.
    if (buffer_.size() >= threshold_) {
        writeOut();
    }
}

// The caller has to call this once more after the last row, for what stayed below the threshold.
// The buffer is emptied even after a failure, so that it cannot grow through the rest of a run.
bool WritingRowSink::writeOut() {
    const bool written = output_.write(buffer_);
    buffer_.clear();
    return written;
}

std::unique_ptr<FormattedRowSink> makeRowSink(RowFormat format, std::string& out, const CodePage& codePage,
                                              std::string_view separator, const RowColumns& columns) {
    // There is no default case, so a compiler that checks switches over enums can point out a
    // format without a sink.
    switch (format) {
    case RowFormat::saved:
        return std::make_unique<SavedLineSink>(out, separator, columns);
    case RowFormat::text:
        return std::make_unique<TextRowSink>(out, codePage, separator, columns);
    case RowFormat::tsv:
        return std::make_unique<TsvSink>(out, codePage, columns);
    case RowFormat::csv:
        return std::make_unique<CsvSink>(out, codePage, columns);
    case RowFormat::jsonl:
        return std::make_unique<JsonLinesSink>(out, codePage, columns);
    case RowFormat::xlsx:
        return std::make_unique<XlsxRowSink>(out, codePage, columns);
    }
    return nullptr;
}

std::unique_ptr<FormattedRowSink> makeRowSink(RowFormat format, std::string& out, const CodePage& codePage,
                                              std::string_view separator, bool queryColumn) {
    return makeRowSink(format, out, codePage, separator, queryColumn ? queryRowColumns : resultRowColumns);
}

void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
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
