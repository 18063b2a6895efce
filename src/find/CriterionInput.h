#pragma once
// The criteria as a person writes them, on quorvale-find's command line or in
// a file of criteria sets: by the names of the criterion table
// (search/CriterionTable.h), the texts in UTF-8, the town number and the
// street index as decimal text. Turned here into the encoded texts by row
// (which collectCriteria puts into the slots) and the loose criteria, in the
// data code page, with the same checks and messages whichever way they came.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/CodePage.h"
#include "search/CriterionTable.h"
#include "search/SearchCriteria.h"

namespace quorvale {

// The values that criteria take beside their own, from the command line.
struct CriterionParameters {
    std::optional<std::string> distance;     // --distance, for surname-near; 1 when not given
    std::optional<std::string> countryCode;  // --country-code, for phone
    bool operator==(const CriterionParameters&) const = default;
};

// Faults name a criterion with `namePrefix` before its name: "--" on the
// command line ("--street needs --town"), "" in a file ("street needs town").

// The town number and the street index, given as numbers (texts[i] is row i's
// of `rows`), checked and written as the texts of their rows into `encoded`; nothing on success,
// otherwise the fault.
std::optional<std::string> takeTownAndStreet(std::span<const CriterionRow> rows,
                                             std::span<const std::optional<std::string>> texts,
                                             std::string_view namePrefix,
                                             std::span<std::optional<std::string>> encoded);
inline std::optional<std::string> takeTownAndStreet(const CriterionTexts& texts, std::string_view namePrefix,
                                                    CriterionTexts& encoded) {
    return takeTownAndStreet(criterionTable, texts, namePrefix, encoded);
}

// The texts of the slot rows that take text (texts[i] is row i's of `rows`),
// converted from UTF-8 to `codePage` into `encoded`; nothing on success,
// otherwise the fault.
std::optional<std::string> encodeCriterionTexts(std::span<const CriterionRow> rows,
                                                std::span<const std::optional<std::string>> texts,
                                                const CodePage& codePage, std::string_view namePrefix,
                                                std::span<std::optional<std::string>> encoded);
inline std::optional<std::string> encodeCriterionTexts(const CriterionTexts& texts, const CodePage& codePage,
                                                       std::string_view namePrefix, CriterionTexts& encoded) {
    return encodeCriterionTexts(criterionTable, texts, codePage, namePrefix, encoded);
}

// The loose criteria of the rows that fill no slot, checked and added to
// `criteria`; nothing on success, otherwise the fault.
std::optional<std::string> addLooseCriteria(std::span<const CriterionRow> rows,
                                            std::span<const std::optional<std::string>> texts,
                                            const CriterionParameters& parameters, const CodePage& codePage,
                                            std::string_view namePrefix, SearchCriteria& criteria);
inline std::optional<std::string> addLooseCriteria(const CriterionTexts& texts, const CriterionParameters& parameters,
                                                   const CodePage& codePage, std::string_view namePrefix,
                                                   SearchCriteria& criteria) {
    return addLooseCriteria(criterionTable, texts, parameters, codePage, namePrefix, criteria);
}

}  // namespace quorvale
