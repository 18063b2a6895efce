#pragma once
// The cells of a queries file as spreadsheets save them: the delimiter is
// the header line's (a tab, else ";", else ","; a tab when it holds none of
// them), and a cell that begins with a double quote is quoted as RFC 4180
// has it: up to the next lone quote, holding the delimiter, line breaks and
// doubled quotes, each of those one quote of the cell. A quote inside a cell
// that does not begin with one is a character like any other.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvale {

char delimiterOf(std::string_view headerLine);

// Where a record ends, followed across the pieces of a file: the LF that
// ends it is the first one outside a quoted cell.
class RecordEnds {
public:
    explicit RecordEnds(char delimiter) : delimiter_(delimiter) {}
    // The offset in `bytes` of the LF that ends the current record, or npos:
    // the bytes scanned belong to it. The next record begins behind that LF.
    std::size_t find(std::string_view bytes);
    // A quoted cell has not been closed yet.
    bool insideQuotes() const { return insideQuotes_; }

private:
    char delimiter_;
    bool atCellStart_ = true;
    bool quotedCell_ = false;
    bool insideQuotes_ = false;
};

// The cells of one record (without its LF), at least one, their quotes taken
// off.
std::vector<std::string> cellsOf(std::string_view record, char delimiter);

// A column's name as the criteria name it: without the blanks around it, A to
// Z as a to z, and each run of blanks and hyphens inside it as one "_"
// ("First name", "first-name" and "FIRST_NAME" are first_name).
std::string columnKey(std::string_view name);

// Whether a cell is a number in scientific notation ("3,42972913E+08"), as a
// spreadsheet writes a long number it keeps as a number.
bool isScientificNumber(std::string_view cell);

}  // namespace quorvale
