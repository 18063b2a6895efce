#pragma once
// Every town of the directory, indexed by its town number, with its streets.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "directory/LineBlockReader.h"
#include "directory/StringList.h"

namespace quorvale {

inline constexpr int townTableSize = 5000;
inline constexpr std::size_t townNameLimit = 255;

inline constexpr std::string_view allTownsEntry = "(Search in all towns)";
inline constexpr std::string_view allStreetsEntry = "(Search in all streets)";

struct TownRecord {
    std::string name;  // empty: no town stored under this number
    StringList streets;
};

class TownTable {
public:
    // The record of a town number, or nullptr outside 0 to 4999.
    TownRecord* record(std::int64_t number) {
        return number >= 0 && number < townTableSize ? &records_[static_cast<std::size_t>(number)] : nullptr;
    }
    const TownRecord* record(std::int64_t number) const {
        return number >= 0 && number < townTableSize ? &records_[static_cast<std::size_t>(number)] : nullptr;
    }

private:
    std::array<TownRecord, townTableSize> records_;
};

// Where the town loader offers towns: the GUI's sorted town picker, or a test.
// A plain TownPicker takes the offers and shows them nowhere (the batch front
// end has no picker).
class TownPicker {
public:
    virtual ~TownPicker() = default;
    virtual void addTown(std::string_view /*name*/, int /*number*/) {}
    // The entry for searching in all towns, put first and selected.
    virtual void insertFirstEntry(std::string_view /*text*/) {}
};

// Likewise for the street loader; a plain StreetPicker shows nothing.
class StreetPicker {
public:
    virtual ~StreetPicker() = default;
    // The entry for searching in all streets, put first and selected.
    virtual void insertFirstEntry(std::string_view /*text*/) {}
};

// Fills the names of `table` from the town file and offers the towns from
// the eighth line on. False when the file could not be opened.
bool loadTowns(const std::string& path, TownTable& table, TownPicker& picker,
               std::size_t windowSize = LineBlockReader::defaultWindowSize);
// The same through the caller's reader, which afterwards tells whether the
// file was read whole (readError(), skippedLines()).
bool loadTowns(LineBlockReader& reader, const std::string& path, TownTable& table, TownPicker& picker);

// Fills the street lists of `table` from the street file. False when the file
// could not be opened.
bool loadStreets(const std::string& path, TownTable& table, StreetPicker& picker,
                 std::size_t windowSize = LineBlockReader::defaultWindowSize);
bool loadStreets(LineBlockReader& reader, const std::string& path, TownTable& table, StreetPicker& picker);

}  // namespace quorvale
