#pragma once
// The base of the ways the batch front end writes result rows: a row sink
// that appends its bytes to a text buffer the caller owns and writes out.
// Every format writes a cell as the exports do, cut to its first 255 bytes
// (export/ExportLine.h). A scan split into ranges gives each range a sink of
// its own over its own buffer. The formats and the names --format takes are
// export/RowFormatTable.h.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "export/RowColumns.h"
#include "search/RowSink.h"

namespace quorvale {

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

}  // namespace quorvale
