/*
 * Fills a TownTable from two semicolon-separated text files, one naming the towns, the other
 * listing their streets. Both loaders take lines from forEachLine, turn the number field into a
 * record through TownTable::record and skip lines that yield none. The picker's first entry is
 * inserted after the reading, even when the file could not be opened.
 */
#include "directory/TownTable.h"

#include "base/DecimalText.h"
#include "directory/ForEachLine.h"

namespace quorvale {

namespace {

// A name whose first "(" comes before its first ")" is passed over; a missing
// character counts as position -1.
bool passesParenthesisRule(std::string_view name) {
    // Without parentheses both sides are -1 and the name passes. "A (B)" gives 2 < 4 and is passed
    // over, as is "A)" with -1 < 1, while a lone "(" passes.
    const std::size_t open = name.find('(');
    const std::size_t close = name.find(')');
    const long long left = open == std::string_view::npos ? -1 : static_cast<long long>(open);
    const long long right = close == std::string_view::npos ? -1 : static_cast<long long>(close);
    return !(left < right);
}

}  // namespace

bool loadTowns(const std::string& path, TownTable& table, TownPicker& picker, std::size_t windowSize) {
    LineBlockReader reader(windowSize);
    return loadTowns(reader, path, table, picker);
}

bool loadTowns(LineBlockReader& reader, const std::string& path, TownTable& table, TownPicker& picker) {
    std::uint64_t ordinal = 0;
    const bool opened = forEachLine(
        reader, path,
        [&](std::string_view line) {
            const std::uint64_t lineOrdinal = ordinal++;
            const std::size_t separator = line.find(';');
            if (separator == std::string_view::npos) {
                return;  // no name field: not a town line
            }
            const std::string_view name = line.substr(separator + 1);
            const std::int64_t number = readDecimal(line.substr(0, separator));
            TownRecord* record = table.record(number);
            // The first non-empty name for a number is kept; later lines with that number are
            // neither stored nor offered.
            if (record == nullptr || !record->name.empty() || !passesParenthesisRule(name)) {
                return;
            }
            record->name.assign(name.substr(0, townNameLimit));
            // Ordinals start at 0, so the first seven lines can fill the table but are not
            // offered.
            if (lineOrdinal > 6) {
                picker.addTown(record->name, static_cast<int>(number));
            }
        },
        // A line too long for the window is passed over but is still a line
        // of the file: the towns behind it keep their ordinals.
        [&] { ++ordinal; });
    picker.insertFirstEntry(allTownsEntry);
    return opened;
}

bool loadStreets(const std::string& path, TownTable& table, StreetPicker& picker, std::size_t windowSize) {
    LineBlockReader reader(windowSize);
    return loadStreets(reader, path, table, picker);
}

bool loadStreets(LineBlockReader& reader, const std::string& path, TownTable& table, StreetPicker& picker) {
    const bool opened = forEachLine(reader, path, [&](std::string_view line) {
        const std::size_t first = line.find(';');
        if (first == std::string_view::npos) {
            return;
        }
        const std::string_view rest = line.substr(first + 1);
        const std::size_t second = rest.find(';');
        const std::int64_t number = readDecimal(rest.substr(0, second));
        TownRecord* record = table.record(number);
        // Record 0 exists, so 0 needs its own test here; the town loader accepts it.
        if (number <= 0 || record == nullptr) {
            return;
        }
        // A line without a second semicolon still appends an empty string, which takes up a street
        // index. Further semicolons stay in the text.
        record->streets.append(second == std::string_view::npos ? std::string_view() : rest.substr(second + 1));
    });
    picker.insertFirstEntry(allStreetsEntry);
    return opened;
}

}  // namespace quorvale
