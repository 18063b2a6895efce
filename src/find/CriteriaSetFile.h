#pragma once
// The file of criteria sets that a bulk search answers in one pass: UTF-8
// text as a spreadsheet saves it, its cells separated by tabs, ";" or ","
// as the header line has them and quoted or not (find/CriteriaSetCells.h),
// lines ended by LF (a CR before the LF is dropped, so files from Windows
// read the same; a UTF-8 byte-order mark before the first line is passed
// over; a blank line is skipped); a line that is not UTF-8 is a fault of its
// own. The first line names the columns, each one of the criteria of the
// criterion table that a queries file takes (area, number, town, street,
// postal, surname, first_name, sounds_like, phone: the name with "-" written
// "_"), in any case, with blanks around it or not and blanks or hyphens
// inside it for "_" (postal_code for postal too), and none twice; patterns
// and distances are for a single search only. Every further line is
// one criteria set, numbered from 1 in file order: its cells fill the
// criteria of their columns, an empty cell or a missing one at the end leaves
// that criterion out. A cell that a spreadsheet wrote as a number in
// scientific notation is a fault; a phone cell of digits without the trunk 0
// that a spreadsheet drops is read with it when the country code is known.
// Each set is checked and converted as quorvale-find's
// own options are (a town number from 1, a street only with a town, the texts
// in the data code page, a phone number as written with the country code of
// the command line) and must hold at least one criterion.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/CodePage.h"
#include "find/CriteriaSetCells.h"
#include "find/CriterionInput.h"
#include "search/SearchCriteria.h"

namespace quorvale {

struct CriteriaSetFault {
    std::size_t line = 0;  // the file's line, from 1 (the header is line 1)
    std::string message;   // what is wrong, without the line
};

// Takes a criteria-set file in pieces of any size, parses each line as soon as
// it is complete and hands every set to the handler, in order. After a fault
// nothing more is handed on; a caller that must not act on part of a file
// keeps the sets until finish() has said yes.
class CriteriaSetParser {
public:
    using SetHandler = std::function<void(const SearchCriteria& set)>;

    // The town and the street of a set as the texts of their rows in
    // `encoded`; the fault otherwise. None given: numbers only (takeTownAndStreet).
    using PlaceTaker =
        std::function<std::optional<std::string>(const CriterionTexts& texts, CriterionTexts& encoded)>;

    CriteriaSetParser(const CodePage& codePage, SetHandler handler, CriterionParameters parameters = {},
                      PlaceTaker takePlaces = {});

    // The next bytes of the file. False once a fault has been found.
    bool takeBytes(std::string_view bytes);
    // The end of the file: a last line without LF is parsed now. False when
    // the file has a fault, an empty file included (it names no column).
    bool finish();
    // Reading the file failed with errno `error`: a fault at the line being read.
    void takeReadError(int error);

    const std::optional<CriteriaSetFault>& fault() const { return fault_; }
    std::size_t setCount() const { return setCount_; }
    // The phone cells read with the trunk 0 a spreadsheet dropped, and the
    // line of the first.
    std::size_t restoredTrunkZeros() const { return restoredTrunkZeros_; }
    std::size_t firstRestoredLine() const { return firstRestoredLine_; }

private:
    void takeLine(std::string_view line, bool endedByLineFeed);
    void takeHeader(std::string_view line);
    void takeSet(std::string_view line);
    bool takeCell(std::size_t row, const std::string& cell, CriterionTexts& texts);
    void failAt(std::string message);

    const CodePage& codePage_;
    SetHandler handler_;
    CriterionParameters parameters_;
    PlaceTaker takePlaces_;
    std::string pending_;  // the start of a line whose LF has not come yet
    std::size_t lineNumber_ = 0;
    bool headerTaken_ = false;
    std::vector<std::size_t> columns_;  // per cell, its row of the criterion table
    char delimiter_ = '\t';
    std::optional<RecordEnds> recordEnds_;  // once the header is taken
    std::size_t restoredTrunkZeros_ = 0;
    std::size_t firstRestoredLine_ = 0;
    std::size_t setCount_ = 0;
    std::optional<CriteriaSetFault> fault_;
};

// A whole file held in memory: either its sets or its fault, never both.
struct CriteriaSetParse {
    std::vector<SearchCriteria> sets;
    std::optional<CriteriaSetFault> fault;
};
CriteriaSetParse parseCriteriaSets(std::string_view text, const CodePage& codePage);

// Reads the file from `descriptor` to its end through a parser. A read error
// becomes a fault whose message is the system's, at the line being read.
bool readCriteriaSets(int descriptor, CriteriaSetParser& parser);

// Writes sets as a file that parses back to the same sets: a header of the
// columns that any set fills (every column when there is no set), then one
// line per set. Only the criteria a queries file takes are written; the sets are
// expected as the parser gives them (a street only with a town).
std::string formatCriteriaSets(const std::vector<SearchCriteria>& sets, const CodePage& codePage);

}  // namespace quorvale
