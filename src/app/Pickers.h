#pragma once
// The town and street pickers of the search form, as the town loader and the
// town change see them, and the drop-down every picker of the form has.

#include <string_view>
#include <vector>

#include <QString>

#include "directory/StringList.h"
#include "directory/TownTable.h"

class QComboBox;

namespace quorvale {

class DataText;

// Keeps the towns sorted case-insensitively as they are offered, a town
// behind every one that sorts before it or equal to it; the town number is
// each entry's item data. The first entry goes to position 0 and does not
// sort. The towns reach the box in one insertion, with the first entry (the
// loader's last call) or at the latest when the picker is destroyed: an
// insertion per town shifts the box's current entry each time, and a screen
// reader is sent a value change for every shift.
class SortedTownPicker : public TownPicker {
public:
    SortedTownPicker(QComboBox& box, const DataText& dataText) : box_(box), dataText_(dataText) {}
    ~SortedTownPicker() override;
    SortedTownPicker(const SortedTownPicker&) = delete;
    SortedTownPicker& operator=(const SortedTownPicker&) = delete;

    void addTown(std::string_view name, int number) override;
    void insertFirstEntry(std::string_view text) override;
    // Puts the towns offered so far into the box, behind its entries.
    void flush();

private:
    struct Offer {
        QString name;
        int number;
    };

    QComboBox& box_;
    const DataText& dataText_;
    std::vector<Offer> offers_;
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

// The picker drops a list below it, down to the template's drop-down height,
// rather than a menu over the whole screen; a list holding more entries than
// fit shows a vertical scroll bar.
void setUpDropDown(QComboBox& picker);

}  // namespace quorvale
