#include "find/CriterionInput.h"

#include <limits>

#include "base/DecimalText.h"
#include "directory/TownTable.h"
#include "search/NearSpelling.h"
#include "search/PhoneNumber.h"

namespace quorvale {

namespace {

constexpr int highestTownNumber = townTableSize - 1;
constexpr int defaultNearDistance = 1;

// The text given for the row of `rows` that takes values of that kind, and
// where its encoded text goes; nothing when there is no such row.
struct GivenText {
    const std::optional<std::string>* given = nullptr;
    std::optional<std::string>* encoded = nullptr;
};

GivenText givenOf(std::span<const CriterionRow> rows, std::span<const std::optional<std::string>> texts,
                  std::span<std::optional<std::string>> encoded, CriterionValue value) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].value == value) {
            return {&texts[i], &encoded[i]};
        }
    }
    return {};
}

std::string named(std::string_view prefix, const CriterionRow& row) {
    return std::string(prefix) + std::string(row.name);
}

std::string codePageFault(std::string_view prefix, const CriterionRow& row, const CodePage& codePage) {
    return named(prefix, row) + ": the value cannot be written in the code page " + codePage.name();
}

// The loose criterion of one row from its value in UTF-8; the fault otherwise.
std::optional<std::string> looseOf(const CriterionRow& row, const std::string& given,
                                   const CriterionParameters& parameters, const CodePage& codePage,
                                   std::string_view prefix, LooseCriterion& criterion) {
    criterion.rule = row.target.rule;
    criterion.field = row.target.field;
    if (row.value == CriterionValue::phoneNumber) {
        std::string fault;
        const std::optional<std::string> digits = phoneDigits(given, parameters.countryCode.value_or(""), fault);
        if (!digits) {
            return named(prefix, row) + " " + fault;
        }
        criterion.text = *digits;
        return std::nullopt;
    }
    if (!codePage.fromUtf8(given, criterion.text)) {
        return codePageFault(prefix, row, codePage);
    }
    switch (row.value) {
        case CriterionValue::pattern: {
            std::string fault;
            criterion.pattern = NamePattern::parse(criterion.text, fault);
            if (!criterion.pattern) {
                return named(prefix, row) + ": " + fault;
            }
            break;
        }
        case CriterionValue::nearName:
            if (criterion.text.empty()) {
                return named(prefix, row) + " takes a name, not an empty text";
            }
            criterion.distance = parameters.distance ? *parseNonNegative(*parameters.distance, highestNearDistance)
                                                     : defaultNearDistance;
            break;
        case CriterionValue::phoneticName:
            criterion.coder = std::make_shared<const PhoneticCoder>(codePage);
            criterion.key = criterion.coder->code(criterion.text);
            if (criterion.key.empty()) {
                return named(prefix, row) + ": the name has no letter to compare the sound of";
            }
            break;
        default:
            break;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> takeTownAndStreet(std::span<const CriterionRow> rows,
                                             std::span<const std::optional<std::string>> texts,
                                             std::string_view namePrefix,
                                             std::span<std::optional<std::string>> encoded) {
    const std::string prefix(namePrefix);
    const GivenText townText = givenOf(rows, texts, encoded, CriterionValue::townNumber);
    const GivenText streetText = givenOf(rows, texts, encoded, CriterionValue::streetIndex);
    static const std::optional<std::string> none;
    const std::optional<std::string>& town = townText.given != nullptr ? *townText.given : none;
    const std::optional<std::string>& street = streetText.given != nullptr ? *streetText.given : none;
    if (town) {
        const std::optional<int> number = parseNonNegative(*town, highestTownNumber);
        if (!number || *number == 0) {
            return prefix + "town takes a town number from 1 to " + std::to_string(highestTownNumber);
        }
        *townText.encoded = std::to_string(*number);
    }
    if (street) {
        if (!town) {
            return prefix + "street needs " + prefix + "town";
        }
        const std::optional<int> index = parseNonNegative(*street, std::numeric_limits<int>::max() - 1);
        if (!index) {
            return prefix + "street takes a street index of 0 or more";
        }
        *streetText.encoded = std::to_string(*index);
    }
    return std::nullopt;
}

std::optional<std::string> encodeCriterionTexts(std::span<const CriterionRow> rows,
                                                std::span<const std::optional<std::string>> texts,
                                                const CodePage& codePage, std::string_view namePrefix,
                                                std::span<std::optional<std::string>> encoded) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CriterionRow& row = rows[i];
        if (row.target.fillsSlot && row.value == CriterionValue::text && texts[i] &&
            !codePage.fromUtf8(*texts[i], encoded[i].emplace())) {
            return codePageFault(namePrefix, row, codePage);
        }
    }
    return std::nullopt;
}

std::optional<std::string> addLooseCriteria(std::span<const CriterionRow> rows,
                                            std::span<const std::optional<std::string>> texts,
                                            const CriterionParameters& parameters, const CodePage& codePage,
                                            std::string_view namePrefix, SearchCriteria& criteria) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CriterionRow& row = rows[i];
        // An empty name is no criterion, as an empty surname is none; a
        // pattern, a near name or a number must be there.
        if (row.target.fillsSlot || !texts[i] || (texts[i]->empty() && row.value == CriterionValue::text)) {
            continue;
        }
        LooseCriterion criterion;
        if (auto fault = looseOf(row, *texts[i], parameters, codePage, namePrefix, criterion)) {
            return fault;
        }
        criteria.addLoose(std::move(criterion));
    }
    return std::nullopt;
}

}  // namespace quorvale
