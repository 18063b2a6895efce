#pragma once
// The criterion texts of one search. Slot i is compared with subscriber field
// i; slot 0 with the number part and slot 10 with the area-code part of field 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/ColognePhonetics.h"
#include "search/NamePattern.h"
#include "search/NameText.h"

namespace quorvale {

inline constexpr int criterionSlotCount = 11;
inline constexpr std::size_t criterionLimit = 255;

enum CriterionSlot : int {
    numberSlot = 0,
    townSlot = 1,
    streetSlot = 2,
    houseNumberSlot = 4,
    hiddenFieldSlot = 5,
    postalCodeSlot = 6,
    surnameSlot = 7,
    firstNameSlot = 8,
    secondNameSlot = 9,
    areaCodeSlot = 10,
};

inline constexpr std::string_view noCriterionMessage = "You must enter at least 1 search argument";

// How a criterion beyond the window's slots tests its field.
enum class LooseRule : std::uint8_t {
    givenName,    // a first name, a run of its words or an initial of one (NameText.h)
    pattern,      // the whole field matches the NamePattern
    near,         // at most `distance` edits away (NearSpelling.h)
    soundsLike,   // the field's Cologne phonetics code is `key` (an empty code never matches)
    phoneDigits,  // the phone field holds the digits `text` (PhoneNumber.h)
};

// A criterion of quorvale-find beyond the window's slots, built from the
// criterion table (search/CriterionTable.h): the field it tests and how.
struct LooseCriterion {
    LooseRule rule = LooseRule::givenName;
    int field = 0;
    std::string text;  // as given, in the data code page; for phoneDigits the digits
    std::string key;   // soundsLike: the code of `text`
    std::optional<NamePattern> pattern;
    int distance = 0;
    std::shared_ptr<const PhoneticCoder> coder;  // soundsLike

    bool operator==(const LooseCriterion& other) const {
        return rule == other.rule && field == other.field && text == other.text && key == other.key &&
               distance == other.distance;
    }
};

// An empty text is an empty slot: every filled slot holds at least one byte.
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

// What the search form holds: the four edit texts in the data code page, the
// number stored with the picked town entry and the picked street position
// (0 for "(Search in all streets)").
struct SearchFormValues {
    std::string surname;
    std::string postalCode;
    std::string areaCode;
    std::string number;
    int townNumber = 0;
    int streetPosition = 0;
};

// Fills the slots from the form, cut to 255 bytes: the surname a plain name
// (NameText.h), the postal code without blanks, the other texts unchanged.
// False when the form holds nothing to search for; the slots are then untouched.
bool collectCriteria(const SearchFormValues& form, SearchCriteria& criteria);

// Empties every slot.
void clearCriteria(SearchCriteria& criteria);

}  // namespace quorvale
