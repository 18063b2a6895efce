/*
 * Keeps the loose criteria sorted by field, and empties a search's criteria without touching its
 * `letters`.
 */
#include "search/SearchCriteria.h"

#include <algorithm>

namespace quorvale {

bool SearchCriteria::empty() const {
    return loose.empty() &&
           std::all_of(slots.begin(), slots.end(), [](const std::string& slot) { return slot.empty(); });
}

void SearchCriteria::addLoose(LooseCriterion criterion) {
    // Equal fields keep their order of adding; matchRecord passes the list once, so a criterion
    // out of order would go untested.
    const auto behind =
        std::upper_bound(loose.begin(), loose.end(), criterion.field,
                         [](SubscriberField field, const LooseCriterion& c) { return field < c.field; });
    loose.insert(behind, std::move(criterion));
}

void clearCriteria(SearchCriteria& criteria) {
    for (std::string& slot : criteria.slots) {
        // Swapping with a temporary releases the heap buffer too, which clear() may keep.
        std::string().swap(slot);
    }
    std::vector<LooseCriterion>().swap(criteria.loose);
}

}  // namespace quorvale
