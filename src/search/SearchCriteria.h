#pragma once
// The criterion texts of one search. Slot i is compared with subscriber field
// i; slot 0 with the number part and slot 10 with the area-code part of field 0.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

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

// An empty text is an empty slot: every filled slot holds at least one byte.
struct SearchCriteria {
    std::array<std::string, criterionSlotCount> slots;

    bool empty() const;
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

// Fills the slots from the form, texts unchanged and cut to 255 bytes. False
// when the form holds nothing to search for; the slots are then untouched.
bool collectCriteria(const SearchFormValues& form, SearchCriteria& criteria);

// Empties every slot.
void clearCriteria(SearchCriteria& criteria);

}  // namespace quorvale
