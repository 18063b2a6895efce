/*
 * Turns the texts of a search into what the matchers compare. Texts of slot rows go together
 * through collectCriteria, which normalises them into the slots of SearchCriteria. A loose row
 * goes alone through makeLooseCriterion, which fills one LooseCriterion or returns the reason why
 * its value cannot be searched for. The picker helpers make the encoded texts of the town and
 * street rows that collectCriteria takes.
 */
#include "search/CriterionTable.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "search/BaseLetters.h"
#include "search/PhoneNumber.h"

namespace quorvale {

// The name must match exactly, "-" included: a column such as "first_name" is not found here.
std::optional<std::size_t> criterionNamed(std::string_view name) {
    for (std::size_t i = 0; i < criterionCount; ++i) {
        if (criterionTable[i].name == name) {
            return i;
        }
    }
    return std::nullopt;
}

namespace {

// The text a slot compares: a surname as a plain name (NameText.h), a postal
// code without its blanks, any other text as it is.
std::string slotText(const std::string& text, CriterionSlot slot) {
    if (slot == surnameSlot) {
        std::string scratch;
        return std::string(plainName(text, scratch));
    }
    return slot == postalCodeSlot ? postalCodeOf(text) : text;
}

}  // namespace

bool collectCriteria(std::span<const CriterionRow> rows, std::span<const std::optional<std::string>> texts,
                     SearchCriteria& criteria) {
    // The normalised texts are held back until one proves not empty, so that a false return leaves
    // `criteria` untouched. `texts` must be at least as long as `rows`.
    std::vector<std::optional<std::string>> compared(rows.size());
    bool any = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].target.fillsSlot && texts[i]) {
            compared[i] = slotText(*texts[i], rows[i].target.slot);
            // Emptiness is judged after normalising: a postal code of blanks alone counts as not
            // given.
            any = any || !compared[i]->empty();
        }
    }
    if (!any) {
        return false;
    }
    // Slots whose row has no text are not cleared; they keep what the caller had in them.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (compared[i] && !compared[i]->empty()) {
            // Made again after the cut, which may leave a blank at the end.
            const CriterionSlot slot = rows[i].target.slot;
            criteria.slots[static_cast<std::size_t>(slot)] = slotText(compared[i]->substr(0, criterionLimit), slot);
        }
    }
    return true;
}

std::optional<LooseFault> makeLooseCriterion(const CriterionRow& row, const std::string& value,
                                             const LooseContext& context, LooseCriterion& criterion) {
    // Rule, field and text are set before the value is checked, so after a fault the criterion is
    // half filled and must not be used.
    criterion.rule = row.target.rule;
    criterion.field = row.target.field;
    std::string fault;
    criterion.text = value;
    switch (row.value) {
        case CriterionValue::phoneNumber: {
            const std::optional<std::string> digits = phoneDigits(value, context.countryCode, fault);
            if (!digits) {
                return LooseFault{" ", fault};
            }
            criterion.text = *digits;
            return std::nullopt;
        }
        case CriterionValue::pattern:
            // Compared with the plain field folded (NameText.h).
            criterion.pattern = NamePattern::parse(context.letters.folded(value), fault);
            if (!criterion.pattern) {
                return LooseFault{": ", fault};
            }
            return std::nullopt;
        case CriterionValue::nearName:
            if (value.empty()) {
                return LooseFault{" ", "takes a name, not an empty text"};
            }
            criterion.distance = context.distance;
            criterion.baseLetters = sharedForCodePage<BaseLetters>(context.codePage);
            criterion.key = criterion.baseLetters->of(context.letters.folded(value));
            return std::nullopt;
        case CriterionValue::phoneticName:
            criterion.coder = sharedForCodePage<PhoneticCoder>(context.codePage);
            criterion.key = criterion.coder->code(value);
            if (criterion.key.empty()) {
                return LooseFault{": ", "the name has no letter to compare the sound of"};
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::optional<std::string> townNumberText(int townNumber) {
    return townNumber != 0 ? std::optional<std::string>(std::to_string(townNumber)) : std::nullopt;
}

// The street picker lists streets only while a town is picked; a position is
// taken as it is all the same.
std::optional<std::string> streetPositionText(int position) {
    // Position 1 is street index "0". The subtraction is done in long long so that the smallest
    // int cannot overflow.
    return position != 0 ? std::optional<std::string>(std::to_string(static_cast<long long>(position) - 1))
                         : std::nullopt;
}

std::string columnName(const CriterionRow& row) {
    std::string name(row.name);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

}  // namespace quorvale
