#pragma once
// The ways the batch front end writes result rows, each a row sink that
// appends its bytes to a text buffer the caller owns and writes out: the
// saved-search line in the data code page, the text lines for a terminal or a
// program that reads lines (export/TextRowSink.h), three structured formats
// in UTF-8 (tab-separated values, CSV as RFC 4180 has it, one JSON object a
// line) and the records of a workbook (export/XlsxBook.h). Every format writes
// a cell as the exports do, cut to its first 255 bytes. A scan split into
// ranges gives each range a sink of its own over its own buffer. The same
// sinks write the listings of towns and streets, with columns of their own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/CodePage.h"
#include "base/ResultCells.h"
#include "export/ExportLine.h"
#include "export/FormattedOutput.h"
#include "search/RowSink.h"

namespace quorvale {

enum class RowFormat {
    saved,  // the Save search line: cells joined by the file separator, CR LF
    text,   // that line in UTF-8 for reading, LF, no control character raw
    tsv,
    csv,
    jsonl,
    xlsx,  // a workbook: only to a file
};

// A format as --format and --help name it: one entry per format, in the
// order --help gives them.
struct NamedRowFormat {
    std::string_view name;
    RowFormat format;
    std::string_view help;  // what it writes, for --help
};
std::span<const NamedRowFormat> namedRowFormats();

// The format --format NAME names.
std::optional<RowFormat> rowFormatNamed(std::string_view name);
// The name --format takes for `format`.
std::string_view rowFormatName(RowFormat format);
// The names, in the order --help gives them: "text, saved, ... or xlsx".
std::string rowFormatNameList(std::string_view lastJoin);

// What a sink's rows hold: a first column of a number, named here or empty
// for none (the query of a bulk search, a town's number, a street's index),
// then the cells' columns, by the names of the structured formats.
struct RowColumns {
    std::string_view numberColumn;
    std::span<const std::string_view> cellColumns;
};

// The structured formats' names of a row's cells: the keys of resultColumns
// (base/ResultCells.h), in cell order.
inline constexpr std::array<std::string_view, resultCellCount> rowColumnNames = [] {
    std::array<std::string_view, resultCellCount> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i] = resultColumns[i].key;
    }
    return keys;
}();
// The first column of a run over several criteria sets, and the listings'
// one cell.
inline constexpr std::string_view queryColumnName = "query";
inline constexpr std::string_view listedNameColumns[] = {"name"};

inline constexpr RowColumns resultRowColumns{{}, rowColumnNames};
inline constexpr RowColumns queryRowColumns{queryColumnName, rowColumnNames};
inline constexpr RowColumns townListColumns{"number", listedNameColumns};
inline constexpr RowColumns streetListColumns{"index", listedNameColumns};

// A sink that formats every row into `out`. With a number column, setNumber()
// tells the number of the rows that follow: the structured formats write it
// in the first column, the saved and text lines before the cells, with the
// separator.
class FormattedRowSink : public RowSink {
public:
    FormattedRowSink(std::string& out, const RowColumns& columns) : out_(out), columns_(columns) {}
    // The line that names the columns, where the format has one.
    virtual void appendHeader() {}
    void setNumber(std::int64_t number) { number_ = std::to_string(number); }
    // A row's cells, one for each of the columns' cells.
    virtual void appendCells(std::span<const std::string_view> cells) = 0;
    void appendRow(const ResultRow& row) final { appendCells(row.cells); }

protected:
    bool hasNumber() const { return !columns_.numberColumn.empty(); }
    const std::string& number() const { return number_; }
    const RowColumns& columns() const { return columns_; }

    // One line of a joined format: `first` (the number or its column's name)
    // when the columns have a number, then every cell through `append`,
    // `separator` between them, `lineEnd` after.
    template <typename AppendCell>
    void appendLine(std::string_view first, std::span<const std::string_view> cells, std::string_view separator,
                    std::string_view lineEnd, AppendCell append) {
        if (hasNumber()) {
            out_.append(first);
            out_.append(separator);
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) {
                out_.append(separator);
            }
            append(cells[i]);
        }
        out_.append(lineEnd);
    }

    std::string& out_;

