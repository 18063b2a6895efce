#include "app/Pickers.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QStringList>

#include "ui/DataText.h"

namespace quorvale {

void SortedTownPicker::addTown(std::string_view name, int number) {
    const QSignalBlocker blocker(box_);
    const QString text = dataText_.decode(name);
    // Behind every entry that sorts before it or equal to it.
    int low = 0;
    int high = box_.count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (QString::compare(box_.itemText(middle), text, Qt::CaseInsensitive) <= 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    box_.insertItem(low, text, number);
}

void SortedTownPicker::insertFirstEntry(std::string_view text) {
    const QSignalBlocker blocker(box_);
    box_.insertItem(0, dataText_.decode(text), 0);
    box_.setCurrentIndex(0);
}

void StreetPickerBox::insertFirstEntry(std::string_view text) {
    const QSignalBlocker blocker(box_);
    box_.insertItem(0, dataText_.decode(text));
    box_.setCurrentIndex(0);
}

int pickedTownNumber(const QComboBox& townPicker) {
    return townPicker.currentData().toInt();
}

void listStreets(QComboBox& streetPicker, const StringList& streets, const DataText& dataText) {
    const QSignalBlocker blocker(streetPicker);
    if (streetPicker.count() > 1) {
        streetPicker.model()->removeRows(1, streetPicker.count() - 1);
    }
    QStringList names;
    names.reserve(streets.count());
    for (int index = 0; index < streets.count(); ++index) {
        names.append(dataText.decode(std::string_view(streets.itemAt(index), streets.lengthAt(index))));
    }
    streetPicker.insertItems(1, names);
    streetPicker.setCurrentIndex(0);
}

}  // namespace quorvale
