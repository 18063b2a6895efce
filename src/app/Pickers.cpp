#include "app/Pickers.h"

#include <algorithm>
#include <cmath>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetricsF>
#include <QList>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStringList>

#include "ui/DataText.h"

namespace quorvale {

SortedTownPicker::~SortedTownPicker() { flush(); }

void SortedTownPicker::addTown(std::string_view name, int number) {
    offers_.push_back(Offer{dataText_.decode(name), number});
}

void SortedTownPicker::insertFirstEntry(std::string_view text) {
    const QSignalBlocker blocker(box_);
    // The item data 0 marks this entry as no town. pickedTownNumber also gives 0 when nothing is
    // picked, as an invalid QVariant converts to 0.
    box_.insertItem(0, dataText_.decode(text), 0);
    box_.setCurrentIndex(0);
    // Behind the current entry, so that it stays where it is.
    flush();
}

void SortedTownPicker::flush() {
    if (offers_.empty()) {
        return;
    }
    // Stable: equal names keep the order they were offered in.
    std::stable_sort(offers_.begin(), offers_.end(), [](const Offer& left, const Offer& right) {
        return QString::compare(left.name, right.name, Qt::CaseInsensitive) < 0;
    });
    const QSignalBlocker blocker(box_);
    auto* model = qobject_cast<QStandardItemModel*>(box_.model());
    if (model != nullptr) {
        QList<QStandardItem*> items;
        items.reserve(static_cast<qsizetype>(offers_.size()));
        for (const Offer& offer : offers_) {
            auto* item = new QStandardItem(offer.name);
            // The same role that addItem fills and currentData reads by default, so both branches
            // store the number alike.
            item->setData(offer.number, Qt::UserRole);
            items.append(item);
        }
        // One insertRows call means one change of the model, however many towns there are. The
        // root item takes ownership of the new items.
        model->invisibleRootItem()->insertRows(model->rowCount(), items);
    } else {
        for (const Offer& offer : offers_) {
            box_.addItem(offer.name, offer.number);
        }
    }
    // Leaves nothing for a later flush, such as the destructor's, to insert twice.
    offers_.clear();
}

void StreetPickerBox::insertFirstEntry(std::string_view text) {
    const QSignalBlocker blocker(box_);
    box_.insertItem(0, dataText_.decode(text));
    box_.setCurrentIndex(0);
}

int pickedTownNumber(const QComboBox& townPicker) { return townPicker.currentData().toInt(); }

void listStreets(QComboBox& streetPicker, const StringList& streets, const DataText& dataText) {
    const QSignalBlocker blocker(streetPicker);
    // With 5 entries this removes the 4 from row 1 on; a box that is empty or holds just its first
    // entry is left alone.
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

namespace {

// A picker and its drop-down list are 154 dialog units high in the template.
constexpr int pickerDropDownHeight = 250;

}  // namespace

void setUpDropDown(QComboBox& picker) {
    picker.setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    // The list view kept the policy of the menu style it was made for.
    picker.view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // An entry is as high as a line of its text, rounded up.
    const int rowHeight = std::max(1, static_cast<int>(std::ceil(QFontMetricsF(picker.font()).height())));
    picker.setMaxVisibleItems(std::max(1, (pickerDropDownHeight - picker.height()) / rowHeight));
}

}  // namespace quorvale
