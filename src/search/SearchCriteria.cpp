#include "search/SearchCriteria.h"

#include <algorithm>

#include "search/CriterionTable.h"

namespace quorvale {

namespace {

// The text a slot compares: a surname as a plain name, a postal code
// without its blanks.
std::string slotText(const std::string& text, std::size_t slot) {
    if (slot == surnameSlot) {
        std::string scratch;
        return std::string(plainName(text, scratch));
    }
    return slot == postalCodeSlot ? postalCodeOf(text) : text;
}

// Stores an edit's text, cut to the slot's capacity; an empty text leaves
// the slot as it is.
void takeText(const std::string& text, std::size_t slot, std::string& into) {
    const std::string compared = slotText(text, slot);
    if (!compared.empty()) {
        into.assign(compared, 0, std::min(compared.size(), criterionLimit));
    }
}

}  // namespace

bool SearchCriteria::empty() const {
    return loose.empty() &&
           std::all_of(slots.begin(), slots.end(), [](const std::string& slot) { return slot.empty(); });
}

void SearchCriteria::addLoose(LooseCriterion criterion) {
    const auto behind = std::upper_bound(loose.begin(), loose.end(), criterion.field,
                                         [](int field, const LooseCriterion& c) { return field < c.field; });
    loose.insert(behind, std::move(criterion));
}

bool collectCriteria(const SearchFormValues& form, SearchCriteria& criteria) {
    const bool anyText = std::any_of(criterionTable.begin(), criterionTable.end(), [&](const CriterionRow& row) {
        return row.formText != nullptr &&
               !slotText(form.*row.formText, static_cast<std::size_t>(row.target.index)).empty();
    });
    if (!anyText && form.townNumber == 0 && form.streetPosition == 0) {
        return false;
    }
    for (const CriterionRow& row : criterionTable) {
        if (row.formText != nullptr) {
            const auto slot = static_cast<std::size_t>(row.target.index);
            takeText(form.*row.formText, slot, criteria.slots[slot]);
        }
    }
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
    std::vector<LooseCriterion>().swap(criteria.loose);
}

}  // namespace quorvale
