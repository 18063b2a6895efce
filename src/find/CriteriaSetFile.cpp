/*
 * Turns the bytes of a criteria-set file into SearchCriteria and writes such sets back as text.
 * takeBytes cuts the bytes into records for takeLine, which checks the encoding and sends the
 * first line to takeHeader and later ones to takeSet; takeSet gathers the cells through takeCell,
 * converts them and calls the handler. The header must come first, because it fixes the delimiter,
 * the record splitter and the columns. The first fault stays in fault_ and stops the parsing, so a
 * caller feeds bytes until one is found and otherwise ends with finish or takeReadError.
 */
#include "find/CriteriaSetFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "base/AsciiCase.h"
#include "base/HexByte.h"
#include "base/TypedText.h"
#include "find/CriteriaSetCells.h"

namespace quorvale {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Built from the criterion table for the fault messages, so a column added to the table shows up
// in them by itself.
std::string columnList() {
    std::string list;
    for (const CriterionRow& row : criterionTable) {
        if (row.inQueriesFile) {
            list += list.empty() ? "" : ", ";
            list += columnName(row);
        }
    }
    return list;
}

// The row whose column is `name`, or nothing. The postal code is known by
// its result column's name too.
std::optional<std::size_t> columnNamed(std::string_view name) {
    if (name == "postal_code") {
        name = "postal";
    }
    for (std::size_t i = 0; i < criterionCount; ++i) {
        if (columnName(criterionTable[i]) == name) {
            return i;
        }
    }
    return std::nullopt;
}

// Whether the set fills the criterion of `row`.
const std::string* filledText(const SearchCriteria& set, const CriterionRow& row) {
    // A slot is unset when its string is empty; a loose criterion is found by its field and rule
    // together. The pointer returned points into the set and is good only while the set is left
    // unchanged.
    if (row.target.fillsSlot) {
        const std::string& slot = set.slots[static_cast<std::size_t>(row.target.slot)];
        return slot.empty() ? nullptr : &slot;
    }
    for (const LooseCriterion& loose : set.loose) {
        if (loose.field == row.target.field && loose.rule == row.target.rule) {
            return &loose.text;
        }
    }
    return nullptr;
}

// A cell as a queries file holds it: quoted when a reader would otherwise
// take its quote, tab or line break for the file's own.
std::string fileCell(const std::string& cell) {
    // A quote matters only at the front: a"b is written as it is, while "a becomes """a", the
    // opening quote, the doubled one, the a and the closing quote.
    if (cell.empty() || (cell.front() != '"' && cell.find_first_of("\t\n") == std::string::npos)) {
        return cell;
    }
    std::string quoted = "\"";
    for (const char c : cell) {
        if (c == '"') {
            quoted += '"';  // doubled
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string hexByte(unsigned char byte) {
    std::string text = "0x";
    appendHexByte(text, byte);
    return text;
}

}  // namespace

// The code page is held by reference and must outlive the parser.
CriteriaSetParser::CriteriaSetParser(const CodePage& codePage, SetHandler handler, CriterionParameters parameters,
                                     PlaceTaker takePlaces)
    : codePage_(codePage),
      handler_(std::move(handler)),
      parameters_(std::move(parameters)),
      takePlaces_(std::move(takePlaces)) {}

bool CriteriaSetParser::takeBytes(std::string_view bytes) {
    while (!fault_ && !bytes.empty()) {
        // The header is one line; a set may go on over the line breaks of a
        // quoted cell.
        const std::size_t lineFeed = headerTaken_ ? recordEnds_->find(bytes) : bytes.find('\n');
        if (lineFeed == std::string_view::npos) {
            pending_.append(bytes);
            break;
        }
        // A line that lies whole in this piece is parsed in place, without a copy. Otherwise the
        // pieces are joined first: "ab" and then "c\nd" in the header give the line "abc" and
        // leave "d" pending.
        if (pending_.empty()) {
            takeLine(bytes.substr(0, lineFeed), true);
        } else {
            pending_.append(bytes.substr(0, lineFeed));
            takeLine(pending_, true);
            pending_.clear();
        }
        bytes.remove_prefix(lineFeed + 1);
    }
    return !fault_;
}

bool CriteriaSetParser::finish() {
    // Asked before the pending text is parsed, so that an open quote is reported as such. The
    // unfinished record has not been counted by takeLine yet; adding 1 names the line on which it
    // starts.
    if (!fault_ && headerTaken_ && recordEnds_->insideQuotes()) {
        ++lineNumber_;
        failAt("a quoted cell is not closed: its closing \" is missing");
    }
    if (!fault_ && !pending_.empty()) {
        takeLine(pending_, false);
        pending_.clear();
    }
    // Reached without a fault only when no byte came at all, so lineNumber_ is still 0 and is set
    // to the header's line.
    if (!fault_ && !headerTaken_) {
        lineNumber_ = 1;
        failAt("the file is empty: its first line names the criteria columns (" + columnList() + ")");
    }
    return !fault_;
}

void CriteriaSetParser::takeReadError(int error) {
    // An earlier fault is kept. The line being read is not counted yet, hence the step forward
    // before failAt takes the number.
    if (!fault_) {
        ++lineNumber_;
        failAt(std::strerror(error));
    }
}

// Takes lineNumber_ as it stands, so callers bring it up to date first. It would replace an
// earlier fault, which is why they return or test fault_ before going on.
void CriteriaSetParser::failAt(std::string message) { fault_ = CriteriaSetFault{lineNumber_, std::move(message)}; }

void CriteriaSetParser::takeLine(std::string_view line, bool endedByLineFeed) {
    ++lineNumber_;
    // Only the CR of a CR LF goes: the rule of the directory's own files.
    if (endedByLineFeed && !line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    // Counted in bytes from 1, a byte-order mark included: a bad byte straight after the mark is
    // at column 4.
    std::size_t column = 1;
    if (!headerTaken_ && line.substr(0, byteOrderMark.size()) == byteOrderMark) {
        line.remove_prefix(byteOrderMark.size());
        column += byteOrderMark.size();
    }
    // Bytes that are not UTF-8 would otherwise be taken for characters that
    // the code page cannot write: the file's encoding is the fault to name.
    if (const std::optional<std::size_t> invalid = firstInvalidUtf8(line)) {
        failAt("line " + std::to_string(lineNumber_) + " is not UTF-8 (byte " +
               hexByte(static_cast<unsigned char>(line[*invalid])) + " at column " +
               std::to_string(column + *invalid) + "); save the file as UTF-8");
        return;
    }
    if (!headerTaken_) {
        takeHeader(line);
    } else if (!line.empty()) {  // a blank line is no set
        takeSet(line);
    }
    lineNumber_ += static_cast<std::size_t>(std::count(line.begin(), line.end(), '\n'));
}

void CriteriaSetParser::takeHeader(std::string_view line) {
    headerTaken_ = true;
    if (line.empty()) {
        failAt("the first line names no column: it names the criteria columns (" + columnList() + ")");
        return;
    }
    // The header's delimiter holds for the whole file, and the splitter for later records needs it
    // to tell where a quoted cell can begin.
    delimiter_ = delimiterOf(line);
    recordEnds_.emplace(delimiter_);
    // columns_ grows in the order of the header's cells, so columns_[i] is the table row for cell
    // i of each set. The test at the top of the loop keeps the first fault from being replaced by
    // a later name's.
    for (const std::string& name : cellsOf(line, delimiter_)) {
        if (fault_) {
            return;
        }
        const std::optional<std::size_t> criterion = columnNamed(columnKey(name));
        if (!criterion) {
            failAt("unknown column \"" + std::string(name) + "\" (the columns are " + columnList() + ")");
        } else if (!criterionTable[*criterion].inQueriesFile) {
            failAt("column \"" + std::string(name) + "\" is not taken: patterns and distances are for a single " +
                   "search (--" + std::string(criterionTable[*criterion].name) + "), not for a queries file");
        } else if (std::find(columns_.begin(), columns_.end(), *criterion) != columns_.end()) {
            failAt("column \"" + std::string(name) + "\" is named twice");
        } else {
            columns_.push_back(*criterion);
        }
    }
}

void CriteriaSetParser::takeSet(std::string_view line) {
    CriterionTexts texts;
    const std::vector<std::string> cells = cellsOf(line, delimiter_);
    // Also keeps columns_[i] below within bounds. Fewer cells are fine: with three columns and two
    // cells the third criterion is left out.
    if (cells.size() > columns_.size()) {
        failAt(std::to_string(cells.size()) + " cells, but the header names " + std::to_string(columns_.size()) +
               (columns_.size() == 1 ? " column" : " columns"));
        return;
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (!cells[i].empty() && !takeCell(columns_[i], cells[i], texts)) {
            return;
        }
    }
    CriterionTexts encoded;
    SearchCriteria set;
    // The steps share out the rows: town and street first, then the texts that fill slots, then
    // the loose criteria, which go straight into the set. Each runs only if the ones before found
    // no problem, so the first problem is the one reported.
    std::optional<std::string> problem =
        takePlaces_ ? takePlaces_(texts, encoded) : takeTownAndStreet(texts, "", encoded);
    if (!problem) {
        problem = encodeCriterionTexts(texts, codePage_, "", encoded);
    }
    if (!problem) {
        problem = addLooseCriteria(texts, parameters_, codePage_, "", set);
    }
    if (problem) {
        failAt(std::move(*problem));
        return;
    }
    // collectCriteria stands first because it must run in any case to fill the slots. A set with
    // loose criteria alone is still accepted.
    if (!collectCriteria(encoded, set) && set.loose.empty()) {
        failAt("no criterion in this set");
        return;
    }
    // Raised before the call, so a handler that asks setCount() gets the number of the set it is
    // given.
    ++setCount_;
    handler_(set);
}

bool CriteriaSetParser::takeCell(std::size_t row, const std::string& cell, CriterionTexts& texts) {
    const std::string column = columnName(criterionTable[row]);
    // Judged as typed and without its blanks, as a postal code is searched
    // and the file written back: a spreadsheet's number has none.
    std::string typed = typedText(cell);
    std::erase(typed, ' ');
    if (isScientificNumber(typed)) {
        failAt(column + " \"" + typed + "\" is a number in scientific notation: a spreadsheet kept the number " +
               "as a number; format the column as text and save the file again");
        return false;
    }
    // A spreadsheet that took a phone number for a number dropped its trunk
    // 0, which a number written without a country code always has.
    const bool digitsOnly = cell.find_first_not_of("0123456789") == std::string::npos;
    // The cell is not empty here, since takeSet skips empty cells, so front() is allowed. With a
    // country code known, 301234567 becomes 0301234567; a cell with a plus sign or a blank is not
    // digits only and stays as typed.
    if (row == *criterionNamed("phone") && parameters_.countryCode && digitsOnly && cell.front() != '0') {
        texts[row] = "0" + cell;
        if (restoredTrunkZeros_++ == 0) {
            firstRestoredLine_ = lineNumber_;
        }
        return true;
    }
    texts[row] = cell;
    return true;
}

CriteriaSetParse parseCriteriaSets(std::string_view text, const CodePage& codePage) {
    CriteriaSetParse parse;
    // No parameters are passed, so phone cells are kept without a restored 0 and town and street
    // are taken as numbers only.
    CriteriaSetParser parser(codePage, [&](const SearchCriteria& set) { parse.sets.push_back(set); });
    if (!parser.takeBytes(text) || !parser.finish()) {
        // Sets handed over before the fault are dropped, so that a result holds either sets or a
        // fault.
        parse.sets.clear();
        parse.fault = parser.fault();
    }
    return parse;
}

bool readCriteriaSets(int descriptor, CriteriaSetParser& parser) {
    std::array<char, 65536> buffer;
    while (true) {
        const ssize_t got = ::read(descriptor, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            parser.takeReadError(errno);
            return false;
        }
        if (got == 0) {
            return parser.finish();
        }
        // The buffer may be overwritten by the next read, because takeBytes has copied an
        // unfinished line into pending_. The descriptor stays open for the caller to close.
        if (!parser.takeBytes({buffer.data(), static_cast<std::size_t>(got)})) {
            return false;
        }
    }
}

std::string formatCriteriaSets(const std::vector<SearchCriteria>& sets, const CodePage& codePage) {
    std::vector<std::size_t> columns;
    for (std::size_t i = 0; i < criterionCount; ++i) {
        const CriterionRow& row = criterionTable[i];
        const bool used = std::any_of(sets.begin(), sets.end(),
                                      [&](const SearchCriteria& set) { return filledText(set, row) != nullptr; });
        // A criterion that a queries file does not take is left out even when a set fills it. The
        // columns come in table order, whatever order a file read earlier had.
        if (row.inQueriesFile && (used || sets.empty())) {
            columns.push_back(i);
        }
    }
    std::string text;
    for (const std::size_t column : columns) {
        text += text.empty() ? "" : "\t";
        text += columnName(criterionTable[column]);
    }
    text += '\n';
    for (const SearchCriteria& set : sets) {
        std::string line;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const CriterionRow& row = criterionTable[columns[i]];
            const std::string* filled = filledText(set, row);
            // The tab is written for an unfilled criterion too, so that later cells stay under
            // their own columns.
            line += i == 0 ? "" : "\t";
            if (filled != nullptr) {
                // These two kinds are held in the data code page and go back to UTF-8; the numbers
                // are written as they are.
                const bool bytes = row.value == CriterionValue::text || row.value == CriterionValue::phoneticName;
                line += fileCell(bytes ? codePage.toUtf8(*filled) : *filled);
            }
        }
        // A CR that ends the line's last cell would be taken for the CR of a
        // CR LF: a second CR keeps it.
        line += !line.empty() && line.back() == '\r' ? "\r\n" : "\n";
        text += line;
    }
    return text;
}

}  // namespace quorvale
