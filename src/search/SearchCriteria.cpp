#include "search/SearchCriteria.h"

#include <algorithm>

#include "search/CriterionTable.h"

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
        return row.formText != nullptr && !(form.*row.formText).empty();
    });
    if (!anyText && form.townNumber == 0 && form.streetPosition == 0) {
        return false;
    }
    for (const CriterionRow& row : criterionTable) {
        if (row.formText != nullptr) {
            takeText(form.*row.formText, criteria.slots[static_cast<std::size_t>(row.target.index)]);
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
