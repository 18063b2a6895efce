/*
 * Breaks delimited text into records and cells and examines or normalizes single cells. RecordEnds
 * finds where a record ends across pieces of input, and cellsOf() splits a finished record. Both
 * follow the same quote rules in separate code, so a change to one must be made in the other, or a
 * record would end at a different place than its cells assume.
 */
#include "find/CriteriaSetCells.h"

#include "base/AsciiCase.h"

namespace quorvale {

namespace {

constexpr char quote = '"';

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

char delimiterOf(std::string_view headerLine) {
    // The order decides, not the counts: a;b,c gives the semicolon. Quotes are not looked at.
    for (const char candidate : {'\t', ';', ','}) {
        if (headerLine.find(candidate) != std::string_view::npos) {
            return candidate;
        }
    }
    return '\t';
}

// The state lasts between calls, so a call must pass just the bytes not scanned yet. Since a quote
// merely toggles insideQuotes_, a doubled quote may be split between two pieces.
std::size_t RecordEnds::find(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (atCellStart_) {
            atCellStart_ = false;
            quotedCell_ = c == quote;
            insideQuotes_ = quotedCell_;
            if (quotedCell_) {
                continue;
            }
        } else if (quotedCell_ && c == quote) {
            insideQuotes_ = !insideQuotes_;  // a doubled quote closes and opens again
            continue;
        }
        if (insideQuotes_) {
            continue;
        }
        if (c == '\n') {
            atCellStart_ = true;
            quotedCell_ = false;
            return i;
        }
        if (c == delimiter_) {
            atCellStart_ = true;
            quotedCell_ = false;
        }
    }
    return std::string_view::npos;
}

std::vector<std::string> cellsOf(std::string_view record, char delimiter) {
    std::vector<std::string> cells(1);
    bool atCellStart = true;
    bool quotedCell = false;
    bool insideQuotes = false;
    for (std::size_t i = 0; i < record.size(); ++i) {
        const char c = record[i];
        if (atCellStart) {
            atCellStart = false;
            quotedCell = c == quote;
            insideQuotes = quotedCell;
            if (quotedCell) {
                continue;
            }
        } else if (quotedCell && c == quote) {
            // With ; as the delimiter, "a;""b""";c gives the cells a;"b" and c.
            if (insideQuotes && i + 1 < record.size() && record[i + 1] == quote) {
                cells.back() += quote;
                ++i;
            } else {
                insideQuotes = !insideQuotes;
            }
            continue;
        }
        if (!insideQuotes && c == delimiter) {
            // A delimiter at the end of the record leaves a last, empty cell.
            cells.emplace_back();
            atCellStart = true;
            quotedCell = false;
            continue;
        }
        cells.back() += c;
    }
    return cells;
}

std::string columnKey(std::string_view name) {
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    name = name.substr(first, name.find_last_not_of(' ') + 1 - first);
    std::string key;
    for (const char c : name) {
        if (c == ' ' || c == '-') {
            // Blanks and hyphens after an _ add nothing: a - b becomes a_b.
            if (key.empty() || key.back() != '_') {
                key += '_';
            }
        } else {
            key += asciiLower(c);
        }
    }
    return key;
}

bool isScientificNumber(std::string_view cell) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < cell.size() && isDigit(cell[i])) {
            ++i;
        }
        return i > from;
    };
    if (!digits()) {
        return false;
    }
    if (i < cell.size() && (cell[i] == ',' || cell[i] == '.')) {
        ++i;
        // The result is ignored, as digits after the separator are optional: 3,E+5 passes, 3E does
        // not.
        digits();
    }
    if (i >= cell.size() || (cell[i] != 'E' && cell[i] != 'e')) {
        return false;
    }
    ++i;
    if (i < cell.size() && (cell[i] == '+' || cell[i] == '-')) {
        ++i;
    }
    return digits() && i == cell.size();
}

}  // namespace quorvale
