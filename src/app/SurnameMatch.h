#pragma once
// The Surname field's match choice: how the surname is compared. Each entry
// is a row of the criterion table (search/CriterionTable.h), and for a near
// spelling the distance it allows; the first, "exactly", is the default.

#include <array>
#include <string_view>

class QComboBox;

namespace quorvale {

struct SurnameMatch {
    std::string_view text;  // the entry's text
    std::string_view row;   // the criterion table's row
    int distance;           // the edits a near spelling allows; 0 otherwise
};

inline constexpr std::array<SurnameMatch, 5> surnameMatches{{
    {"exactly", "surname", 0},
    {"with * and ?", "surname-like", 0},
    {"sounds like", "sounds-like", 0},
    {"1 letter off", "surname-near", 1},
    {"2 letters off", "surname-near", 2},
}};

// Fills `picker` with the entries in their order, the first picked.
void listSurnameMatches(QComboBox& picker);

// The entry `picker` shows; the first when it shows none.
const SurnameMatch& pickedSurnameMatch(const QComboBox& picker);

}  // namespace quorvale
