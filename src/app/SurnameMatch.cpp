/*
 * Fills the picker from the surnameMatches table and reads the choice back by row number, so the
 * rows must keep the table's order.
 */
#include "app/SurnameMatch.h"

#include <QComboBox>

namespace quorvale {

void listSurnameMatches(QComboBox& picker) {
    picker.clear();
    for (const SurnameMatch& match : surnameMatches) {
        picker.addItem(QString::fromLatin1(match.text.data(), static_cast<qsizetype>(match.text.size())));
    }
    picker.setCurrentIndex(0);
}

const SurnameMatch& pickedSurnameMatch(const QComboBox& picker) {
    // Qt gives -1 when nothing is picked.
    const int index = picker.currentIndex();
    return index > 0 && index < static_cast<int>(surnameMatches.size())
               ? surnameMatches[static_cast<std::size_t>(index)]
               : surnameMatches.front();
}

}  // namespace quorvale
