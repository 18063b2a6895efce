#include "find/CriterionInput.h"

#include <limits>

#include "base/DecimalText.h"
#include "directory/TownTable.h"

namespace quorvale {

namespace {

constexpr int highestTownNumber = townTableSize - 1;

const std::optional<std::string>& givenOf(const CriterionTexts& texts, CriterionKind kind) {
    for (std::size_t i = 0; i < criterionCount; ++i) {
        if (criterionRules[i].kind == kind) {
            return texts[i];
        }
    }
    static const std::optional<std::string> none;
    return none;
}

// The form's member for a text criterion's slot.
std::string& formText(SearchFormValues& form, CriterionSlot slot) {
    switch (slot) {
        case surnameSlot:
            return form.surname;
        case postalCodeSlot:
            return form.postalCode;
        case areaCodeSlot:
            return form.areaCode;
        default:
            return form.number;
    }
}

}  // namespace

std::optional<std::size_t> criterionNamed(std::string_view name) {
    for (std::size_t i = 0; i < criterionCount; ++i) {
        if (criterionRules[i].name == name) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> takeTownAndStreet(const CriterionTexts& texts, std::string_view namePrefix,
                                             SearchFormValues& form) {
    const std::string prefix(namePrefix);
    const std::optional<std::string>& town = givenOf(texts, CriterionKind::townNumber);
    const std::optional<std::string>& street = givenOf(texts, CriterionKind::streetIndex);
    if (town) {
        const std::optional<int> number = parseNonNegative(*town, highestTownNumber);
        if (!number || *number == 0) {
            return prefix + "town takes a town number from 1 to " + std::to_string(highestTownNumber);
        }
        form.townNumber = *number;
    }
    if (street) {
        if (!town) {
            return prefix + "street needs " + prefix + "town";
        }
        const std::optional<int> index = parseNonNegative(*street, std::numeric_limits<int>::max() - 1);
        if (!index) {
            return prefix + "street takes a street index of 0 or more";
        }
        form.streetPosition = *index + 1;
    }
    return std::nullopt;
}

std::optional<std::string> encodeCriterionTexts(const CriterionTexts& texts, const CodePage& codePage,
                                                std::string_view namePrefix, SearchFormValues& form) {
    for (std::size_t i = 0; i < criterionCount; ++i) {
        const CriterionRule& rule = criterionRules[i];
        if (rule.kind == CriterionKind::text && texts[i] &&
            !codePage.fromUtf8(*texts[i], formText(form, rule.slot))) {
            return std::string(namePrefix) + std::string(rule.name) + ": the value cannot be written in the code page " +
                   codePage.name();
        }
    }
    return std::nullopt;
}

}  // namespace quorvale
