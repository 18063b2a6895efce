#include "search/CriterionTable.h"

#include <algorithm>

namespace quorvale {

std::optional<std::size_t> criterionNamed(std::string_view name) {
    for (std::size_t i = 0; i < criterionCount; ++i) {
        if (criterionTable[i].name == name) {
            return i;
        }
    }
    return std::nullopt;
}

bool collectCriteria(std::span<const CriterionRow> rows, std::span<const std::optional<std::string>> texts,
                     SearchCriteria& criteria) {
    const auto filled = [&](std::size_t i) { return rows[i].target.fillsSlot && texts[i] && !texts[i]->empty(); };
    bool any = false;
    for (std::size_t i = 0; i < rows.size() && !any; ++i) {
        any = filled(i);
    }
    if (!any) {
        return false;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (filled(i)) {
            criteria.slots[static_cast<std::size_t>(rows[i].target.slot)].assign(*texts[i], 0, criterionLimit);
        }
    }
    return true;
}

std::optional<std::string> townNumberText(int townNumber) {
    return townNumber != 0 ? std::optional<std::string>(std::to_string(townNumber)) : std::nullopt;
}

// The street picker lists streets only while a town is picked; a position is
// taken as it is all the same.
std::optional<std::string> streetPositionText(int position) {
    return position != 0 ? std::optional<std::string>(std::to_string(static_cast<long long>(position) - 1))
                         : std::nullopt;
}

std::string columnName(const CriterionRow& row) {
    std::string name(row.name);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

}  // namespace quorvale
