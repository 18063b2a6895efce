#pragma once
// The ten fields of a subscriber record and how each is compared with its
// criterion: the one table that the record test, the scan's plan and its
// search for a criterion's bytes all read. Field i is compared with criterion
// slot i; field 0, the phone number, with the number and area-code slots.

#include <array>
#include <cstdint>

namespace quorvale {

inline constexpr int subscriberFieldCount = 10;

// A field of a subscriber record, by its place in the record.
enum SubscriberField : int {
    phoneField = 0,   // "area code-number"
    townField = 1,    // the town number
    streetField = 2,  // the street index within the town
    houseNumberField = 4,
    hiddenField = 5,  // not shown
    postalCodeField = 6,
    surnameField = 7,
    firstNameField = 8,
    secondNameField = 9,
};

enum class FieldRule : std::uint8_t {
    none,         // always passes
    exact,        // byte for byte and in full length; an empty slot passes
    asciiFolded,  // as exact, with the letters A to Z taken as a to z on both sides
    phoneParts,   // "area code-number": each filled part equal to its slot
};

inline constexpr std::array<FieldRule, subscriberFieldCount> fieldRules{
    FieldRule::phoneParts,   // 0 phone number
    FieldRule::exact,        // 1 town number
    FieldRule::exact,        // 2 street index
    FieldRule::none,         // 3 not used
    FieldRule::exact,        // 4 house number
    FieldRule::exact,        // 5 not shown
    FieldRule::exact,        // 6 postal code
    FieldRule::asciiFolded,  // 7 surname
    FieldRule::exact,        // 8 first name part
    FieldRule::exact,        // 9 second name part
};

}  // namespace quorvale
