#pragma once
// The xlsx format, for spreadsheets: a workbook written by libxlsxwriter in
// its constant-memory mode (one row in memory, the rest in temporary files),
// so that memory stays the same whatever the row count. One sheet, its first
// row the structured formats' column names in bold, frozen, with an
// autofilter; columns as wide as their longest cell; every cell a string (a
// text is never read as a number, a date or a formula), but for the first
// column's number (a query, a town's number, a street's index), which is a
// number. Past the rows one sheet holds, the rows go on in a further sheet
// with the header again. A line break in a cell is stored as LF, whether it
// came as CR LF, CR or LF. Characters that XML cannot hold and an underscore
// that would start an escape are written in the format's own escape,
// _xHHHH_, which spreadsheets read back as the character.
//
// Rows reach the book as the records that XlsxRowSink (export/XlsxRowSink.h)
// appends to a buffer (export/XlsxRecords.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/FormattedOutput.h"
#include "export/RowColumns.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace quorvale {

class XlsxBook : public FormattedOutput {
public:
    // The rows a sheet holds under its header: a sheet has 1,048,576.
    static constexpr std::uint32_t sheetRowLimit = 1048575;
    // The widest a column is made, in characters: a cell of 255 bytes would
    // otherwise fill the screen.
    static constexpr double widestColumn = 80;

    explicit XlsxBook(const RowColumns& columns, std::uint32_t rowsPerSheet = sheetRowLimit);
    ~XlsxBook() override;
    XlsxBook(const XlsxBook&) = delete;
    XlsxBook& operator=(const XlsxBook&) = delete;

    // Starts the workbook that close() writes to `path`; the temporary files
    // go to `temporaryFolder`. False, with the reason, when it cannot start.
    bool open(const std::string& path, const std::string& temporaryFolder);
    // Records of XlsxRowSink, in any pieces.
    bool write(std::string_view records) override;
    // Writes the workbook's file.
    bool close() override;
    int error() const override { return error_; }
    std::string errorText() const override;
    std::uint64_t rowCount() const { return rowCount_; }

private:
    // Takes the records in `bytes` that are whole; the length taken.
    std::size_t takeRecords(std::string_view bytes);
    bool startSheet();
    void finishSheet();
    void writeCell(std::uint32_t column, std::string_view text);
    void fail(int error, int libraryError);

    std::vector<std::string_view> columnNames_;
    bool hasNumber_;
    std::uint32_t rowsPerSheet_;
    std::string temporaryFolder_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* bold_ = nullptr;
    std::uint32_t sheetRows_ = 0;  // rows under the current sheet's header
    std::vector<double> widths_;   // per column, the widest text of the sheet
    std::uint64_t rowCount_ = 0;
    std::string pending_;  // the start of a record not yet whole
    std::string escaped_;
    int error_ = 0;
    int libraryError_ = 0;
};

}  // namespace quorvale