private:
    RowColumns columns_;
    std::string number_ = "0";
};

// The structured formats: every byte of a cell becomes the UTF-8 text of its
// character in the data code page, or the format's escape for that
// character, through a table made once for the sink.
class StructuredRowSink : public FormattedRowSink {
public:
    StructuredRowSink(std::string& out, const CodePage& codePage, const RowColumns& columns);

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
// data code page. With a number column, the number and the separator come
// first.
class SavedLineSink : public FormattedRowSink {
public:
    SavedLineSink(std::string& out, std::string_view separator, const RowColumns& columns = resultRowColumns)
        : FormattedRowSink(out, columns), separator_(separator) {}
    void appendCells(std::span<const std::string_view> cells) override;

private:
    std::string separator_;
};

// Cells joined by one delimiter, a header line of the column names first, a
// line end after every line; how a cell is written is the format's.
class DelimitedRowSink : public StructuredRowSink {
public:
    DelimitedRowSink(std::string& out, const CodePage& codePage, const RowColumns& columns, char delimiter,
                     std::string_view lineEnd)
        : StructuredRowSink(out, codePage, columns), delimiter_(delimiter), lineEnd_(lineEnd) {}
    void appendHeader() override;
    void appendCells(std::span<const std::string_view> cells) override;

protected:
    virtual void appendField(std::string_view cell) { appendCell(cell); }

private:
    char delimiter_;
    std::string_view lineEnd_;
};

// Tab-separated values: tab, LF, CR and backslash as \t, \n, \r and \\.
class TsvSink : public DelimitedRowSink {
public:
    TsvSink(std::string& out, const CodePage& codePage, const RowColumns& columns);
};

// RFC 4180: commas, a cell in double quotes when it holds a comma, a quote, CR
// or LF (a quote doubled inside), CR LF after every line.
class CsvSink : public DelimitedRowSink {
public:
    CsvSink(std::string& out, const CodePage& codePage, const RowColumns& columns);

protected:
    void appendField(std::string_view cell) override;

private:
    std::array<bool, 256> needsQuotes_{};
};

// One JSON object a line, its keys in column order, the number as a number.
class JsonLinesSink : public StructuredRowSink {
public:
    JsonLinesSink(std::string& out, const CodePage& codePage, const RowColumns& columns);
    void appendCells(std::span<const std::string_view> cells) override;

private:
    std::vector<std::string> keys_;  // "phone":" and the like, a comma before all but the first
};

// For a count: no row is composed.
class CountOnlySink : public RowSink {
public:
    void appendRow(const ResultRow&) override {}
    bool wantsRows() const override { return false; }
};

// Passes every row to a formatting sink and writes the sink's buffer to
// `output` each time it holds `threshold` bytes or more, so that a run of any
// length keeps little in memory.
class WritingRowSink : public RowSink {
public:
    static constexpr std::size_t defaultThreshold = std::size_t{1} << 16;

    WritingRowSink(FormattedRowSink& format, std::string& buffer, FormattedOutput& output,
                   std::size_t threshold = defaultThreshold)
        : format_(format), buffer_(buffer), output_(output), threshold_(threshold) {}
    void appendRow(const ResultRow& row) override;
    // Writes what the buffer holds; false once the output has failed.
    bool writeOut();

private:
    FormattedRowSink& format_;
    std::string& buffer_;
    FormattedOutput& output_;
    std::size_t threshold_;
};

// The sink of `format` over `out`. `separator` is the file separator in the
// data code page (used by the saved and text lines).
std::unique_ptr<FormattedRowSink> makeRowSink(RowFormat format, std::string& out, const CodePage& codePage,
                                              std::string_view separator, const RowColumns& columns);
// The same for result rows; `queryColumn` adds the query as their number.
std::unique_ptr<FormattedRowSink> makeRowSink(RowFormat format, std::string& out, const CodePage& codePage,
                                              std::string_view separator, bool queryColumn = false);

// Appends `text` as a JSON string, quotes included. `text` is UTF-8.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace quorvale
