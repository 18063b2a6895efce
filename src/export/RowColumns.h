#pragma once
// What the rows of a row sink hold: a first column of a number, named here or
// empty for none (the query of a bulk search, a town's number, a street's
// index), then the cells' columns, by the names of the structured formats.
// The same sinks write result rows and the listings of towns and streets.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "base/ResultCells.h"

namespace quorvale {

struct RowColumns {
    std::string_view numberColumn;
    std::span<const std::string_view> cellColumns;
};

// The structured formats' names of a row's cells: the keys of resultColumns
// (base/ResultCells.h), in cell order.
inline constexpr std::array<std::string_view, resultCellCount> rowColumnNames = [] {
    std::array<std::string_view, resultCellCount> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i] = resultColumns[i].key;
    }
    return keys;
}();
// The first column of a run over several criteria sets, and the listings'
// one cell.
inline constexpr std::string_view queryColumnName = "query";
inline constexpr std::string_view listedNameColumns[] = {"name"};

inline constexpr RowColumns resultRowColumns{{}, rowColumnNames};
inline constexpr RowColumns queryRowColumns{queryColumnName, rowColumnNames};
inline constexpr RowColumns townListColumns{"number", listedNameColumns};
inline constexpr RowColumns streetListColumns{"index", listedNameColumns};

}  // namespace quorvale
