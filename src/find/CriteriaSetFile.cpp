#include "find/CriteriaSetFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "base/AsciiCase.h"
#include "base/HexByte.h"

namespace quorvale {

namespace {

constexpr char cellSeparator = '\t';
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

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

// The row whose column is `name`, or nothing.
std::optional<std::size_t> columnNamed(std::string_view name) {
    for (std::size_t i = 0; i < criterionCount; ++i) {
        if (columnName(criterionTable[i]) == name) {
            return i;
        }
    }
    return std::nullopt;
}

// Whether the set fills the criterion of `row`.
const std::string* filledText(const SearchCriteria& set, const CriterionRow& row) {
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

// Calls take(cell) for each tab-separated cell of `line`, at least one.
template <typename Take>
void forEachCell(std::string_view line, Take take) {
    while (true) {
        const std::size_t tab = line.find(cellSeparator);
        take(line.substr(0, tab));
        if (tab == std::string_view::npos) {
            return;
        }
        line.remove_prefix(tab + 1);
    }
}

// A column's name as the criteria name it: without the blanks around it, A to
// Z as a to z.
std::string columnKey(std::string_view name) {
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    name = name.substr(first, name.find_last_not_of(' ') + 1 - first);
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(), asciiLower);
    return key;
}

std::string hexByte(unsigned char byte) {
    std::string text = "0x";
    appendHexByte(text, byte);
    return text;
}

}  // namespace

CriteriaSetParser::CriteriaSetParser(const CodePage& codePage, SetHandler handler, CriterionParameters parameters,
                                     PlaceTaker takePlaces)
    : codePage_(codePage),
      handler_(std::move(handler)),
      parameters_(std::move(parameters)),
      takePlaces_(std::move(takePlaces)) {}

bool CriteriaSetParser::takeBytes(std::string_view bytes) {
    while (!fault_ && !bytes.empty()) {
        const std::size_t lineFeed = bytes.find('\n');
        if (lineFeed == std::string_view::npos) {
            pending_.append(bytes);
            break;
        }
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
    if (!fault_ && !pending_.empty()) {
        takeLine(pending_, false);
        pending_.clear();
    }
    if (!fault_ && !headerTaken_) {
        lineNumber_ = 1;
        failAt("the file is empty: its first line names the criteria columns (" + columnList() + ")");
    }
    return !fault_;
}

void CriteriaSetParser::takeReadError(int error) {
    if (!fault_) {
        ++lineNumber_;
        failAt(std::strerror(error));
    }
}

void CriteriaSetParser::failAt(std::string message) { fault_ = CriteriaSetFault{lineNumber_, std::move(message)}; }

void CriteriaSetParser::takeLine(std::string_view line, bool endedByLineFeed) {
    ++lineNumber_;
    // Only the CR of a CR LF goes: the rule of the directory's own files.
    if (endedByLineFeed && !line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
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
    } else {
        takeSet(line);
    }
}

void CriteriaSetParser::takeHeader(std::string_view line) {
    headerTaken_ = true;
    if (line.empty()) {
        failAt("the first line names no column: it names the criteria columns (" + columnList() + ")");
        return;
    }
    forEachCell(line, [&](std::string_view name) {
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
    });
}

void CriteriaSetParser::takeSet(std::string_view line) {
    CriterionTexts texts;
    std::size_t cells = 0;
    forEachCell(line, [&](std::string_view cell) {
        if (cells < columns_.size() && !cell.empty()) {
            texts[columns_[cells]] = std::string(cell);
        }
        ++cells;
    });
    if (cells > columns_.size()) {
        failAt(std::to_string(cells) + " cells, but the header names " + std::to_string(columns_.size()) +
               (columns_.size() == 1 ? " column" : " columns"));
        return;
    }
    CriterionTexts encoded;
    SearchCriteria set;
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
    if (!collectCriteria(encoded, set) && set.loose.empty()) {
        failAt("no criterion in this set");
        return;
    }
    ++setCount_;
    handler_(set);
}

CriteriaSetParse parseCriteriaSets(std::string_view text, const CodePage& codePage) {
    CriteriaSetParse parse;
    CriteriaSetParser parser(codePage, [&](const SearchCriteria& set) { parse.sets.push_back(set); });
    if (!parser.takeBytes(text) || !parser.finish()) {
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
            line += i == 0 ? "" : "\t";
            if (filled != nullptr) {
                const bool bytes = row.value == CriterionValue::text || row.value == CriterionValue::phoneticName;
                line += bytes ? codePage.toUtf8(*filled) : *filled;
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
