#pragma once
// The ways the batch front end writes result rows, each a row sink that
// appends its bytes to a text buffer the caller owns and writes out: the
// saved-search line in the data code page, the same line made readable on a
// terminal, and three structured formats in UTF-8 (tab-separated values, CSV
// as RFC 4180 has it, one JSON object a line). Every format writes a cell as
// the exports do, cut to its first 255 bytes. A scan split into ranges gives
// each range a sink of its own over its own buffer.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/CodePage.h"
#include "base/ResultCells.h"
#include "export/ExportLine.h"
#include "search/RowSink.h"

namespace quorvale {

enum class RowFormat {
    saved,     // the Save search line: cells joined by the file separator, CR LF
    readable,  // that line in UTF-8, LF, a line break inside a cell as a blank
    tsv,
    csv,
    jsonl,
};

// The format's name on the command line; the readable lines have none.
std::optional<RowFormat> rowFormatNamed(std::string_view name);
// The name --format takes for `format`; empty for one that has none.
std::string_view rowFormatName(RowFormat format);

// The name of the structured formats' first column in a run over several
// criteria sets; the others are the keys of resultColumns (base/ResultCells.h).
inline constexpr std::string_view queryColumnName = "query";

// A sink that formats every row into `out`. The rows of a run over several
// criteria sets carry the set's number: setQuery() tells the number of the
// rows that follow, which the structured formats write in a first column (key
// "query") when they were made with one.
class FormattedRowSink : public RowSink {
public:
    explicit FormattedRowSink(std::string& out, bool queryColumn = false) : out_(out), queryColumn_(queryColumn) {}
    // The line that names the columns, where the format has one.
    virtual void appendHeader() {}
    void setQuery(int number) { query_ = std::to_string(number); }

protected:
    bool queryColumn() const { return queryColumn_; }
    const std::string& query() const { return query_; }

    std::string& out_;

private:
    bool queryColumn_;
    std::string query_ = "0";
};

// The structured formats: every byte of a cell becomes the UTF-8 text of its
// character in the data code page, or the format's escape for that
// character, through a table made once for the sink.
class StructuredRowSink : public FormattedRowSink {
public:
    StructuredRowSink(std::string& out, const CodePage& codePage, bool queryColumn);

protected:
    // Writes `replacement` for every byte that stands for `character`.
    void escapeCharacter(char16_t character, std::string_view replacement);
    // The cell cut as the exports cut it, each byte through the table.
    void appendCell(std::string_view cell);
    const CodePage& codePage() const { return codePage_; }

private:
    const CodePage& codePage_;
    std::array<std::string, 256> text_;
    std::array<bool, 256> asItIs_{};  // the byte is its own text: runs of them are copied at once
};

// The line the window's Save search writes for the row; `separator` is in the
// data code page. With the query column, the query's number and the separator
// come first.
class SavedLineSink : public FormattedRowSink {
public:
    SavedLineSink(std::string& out, std::string_view separator, bool queryColumn = false)
        : FormattedRowSink(out, queryColumn), separator_(separator) {}
    void appendRow(const ResultRow& row) override;

private:
    std::string separator_;
};

// The saved line decoded for a person at a terminal, the query first as there.
class ReadableLineSink : public FormattedRowSink {
public:
    ReadableLineSink(std::string& out, const CodePage& codePage, std::string_view separator,
                     bool queryColumn = false);
    void appendRow(const ResultRow& row) override;

private:
    const CodePage& codePage_;
    std::string separator_;  // UTF-8
    std::string decoded_;
};

// Cells joined by one delimiter, a header line of the column names first, a
// line end after every line; how a cell is written is the format's.
class DelimitedRowSink : public StructuredRowSink {
public:
    DelimitedRowSink(std::string& out, const CodePage& codePage, bool queryColumn, char delimiter,
                     std::string_view lineEnd)
        : StructuredRowSink(out, codePage, queryColumn), delimiter_(delimiter), lineEnd_(lineEnd) {}
    void appendHeader() override;
    void appendRow(const ResultRow& row) override;

protected:
    virtual void appendField(std::string_view cell) { appendCell(cell); }

private:
    char delimiter_;
    std::string_view lineEnd_;
};

// Tab-separated values: tab, LF, CR and backslash as \t, \n, \r and \\.
class TsvSink : public DelimitedRowSink {
public:
    TsvSink(std::string& out, const CodePage& codePage, bool queryColumn);
};

// RFC 4180: commas, a cell in double quotes when it holds a comma, a quote, CR
// or LF (a quote doubled inside), CR LF after every line.
class CsvSink : public DelimitedRowSink {
public:
    CsvSink(std::string& out, const CodePage& codePage, bool queryColumn);

protected:
    void appendField(std::string_view cell) override;

private:
    std::array<bool, 256> needsQuotes_{};
};

// One JSON object a line, its keys in column order, the query as a number.
class JsonLinesSink : public StructuredRowSink {
public:
    JsonLinesSink(std::string& out, const CodePage& codePage, bool queryColumn);
    void appendRow(const ResultRow& row) override;

private:
    std::array<std::string, resultCellCount> keys_;  // "phone":" and the like, a comma before all but the first
};

// For a count: no row is composed.
class CountOnlySink : public RowSink {
public:
    void appendRow(const ResultRow&) override {}
    bool wantsRows() const override { return false; }
};

// Passes every row to a formatting sink and writes the sink's buffer to
// `file` each time it holds `threshold` bytes or more, so that a run of any
// length keeps little in memory.
class WritingRowSink : public RowSink {
public:
    static constexpr std::size_t defaultThreshold = std::size_t{1} << 16;

    WritingRowSink(FormattedRowSink& format, std::string& buffer, ExportFile& file,
                   std::size_t threshold = defaultThreshold)
        : format_(format), buffer_(buffer), file_(file), threshold_(threshold) {}
    void appendRow(const ResultRow& row) override;
    // Writes what the buffer holds; false once the file has failed.
    bool writeOut();

private:
    FormattedRowSink& format_;
    std::string& buffer_;
    ExportFile& file_;
    std::size_t threshold_;
};

// The sink of `format` over `out`. `separator` is the file separator in the
// data code page (used by the saved and readable lines); `queryColumn` adds
// the query: a first column of the structured formats, the number and the
// separator before the saved and readable lines.
std::unique_ptr<FormattedRowSink> makeRowSink(RowFormat format, std::string& out, const CodePage& codePage,
                                              std::string_view separator, bool queryColumn = false);

// Appends `text` as a JSON string, quotes included. `text` is UTF-8.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace quorvale
