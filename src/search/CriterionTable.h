#pragma once
// Every criterion a search takes, one row each: its name (quorvale-find's
// --NAME, the column of a queries file with "-" written "_"), the value it
// takes and how that is checked, the slot it fills or the field it tests and
// how, whether a queries file takes it, and its line in --help. A search is
// built from the texts a person gives, kept by row (CriterionTexts): the
// command line, the queries file, the window's form and collectCriteria all
// read this table, so an exact criterion is one row here plus, in the window,
// its form control.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "search/SearchCriteria.h"

namespace quorvale {

// The value a person gives, and how it is checked and turned into what the
// search compares.
enum class CriterionValue {
    text,          // taken as written, converted to the data code page
    townNumber,    // decimal digits, 1 to the last town of the table (or a town's name)
    streetIndex,   // decimal digits, from 0 (or a street's name); needs a town
    pattern,       // text, then a NamePattern: not empty, no lone "\" at the end
    nearName,      // text; the distance comes from --distance
    phoneticName,  // text whose Cologne phonetics code is not empty
    phoneNumber,   // as people write it (PhoneNumber.h); the country from --country-code
};

// What the criterion fills: a slot of SearchCriteria (compared by its field's
// rule, FieldRules.h), or a loose criterion on a field.
struct CriterionTarget {
    bool fillsSlot;  // true: `slot`; false: a loose criterion on `field` with `rule`
    CriterionSlot slot;
    SubscriberField field;
    LooseRule rule;
};

struct CriterionRow {
    std::string_view name;
    std::string_view valueName;  // in --help and the usage
    CriterionValue value;
    CriterionTarget target;
    bool inQueriesFile;
    std::string_view help;  // --help's description, lines split by "\n"
};

constexpr CriterionTarget slotTarget(CriterionSlot slot) {
    return {true, slot, phoneField, LooseRule::givenNamesOrInitial};
}
constexpr CriterionTarget fieldTarget(SubscriberField field, LooseRule rule) {
    return {false, numberSlot, field, rule};
}

inline constexpr std::array<CriterionRow, 12> criterionTable{{
    {"area", "CODE", CriterionValue::text, slotTarget(areaCodeSlot), true,
     "area code (the part of the phone number before \"-\")"},
    {"number", "NUMBER", CriterionValue::text, slotTarget(numberSlot), true,
     "subscriber number (the part after the first \"-\")"},
    {"town", "TOWN", CriterionValue::townNumber, slotTarget(townSlot), true,
     "a town number (1 to 4999) or a town's name, ignoring\ncase: any town of the town file, also those the\n"
     "window's town picker leaves out"},
    {"street", "STREET", CriterionValue::streetIndex, slotTarget(streetSlot), true,
     "a street index (from 0) or a street's name within\nthe town of --town, ignoring case"},
    {"postal", "CODE", CriterionValue::text, slotTarget(postalCodeSlot), true,
     "postal code, blanks and case ignored (--postal\n'3854 vj' finds 3854VJ)"},
    {"surname", "NAME", CriterionValue::text, slotTarget(surnameSlot), true,
     "surname, case ignored, alone or after its prefix\n(--surname 'de Vries' finds de Vries, Vries too)"},
    {"surname-like", "PATTERN", CriterionValue::pattern, fieldTarget(surnameField, LooseRule::wholePattern), false,
     "the whole surname, or prefix and surname, matches\nPATTERN: * any run of characters (none included),\n"
     "? one character, \\ makes the next one literal;\ncase ignored (--surname-like 'Jans*')"},
    {"first-name", "NAME", CriterionValue::text, fieldTarget(firstNameField, LooseRule::givenNamesOrInitial), true,
     "first name, or some of its names in their order,\nor an initial (J or J. finds Jan, J. and Pieter J.);\n"
     "case ignored"},
    {"first-name-like", "PATTERN", CriterionValue::pattern, fieldTarget(firstNameField, LooseRule::wholePattern),
     false, "the whole first name matches PATTERN, as with\n--surname-like (--first-name-like 'Ann?')"},
    {"surname-near", "NAME", CriterionValue::nearName, fieldTarget(surnameField, LooseRule::withinDistance), false,
     "a surname at most --distance edits from NAME (an\ninsertion, deletion, substitution or swap of two\n"
     "neighbouring characters each) over base letters:\naccents dropped, the sharp s as ss, case ignored;\n"
     "alone or after its prefix (--surname-near Jasnen)"},
    {"sounds-like", "NAME", CriterionValue::phoneticName, fieldTarget(surnameField, LooseRule::sameCologneCode), true,
     "a surname, alone or after its prefix, that sounds\nlike NAME: the same Cologne phonetics code\n"
     "(--sounds-like Meier finds Meyer, Maier, Mayer)"},
    {"phone", "NUMBER", CriterionValue::phoneNumber, fieldTarget(phoneField, LooseRule::samePhoneDigits), true,
     "a phone number as people write it: digits with\nblanks - / . ( ) and one + first (dashes, minus\n"
     "signs and no-break spaces too); +CC or 00CC needs\n--country-code CC (--phone '(020) 123 45 67'); one\n"
     "without its trunk 0 is a local number, the part\nafter \"-\" (--phone '97 29 13' is --number 972913)"},
}};
inline constexpr std::size_t criterionCount = criterionTable.size();

// The row of that name, by position, or nothing.
std::optional<std::size_t> criterionNamed(std::string_view name);

// A row's column in a queries file: its name with "-" written "_".
std::string columnName(const CriterionRow& row);

// The texts of a search by row of the criterion table; nothing where none was
// given. As a person gives them (in quorvale-find UTF-8, the town and the
// street a number or a name), or encoded: in the data code page, the town and
// street rows the town number and the street index as decimal text.
using CriterionTexts = std::array<std::optional<std::string>, criterionCount>;

// The encoded texts of the slot rows of `rows` (texts[i] is row i's) into
// their slots, cut to 255 bytes: the surname a plain name (NameText.h), the
// postal code without its blanks, the others unchanged; other rows are not
// looked at.
// False when no slot row has a text that is not empty: the slots are then
// untouched. Every search takes this path from its texts to its slots.
bool collectCriteria(std::span<const CriterionRow> rows, std::span<const std::optional<std::string>> texts,
                     SearchCriteria& criteria);
inline bool collectCriteria(const CriterionTexts& texts, SearchCriteria& criteria) {
    return collectCriteria(criterionTable, texts, criteria);
}

// What the loose criteria take beside their values: the data code page and
// its letter case (a pattern is folded with it, a sound coded in it), the
// distance of a near name, and the directory's country code for a phone
// number written with "+" or "00" (empty: none).
struct LooseContext {
    const CodePage& codePage;
    const LetterCase& letters;
    int distance;
    std::string_view countryCode;
};

// Why a value cannot be searched for, as it reads after the criterion's
// name: `joint` (" " or ": "), then `reason` ("holds no digit").
struct LooseFault {
    std::string_view joint;
    std::string reason;
};

// The loose criterion of `row`, one that fills no slot, from `value`: as
// typed (TypedText.h) and encoded in the data code page, except a phone
// number, which is as typed in UTF-8 (PhoneNumber.h). Every search takes
// this path from a loose row's text to its criterion.
std::optional<LooseFault> makeLooseCriterion(const CriterionRow& row, const std::string& value,
                                             const LooseContext& context, LooseCriterion& criterion);

// The encoded texts of the town and street rows from the window's pickers:
// the town number (none for 0, every town) and the street picker's position,
// one more than the street index (none for 0, every street).
std::optional<std::string> townNumberText(int townNumber);
std::optional<std::string> streetPositionText(int position);

}  // namespace quorvale
