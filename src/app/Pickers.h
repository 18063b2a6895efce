#pragma once
// The town and street pickers of the search form, as the town loader and the
// town change see them.

#include <string_view>

#include "directory/StringList.h"
#include "directory/TownTable.h"

class QComboBox;

namespace quorvale {

class DataText;

// Keeps the towns sorted case-insensitively as they are offered; the town
// number is each entry's item data. The first entry is inserted at position 0
// and does not sort.
class SortedTownPicker : public TownPicker {
public:
    SortedTownPicker(QComboBox& box, const DataText& dataText) : box_(box), dataText_(dataText) {}
    void addTown(std::string_view name, int number) override;
    void insertFirstEntry(std::string_view text) override;

private:
    QComboBox& box_;
    const DataText& dataText_;
};

class StreetPickerBox : public StreetPicker {
public:
    StreetPickerBox(QComboBox& box, const DataText& dataText) : box_(box), dataText_(dataText) {}
    void insertFirstEntry(std::string_view text) override;

private:
    QComboBox& box_;
    const DataText& dataText_;
};

// The town number stored with the picked town entry; 0 for none.
int pickedTownNumber(const QComboBox& townPicker);

// Leaves the first entry, then lists `streets` in their order, street i at
// position i + 1, and picks the first entry.
void listStreets(QComboBox& streetPicker, const StringList& streets, const DataText& dataText);

}  // namespace quorvale
