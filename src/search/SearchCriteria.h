#pragma once
// The criteria of one search: the texts of its slots, each compared with a
// field by that field's rule (FieldRules.h), and the loose criteria. Slot i is
// compared with field i; slot 0 with the number part and slot 10 with the
// area-code part of the phone field.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/BaseLetters.h"
#include "search/ColognePhonetics.h"
#include "search/FieldRules.h"
#include "search/NamePattern.h"
#include "search/NameSearch.h"
#include "search/NameText.h"

namespace quorvale {

inline constexpr int criterionSlotCount = 11;
inline constexpr std::size_t criterionLimit = 255;

// A slot of SearchCriteria: an index into `slots`, not into a record's fields.
enum CriterionSlot : int {
    numberSlot = phoneField,
    townSlot = townField,
    streetSlot = streetField,
    houseNumberSlot = houseNumberField,
    hiddenFieldSlot = hiddenField,
    postalCodeSlot = postalCodeField,
    surnameSlot = surnameField,
    firstNameSlot = firstNameField,
    secondNameSlot = secondNameField,
    areaCodeSlot = 10,
};

inline constexpr std::string_view noCriterionMessage = "You must enter at least 1 search argument";

// How a loose criterion compares its field: named after the comparison.
enum class LooseRule : std::uint8_t {
    givenNamesOrInitial,  // a first name, a run of its words or an initial of one (NameText.h)
    wholePattern,         // the whole field matches the NamePattern
    withinDistance,       // base letters at most `distance` edits away from `key` (NearSpelling.h)
    sameCologneCode,      // the field's Cologne phonetics code is `key` (an empty code never matches)
    samePhoneDigits,      // the phone field holds the digits `text` (PhoneNumber.h)
};

// A criterion beyond the slots, built from the criterion table
// (search/CriterionTable.h): the field it tests and how.
struct LooseCriterion {
    LooseRule rule = LooseRule::givenNamesOrInitial;
    SubscriberField field = phoneField;
    std::string text;  // as given, in the data code page; for phoneDigits the digits
    std::string key;   // soundsLike: the code of `text`; withinDistance: its base letters
    std::optional<NamePattern> pattern;
    int distance = 0;
    std::shared_ptr<const PhoneticCoder> coder;      // soundsLike
    std::shared_ptr<const BaseLetters> baseLetters;  // withinDistance
    // When set, the field of every record that meets the criterion is one of
    // these texts (picked from the directory's names): the scan looks for
    // them alone. The criterion is still tested on each record found.
    std::shared_ptr<const NameSearch> names;

    bool operator==(const LooseCriterion& other) const {
        return rule == other.rule && field == other.field && text == other.text && key == other.key &&
               distance == other.distance;
    }
};

// An empty text is an empty slot: every filled slot holds at least one byte.
// A slot holds its text as the search compares it: the surname a plain name
// (NameText.h), the postal code without blanks, as collectCriteria makes them.
// The loose criteria are kept in the order of their fields. Criteria on the
// surname read the prefix field too: they are tested once both are cut.
struct SearchCriteria {
    std::array<std::string, criterionSlotCount> slots;
    std::vector<LooseCriterion> loose;
    LetterCase letters;  // of the data code page

    bool empty() const;
    // Adds a loose criterion in its field's place.
    void addLoose(LooseCriterion criterion);
};

// Empties every slot.
void clearCriteria(SearchCriteria& criteria);

}  // namespace quorvale
