#pragma once
// The cells of a result row, which are also the columns of the result list,
// of their settings and of an export line, in that order. It sits at the
// bottom of the core because the settings are kept per column: a new column
// is a new entry here (and its text in ResultRowBuilder).

#include <array>
#include <string_view>

namespace quorvale {

enum ResultCell : int {
    phoneCell,
    nameCell,
    townCell,
    streetCell,  // not set when the record's street index names no street
    houseNumberCell,
    postalCodeCell,
    resultCellCount,  // the number of cells, not a cell
};

// The texts of one row's cells, in cell order: views into text kept elsewhere.
using CellTexts = std::array<std::string_view, resultCellCount>;

}  // namespace quorvale
