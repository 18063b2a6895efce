#pragma once
// The cells of a result row, which are also the columns of the result list,
// of their settings, of an export line and of the structured formats, in
// that order, and everything else the program knows of each: one table,
// resultColumns, that the row formats, --help, the sample's settings and the
// tests read. It sits at the bottom of the core because the settings are
// kept per column. A new column is an entry in the enum and in the table,
// and its text in ResultRowBuilder::compose.

#include <array>
#include <cstddef>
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

struct ResultColumn {
    ResultCell cell;
    // Its name in the structured formats: a word of their header line, a
    // JSON key. Also how --help names it.
    std::string_view key;
    // What the cell holds, as the manual page describes a row.
    std::string_view description;
    // The title and width (in pixels) that a config.xml written for the
    // sample directory or a test gives the column. The window shows the
    // title its settings give, none without one.
    std::string_view title;
    int width;
};

inline constexpr std::array<ResultColumn, resultCellCount> resultColumns{{
    {phoneCell, "phone", "phone number", "Phone", 85},
    {nameCell, "name", "name", "Name", 140},
    {townCell, "town", "town", "Town", 95},
    {streetCell, "street", "street", "Street", 115},
    {houseNumberCell, "house_number", "house number", "No.", 38},
    {postalCodeCell, "postal_code", "postal code", "Postal code", 60},
}};

// Each entry stands at its cell's place.
constexpr bool columnsInCellOrder() {
    for (std::size_t i = 0; i < resultColumns.size(); ++i) {
        if (resultColumns[i].cell != static_cast<ResultCell>(i) || resultColumns[i].key.empty()) {
            return false;
        }
    }
    return true;
}
static_assert(columnsInCellOrder(), "resultColumns holds one entry per ResultCell, in enum order");

}  // namespace quorvale
