/*
 * Looks criteria up by exact, case-sensitive name, giving a position in criterionTable, and
 * derives column names from rows, so "surname-like" becomes "surname_like".
 */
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

std::string columnName(const CriterionRow& row) {
    std::string name(row.name);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

}  // namespace quorvale
