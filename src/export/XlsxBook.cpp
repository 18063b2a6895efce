/*
 * Builds a workbook from a stream of row records. open() creates it with its first sheet, write()
 * passes records to takeRecords(), which writes the cells and moves to a further sheet when one is
 * full, and close() writes the file. A piece may end inside a record, whose beginning then waits
 * in pending_ for the next write(). After a failure write() returns false, and close() drops the
 * workbook without writing it.
 */
#include "export/XlsxBook.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <xlsxwriter.h>

#include "export/XlsxRecords.h"

namespace quorvale {

namespace {

// libxlsxwriter writes lines of its own to standard error when it fails;
// the book reports the failure itself, as the program's messages are
// written, so those lines go nowhere while it works on the file.
class QuietStandardError {
public:
    QuietStandardError() : saved_(::dup(STDERR_FILENO)) {
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && nowhere >= 0) {
            // Text already buffered belongs on the real standard error, so it is flushed before
            // the descriptor changes.
            std::fflush(stderr);
            ::dup2(nowhere, STDERR_FILENO);
        }
        if (nowhere >= 0) {
            ::close(nowhere);
        }
    }
    ~QuietStandardError() {
        if (saved_ >= 0) {
            // What the library may have left in the buffer goes to /dev/null before the old
            // descriptor returns. These objects nest, as in open() and startSheet(): the inner one
            // restores /dev/null, the outer one the real target.
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_;
};

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// An underscore that a spreadsheet would read as the start of _xHHHH_.
bool startsEscape(std::string_view text, std::size_t at) {
    // _x0041_ has the seven characters needed, and writeCell() turns it into _x005F_x0041_; _x41_
    // stays as it is.
    return text.size() - at >= 7 && text[at + 1] == 'x' &&
           std::all_of(text.begin() + static_cast<long>(at) + 2, text.begin() + static_cast<long>(at) + 6,
                       isHexDigit) &&
           text[at + 6] == '_';
}

// Characters, not bytes: the width a spreadsheet gives a text.
double widthOf(std::string_view utf8) {
    // Continuation bytes of UTF-8 (10xxxxxx) are not counted, so é, two bytes long, has width 1.
    return static_cast<double>(std::count_if(utf8.begin(), utf8.end(),
                                             [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

// columnNames_ holds views, so the names' text must outlive the book. The limit is at least 1:
// with 0, takeRecords() would change sheets before the first row and then not again.
XlsxBook::XlsxBook(const RowColumns& columns, std::uint32_t rowsPerSheet)
    : hasNumber_(!columns.numberColumn.empty()), rowsPerSheet_(std::max<std::uint32_t>(rowsPerSheet, 1)) {
    if (hasNumber_) {
        columnNames_.push_back(columns.numberColumn);
    }
    columnNames_.insert(columnNames_.end(), columns.cellColumns.begin(), columns.cellColumns.end());
}

XlsxBook::~XlsxBook() {
    if (book_ != nullptr) {
        lxw_workbook_free(book_);
    }
}

void XlsxBook::fail(int error, int libraryError) {
    // The first failure is kept, as later ones may merely follow from it. EIO replaces a missing
    // errno, because error_ 0 means no failure.
    if (error_ == 0) {
        error_ = error != 0 ? error : EIO;
        libraryError_ = libraryError;
    }
}

std::string XlsxBook::errorText() const {
    if (libraryError_ == 0) {
        return std::strerror(error_);
    }
    std::string text = lxw_strerror(static_cast<lxw_error>(libraryError_));
    // The system's text is added in brackets unless it is EIO, which fail() also sets when errno
    // gave no reason.
    return error_ != EIO ? text + " (" + std::strerror(error_) + ")" : text;
}

bool XlsxBook::open(const std::string& path, const std::string& temporaryFolder) {
    temporaryFolder_ = temporaryFolder;
    lxw_workbook_options options{};
    // In this mode a row is flushed once a later one begins, so cells must be written row by row,
    // downwards.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = temporaryFolder_.empty() ? nullptr : temporaryFolder_.data();
    errno = 0;
    const QuietStandardError quiet;
    book_ = workbook_new_opt(path.c_str(), &options);
    if (book_ == nullptr) {
        fail(errno, LXW_ERROR_MEMORY_MALLOC_FAILED);
        return false;
    }
    bold_ = workbook_add_format(book_);
    format_set_bold(bold_);
    return startSheet();
}

bool XlsxBook::startSheet() {
    errno = 0;
    {
        const QuietStandardError quiet;
        sheet_ = workbook_add_worksheet(book_, nullptr);
    }
    if (sheet_ == nullptr) {
        // A sheet's temporary file could not be made.
        fail(errno, LXW_ERROR_CREATING_TMPFILE);
        return false;
    }
    sheetRows_ = 0;
    widths_.assign(columnNames_.size(), 0);
    for (std::uint32_t column = 0; column < columnNames_.size(); ++column) {
        worksheet_write_string(sheet_, 0, static_cast<lxw_col_t>(column), std::string(columnNames_[column]).c_str(),
                               bold_);
        // Room for the filter's button beside the name.
        widths_[column] = widthOf(columnNames_[column]) + 3;
    }
    worksheet_freeze_panes(sheet_, 1, 0);
    return true;
}

void XlsxBook::finishSheet() {
    const auto lastColumn = static_cast<lxw_col_t>(columnNames_.size() - 1);
    worksheet_autofilter(sheet_, 0, 0, sheetRows_, lastColumn);
    for (std::uint32_t column = 0; column < widths_.size(); ++column) {
        // A longest text of 20 characters gives width 21, one of 100 is held to 80.
        worksheet_set_column(sheet_, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                             std::min(widths_[column] + 1, widestColumn), nullptr);
    }
}

void XlsxBook::writeCell(std::uint32_t column, std::string_view text) {
    widths_[column] = std::max(widths_[column], widthOf(text));
    if (text.empty()) {
        return;  // an empty cell stays empty
    }
    // libxlsxwriter takes a C string and writes the other control
    // characters as _xHHHH_ itself. A line break is stored as spreadsheets
    // store their own, LF: CR LF and a lone CR as well.
    escaped_.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            // Before an LF the CR is dropped, and the LF is copied on the next turn.
            if (i + 1 == text.size() || text[i + 1] != '\n') {
                escaped_ += '\n';
            }
        } else if (text[i] == '\0') {
            // A NUL would end the C string and lose the rest of the cell.
            escaped_ += "_x0000_";
        } else if (text[i] == '_' && startsEscape(text, i)) {
            escaped_ += "_x005F_";
        } else {
            escaped_ += text[i];
        }
    }
    const lxw_error written =
        worksheet_write_string(sheet_, sheetRows_, static_cast<lxw_col_t>(column), escaped_.c_str(), nullptr);
    if (written != LXW_NO_ERROR) {
        fail(EIO, written);
    }
}

std::size_t XlsxBook::takeRecords(std::string_view bytes) {
    const std::size_t textColumns = columnNames_.size() - (hasNumber_ ? 1 : 0);
    std::size_t taken = 0;
    while (error_ == 0) {
        // A record is whole when its number and every cell's text are there.
        std::size_t end = taken + (hasNumber_ ? xlsxNumberBytes : 0);
        for (std::size_t cell = 0; cell < textColumns && end <= bytes.size(); ++cell) {
            // With two text columns and no number, the bytes 02 00 a b 00 00 move end from 0 to 4
            // to 6, a whole record. Without the last byte the second length does not fit, end
            // becomes size + 1 and nothing is taken.
            end = end + xlsxLengthBytes > bytes.size()
                      ? bytes.size() + 1
                      : end + xlsxLengthBytes + readLittleEndian(bytes.substr(end, xlsxLengthBytes));
        }
        // end == taken happens when there are no columns; without this test such empty records
        // would loop for ever.
        if (end > bytes.size() || end == taken) {
            return taken;
        }
        // The sheet changes when a further row is ready, so an exactly full last sheet is not
        // followed by an empty one.
        if (sheetRows_ == rowsPerSheet_) {
            finishSheet();
            if (!startSheet()) {
                return taken;
            }
        }
        // Row 0 is the header, so the count after the increment is also the row's index.
        ++sheetRows_;
        ++rowCount_;
        std::size_t at = taken;
        std::uint32_t column = 0;
        if (hasNumber_) {
            const auto number = static_cast<double>(readLittleEndian(bytes.substr(at, xlsxNumberBytes)));
            worksheet_write_number(sheet_, sheetRows_, 0, number, nullptr);
            widths_[0] = std::max(widths_[0], widthOf(std::to_string(static_cast<std::uint64_t>(number))));
            at += xlsxNumberBytes;
            column = 1;
        }
        for (; column < columnNames_.size(); ++column) {
            const std::size_t length = readLittleEndian(bytes.substr(at, xlsxLengthBytes));
            writeCell(column, bytes.substr(at + xlsxLengthBytes, length));
            at += xlsxLengthBytes + length;
        }
        taken = end;
    }
    return taken;
}

bool XlsxBook::write(std::string_view records) {
    if (book_ == nullptr || error_ != 0) {
        return false;
    }
    if (pending_.empty()) {
        pending_.append(records.substr(takeRecords(records)));
    } else {
        pending_.append(records);
        pending_.erase(0, takeRecords(pending_));
    }
    return error_ == 0;
}

bool XlsxBook::close() {
    if (book_ == nullptr) {
        return error_ == 0;
    }
    if (error_ == 0 && !pending_.empty()) {
        fail(EIO, 0);  // a record cut short: never a whole file of it
    }
    if (error_ != 0) {
        lxw_workbook_free(book_);
        book_ = nullptr;
        return false;
    }
    finishSheet();
    errno = 0;
    lxw_error closed = LXW_NO_ERROR;
    {
        const QuietStandardError quiet;
        closed = workbook_close(book_);
    }
    // workbook_close() frees the workbook even when it fails, so the destructor must not free it
    // again.
    book_ = nullptr;
    if (closed != LXW_NO_ERROR) {
        fail(errno, closed);
    }
    return error_ == 0;
}

}  // namespace quorvale
