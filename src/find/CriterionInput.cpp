/*
 * Checks criteria given as text and converts them for the search. The three public functions share
 * out the rows: takeTownAndStreet takes the two numbers, encodeCriterionTexts the texts that fill
 * slots, and addLooseCriteria the rows that fill none. The spans run in parallel, so index i means
 * the same row in rows, texts and encoded. Work stops at the first fault, whose message is
 * returned, and what was written before it remains in the output, so a caller drops the output
 * after a fault.
 */
#include "find/CriterionInput.h"

#include <limits>

#include "base/DecimalText.h"
#include "base/TypedText.h"
#include "directory/TownTable.h"
#include "search/NameText.h"
#include "search/NearSpelling.h"
#include "search/PhoneNumber.h"

namespace quorvale {

namespace {

// The table size counts number 0 too, which takeTownAndStreet refuses, so the numbers accepted run
// from 1 to the size less 1.
constexpr int highestTownNumber = townTableSize - 1;
constexpr int defaultNearDistance = 1;

// The text given for the row of `rows` that takes values of that kind, and
// where its encoded text goes; nothing when there is no such row.
struct GivenText {
    const std::optional<std::string>* given = nullptr;
    std::optional<std::string>* encoded = nullptr;
};

// The first row of that kind wins. Both pointers are set together or both are null, and they point
// into the caller's spans.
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

std::string codePageFault(std::string_view prefix, const CriterionRow& row, const std::string& typed,
                          const CodePage& codePage) {
    // The text is gone through again to name the character at fault; when none can be singled out,
    // the message names the code page alone.
    const std::optional<char32_t> lacking = firstUnwritable(typed, codePage);
    if (!lacking) {
        return named(prefix, row) + ": the value cannot be written in the code page " + codePage.name();
    }
    return named(prefix, row) + ": the value cannot be written in the code page " + codePage.name() + ": it has no " +
           describeCharacter(*lacking);
}

// A value as typed (TypedText.h) in the data code page; the fault otherwise.
std::optional<std::string> encodeTyped(const CriterionRow& row, const std::string& given, const CodePage& codePage,
                                       std::string_view prefix, std::string& out) {
    const std::string typed = typedText(given);
    if (!codePage.fromUtf8(typed, out)) {
        return codePageFault(prefix, row, typed, codePage);
    }
    return std::nullopt;
}

// The letter case of a code page, made once for the many sets of a queries file.
const LetterCase& letterCaseOf(const CodePage& codePage) {
    // One table is kept per thread, so no lock is needed. The reference returned holds the right
    // letters until the same thread asks for another code page, which replaces the table. The name
    // is stored after the table is made, so a failure in between does not mark the old table as
    // the new one.
    thread_local std::string madeFor;
    thread_local LetterCase letters;
    if (madeFor != codePage.name()) {
        letters = LetterCase(codePage);
        madeFor = codePage.name();
    }
    return letters;
}

// The loose criterion of one row from its value in UTF-8; the fault otherwise.
std::optional<std::string> looseOf(const CriterionRow& row, const std::string& given,
                                   const CriterionParameters& parameters, const CodePage& codePage,
                                   std::string_view prefix, LooseCriterion& criterion) {
    criterion.rule = row.target.rule;
    criterion.field = row.target.field;
    // A phone number is reduced to digits and needs no code page, so it returns before the
    // conversion below. Its fault text follows the name without a colon, as the rest of the
    // sentence.
    if (row.value == CriterionValue::phoneNumber) {
        std::string fault;
        const std::optional<std::string> digits =
            phoneDigits(typedText(given), parameters.countryCode.value_or(""), fault);
        if (!digits) {
            return named(prefix, row) + " " + fault;
        }
        criterion.text = *digits;
        return std::nullopt;
    }
    // From here on criterion.text is in the data code page, and the keys and the pattern below are
    // made from it, not from the UTF-8 input.
    if (auto fault = encodeTyped(row, given, codePage, prefix, criterion.text)) {
        return fault;
    }
    switch (row.value) {
        case CriterionValue::pattern: {
            // Compared with the plain field folded (NameText.h).
            std::string fault;
            criterion.pattern = NamePattern::parse(letterCaseOf(codePage).folded(criterion.text), fault);
            if (!criterion.pattern) {
                return named(prefix, row) + ": " + fault;
            }
            break;
        }
        case CriterionValue::nearName:
            if (criterion.text.empty()) {
                return named(prefix, row) + " takes a name, not an empty text";
            }
            // A distance given must already have been checked to be a number from 0 to
            // highestNearDistance, as the result is used directly. Without one, a single edit is
            // allowed.
            criterion.distance = parameters.distance ? *parseNonNegative(*parameters.distance, highestNearDistance)
                                                     : defaultNearDistance;
            criterion.baseLetters = baseLettersOf(codePage);
            // The key is made in two steps, letter case folded first and base letters taken from
            // the result; text keeps the name with its case and accents.
            criterion.key = criterion.baseLetters->of(letterCaseOf(codePage).folded(criterion.text));
            break;
        case CriterionValue::phoneticName:
            criterion.coder = std::make_shared<const PhoneticCoder>(codePage);
            criterion.key = criterion.coder->code(criterion.text);
            // With an empty key there would be no sound to compare, so such a name is refused
            // instead of being searched for.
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
    // Stands in for a row that `rows` does not have, so that the code below can treat a missing
    // row and a missing value alike.
    static const std::optional<std::string> none;
    const std::optional<std::string>& town = townText.given != nullptr ? *townText.given : none;
    const std::optional<std::string>& street = streetText.given != nullptr ? *streetText.given : none;
    if (town) {
        // Zero passes the parser and is refused separately. The number is written back from its
        // parsed value, so `encoded` holds plain decimal digits whatever was typed.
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
        // Unlike a town number, an index of 0 is valid. The upper limit is one below the largest
        // int, so adding 1 to an index cannot overflow.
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
        if (row.target.fillsSlot && row.value == CriterionValue::text && texts[i]) {
            // emplace() makes an empty string in place for encodeTyped to fill. Rows that do not
            // qualify are not touched, so a town or street written earlier into the same span
            // survives.
            if (auto fault = encodeTyped(row, *texts[i], codePage, namePrefix, encoded[i].emplace())) {
                return fault;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> addLooseCriteria(std::span<const CriterionRow> rows,
                                            std::span<const std::optional<std::string>> texts,
                                            const CriterionParameters& parameters, const CodePage& codePage,
                                            std::string_view namePrefix, SearchCriteria& criteria) {
    // Set before the rows are looked at, so the criteria have their letter case even when no loose
    // criterion follows.
    criteria.letters = letterCaseOf(codePage);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CriterionRow& row = rows[i];
        // An empty name, or one of blanks, is no criterion, as an empty
        // surname is none; a pattern, a near name or a number must be there.
        if (row.target.fillsSlot || !texts[i] ||
            (typedText(*texts[i]).empty() && row.value == CriterionValue::text)) {
            continue;
        }
        // Built completely before it is added, so a row with a fault adds nothing, though the rows
        // before it have already been added.
        LooseCriterion criterion;
        if (auto fault = looseOf(row, *texts[i], parameters, codePage, namePrefix, criterion)) {
            return fault;
        }
        criteria.addLoose(std::move(criterion));
    }
    return std::nullopt;
}

}  // namespace quorvale
