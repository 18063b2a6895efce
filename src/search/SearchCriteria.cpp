#include "search/SearchCriteria.h"

#include <algorithm>

namespace quorvale {

namespace {

// Stores an edit's text, unchanged but cut to the slot's capacity; an empty
// text leaves the slot as it is.
void takeText(const std::string& text, std::string& slot) {
    if (!text.empty()) {
        slot.assign(text, 0, std::min(text.size(), criterionLimit));
    }
}

}  // namespace

bool SearchCriteria::empty() const {
    return std::all_of(slots.begin(), slots.end(), [](const std::string& slot) { return slot.empty(); });
}

bool collectCriteria(const SearchFormValues& form, SearchCriteria& criteria) {
    const bool anyText = !form.surname.empty() || !form.postalCode.empty() || !form.areaCode.empty() ||
                         !form.number.empty();
    if (!anyText && form.townNumber == 0 && form.streetPosition == 0) {
        return false;
    }
    takeText(form.surname, criteria.slots[surnameSlot]);
    takeText(form.postalCode, criteria.slots[postalCodeSlot]);
    takeText(form.areaCode, criteria.slots[areaCodeSlot]);
    takeText(form.number, criteria.slots[numberSlot]);
    if (form.townNumber != 0) {
        criteria.slots[townSlot] = std::to_string(form.townNumber);
    }
    // A street position is taken as the form gives it; the street picker
    // lists streets only while a town is picked.
    if (form.streetPosition != 0) {
        criteria.slots[streetSlot] = std::to_string(static_cast<long long>(form.streetPosition) - 1);
    }
    return true;
}

void clearCriteria(SearchCriteria& criteria) {
    for (std::string& slot : criteria.slots) {
        std::string().swap(slot);
    }
}

}  // namespace quorvale
