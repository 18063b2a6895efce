#pragma once
// The criteria as a person writes them, on quorvale-find's command line or in
// a file of criteria sets: by name (area, number, town, street, postal,
// surname), the texts in UTF-8, the town number and the street index as
// decimal text. Turned here into the search form's values in the data code
// page, with the same checks and messages whichever way they came.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/CodePage.h"
#include "search/SearchCriteria.h"

namespace quorvale {

enum class CriterionKind {
    text,         // taken as written, converted to the data code page
    townNumber,   // decimal digits, 1 to the last town of the table
    streetIndex,  // decimal digits, from 0; needs a town
};

struct CriterionRule {
    std::string_view name;
    CriterionSlot slot;
    CriterionKind kind;
};

// Every criterion a person can give, in the order they are written out.
inline constexpr std::array<CriterionRule, 6> criterionRules{{
    {"area", areaCodeSlot, CriterionKind::text},
    {"number", numberSlot, CriterionKind::text},
    {"town", townSlot, CriterionKind::townNumber},
    {"street", streetSlot, CriterionKind::streetIndex},
    {"postal", postalCodeSlot, CriterionKind::text},
    {"surname", surnameSlot, CriterionKind::text},
}};
inline constexpr std::size_t criterionCount = criterionRules.size();

// The position of the criterion of that name in criterionRules, or nothing.
std::optional<std::size_t> criterionNamed(std::string_view name);

// The texts given, by position in criterionRules; nothing where none was given.
using CriterionTexts = std::array<std::optional<std::string>, criterionCount>;

// Faults name a criterion with `namePrefix` before its name: "--" on the
// command line ("--street needs --town"), "" in a file ("street needs town").

// The town number and the street index into `form`; nothing on success,
// otherwise the fault.
std::optional<std::string> takeTownAndStreet(const CriterionTexts& texts, std::string_view namePrefix,
                                             SearchFormValues& form);

// The texts of the text criteria into `form`, converted from UTF-8 to
// `codePage`; nothing on success, otherwise the fault.
std::optional<std::string> encodeCriterionTexts(const CriterionTexts& texts, const CodePage& codePage,
                                                std::string_view namePrefix, SearchFormValues& form);

}  // namespace quorvale
