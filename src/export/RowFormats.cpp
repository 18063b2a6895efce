#include "export/RowFormats.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <utility>

namespace quorvale {

namespace {

constexpr std::string_view structuredLineEnd = "\n";
constexpr std::string_view csvLineEnd = "\r\n";

// The cells as the exports write them.
std::array<std::string_view, resultCellCount> exportCells(const ResultRow& row) {
    std::array<std::string_view, resultCellCount> cells;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i] = exportCell(row.cells[i]);
    }
    return cells;
}

// Every line break inside a cell (CR LF, LF or CR alone) as one blank.
void appendWithoutLineBreaks(std::string& out, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += ' ';
            i += c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        } else {
            out += c;
            ++i;
        }
    }
}

}  // namespace

namespace {

constexpr std::array<std::pair<std::string_view, RowFormat>, 4> namedFormats{{
    {"saved", RowFormat::saved},
    {"tsv", RowFormat::tsv},
    {"csv", RowFormat::csv},
    {"jsonl", RowFormat::jsonl},
}};

}  // namespace

std::optional<RowFormat> rowFormatNamed(std::string_view name) {
    for (const auto& [formatName, format] : namedFormats) {
        if (formatName == name) {
            return format;
        }
    }
    return std::nullopt;
}

std::string_view rowFormatName(RowFormat format) {
    for (const auto& [formatName, named] : namedFormats) {
        if (named == format) {
            return formatName;
        }
    }
    return {};
}

StructuredRowSink::StructuredRowSink(std::string& out, const CodePage& codePage, bool queryColumn)
    : FormattedRowSink(out, queryColumn), codePage_(codePage) {
    for (std::size_t byte = 0; byte < text_.size(); ++byte) {
        const auto bytes = std::string(1, static_cast<char>(byte));
        text_[byte] = codePage.toUtf8(bytes);
        asItIs_[byte] = text_[byte] == bytes;
    }
}

void StructuredRowSink::escapeCharacter(char16_t character, std::string_view replacement) {
    for (std::size_t byte = 0; byte < text_.size(); ++byte) {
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
        out_.append(cell.data() + start, end - start);
        if (end == cell.size()) {
            break;
        }
        out_.append(text_[static_cast<unsigned char>(cell[end])]);
        start = end + 1;
    }
}

void SavedLineSink::appendRow(const ResultRow& row) {
    if (queryColumn()) {
        out_.append(query());
        out_.append(separator_);
    }
    appendExportLine(out_, exportCells(row), separator_, fileLineEnd);
}

ReadableLineSink::ReadableLineSink(std::string& out, const CodePage& codePage, std::string_view separator,
                                   bool queryColumn)
    : FormattedRowSink(out, queryColumn), codePage_(codePage), separator_(codePage.toUtf8(separator)) {}

void ReadableLineSink::appendRow(const ResultRow& row) {
    if (queryColumn()) {
        out_.append(query());
        out_.append(separator_);
    }
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        if (i > 0) {
            out_.append(separator_);
        }
        decoded_.clear();
        codePage_.appendUtf8(exportCell(row.cells[i]), decoded_);
        appendWithoutLineBreaks(out_, decoded_);
    }
    out_.append(clipboardLineEnd);
}

void DelimitedRowSink::appendHeader() {
    if (queryColumn()) {
        out_.append(queryColumnName);
        out_ += delimiter_;
    }
    for (const ResultColumn& column : resultColumns) {
        if (column.cell != 0) {
            out_ += delimiter_;
        }
        out_.append(column.key);
    }
    out_.append(lineEnd_);
}

void DelimitedRowSink::appendRow(const ResultRow& row) {
    if (queryColumn()) {
        out_.append(query());
        out_ += delimiter_;
    }
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        if (i > 0) {
            out_ += delimiter_;
        }
        appendField(row.cells[i]);
    }
    out_.append(lineEnd_);
}

TsvSink::TsvSink(std::string& out, const CodePage& codePage, bool queryColumn)
    : DelimitedRowSink(out, codePage, queryColumn, '\t', structuredLineEnd) {
    escapeCharacter(u'\t', "\\t");
    escapeCharacter(u'\n', "\\n");
    escapeCharacter(u'\r', "\\r");
    escapeCharacter(u'\\', "\\\\");
}

CsvSink::CsvSink(std::string& out, const CodePage& codePage, bool queryColumn)
    : DelimitedRowSink(out, codePage, queryColumn, ',', csvLineEnd) {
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

JsonLinesSink::JsonLinesSink(std::string& out, const CodePage& codePage, bool queryColumn)
    : StructuredRowSink(out, codePage, queryColumn) {
    for (char16_t character = 0; character < 0x20; ++character) {
        std::string escaped;
        appendJsonString(escaped, std::string(1, static_cast<char>(character)));
        escapeCharacter(character, std::string_view(escaped).substr(1, escaped.size() - 2));
    }
    escapeCharacter(u'"', "\\\"");
    escapeCharacter(u'\\', "\\\\");
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        // A comma before every key but the first. Not assigned from a literal:
        // GCC 12 at -O3 sees an overlapping copy there (a false -Wrestrict).
        keys_[i].assign(i == 0 ? 0 : 1, ',');
        appendJsonString(keys_[i], resultColumns[i].key);
        keys_[i] += ":\"";
    }
}

void JsonLinesSink::appendRow(const ResultRow& row) {
    out_ += '{';
    if (queryColumn()) {
        appendJsonString(out_, queryColumnName);
        out_ += ':';
        out_.append(query());
        out_ += ',';
    }
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        out_.append(keys_[i]);
        appendCell(row.cells[i]);
        out_ += '"';
    }
    out_ += '}';
    out_.append(structuredLineEnd);
}

void WritingRowSink::appendRow(const ResultRow& row) {
    format_.appendRow(row);
    if (buffer_.size() >= threshold_) {
        writeOut();
    }
}

bool WritingRowSink::writeOut() {
    const bool written = file_.write(buffer_);
    buffer_.clear();
    return written;
}

std::unique_ptr<FormattedRowSink> makeRowSink(RowFormat format, std::string& out, const CodePage& codePage,
                                              std::string_view separator, bool queryColumn) {
    switch (format) {
    case RowFormat::saved:
        return std::make_unique<SavedLineSink>(out, separator, queryColumn);
    case RowFormat::readable:
        return std::make_unique<ReadableLineSink>(out, codePage, separator, queryColumn);
    case RowFormat::tsv:
        return std::make_unique<TsvSink>(out, codePage, queryColumn);
    case RowFormat::csv:
        return std::make_unique<CsvSink>(out, codePage, queryColumn);
    case RowFormat::jsonl:
        return std::make_unique<JsonLinesSink>(out, codePage, queryColumn);
    }
    return nullptr;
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
