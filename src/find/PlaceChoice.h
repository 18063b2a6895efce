#pragma once
// A town and a street as quorvale-find takes them: by number (a street by
// its index) or by the name the window's pickers show, with the fault when
// the name names none or several.

#include <optional>
#include <string>
#include <string_view>

#include "base/CodePage.h"
#include "directory/PickerOrder.h"
#include "directory/TownTable.h"
#include "search/CriterionTable.h"

namespace quorvale {

// Digits only, at least one.
bool isDecimal(std::string_view text);

// A town given as a number or as a name the town picker shows; the fault
// when it names no town or several.
struct TownChoice {
    int number = 0;
    std::string fault;
};

TownChoice chooseTown(std::string_view given, const TownOffers& offers);

// The street index of `given` (an index or a name) within the town; the fault
// when the name is no street of the town or several.
std::optional<int> chooseStreet(std::string_view given, int townNumber, const TownTable& towns,
                                const CodePage& codePage, std::string& fault);

// The town and the street given in `texts` (a number or a name each) as the
// town number and the street index, the texts of their rows in `encoded`; the
// fault otherwise. A street needs a town.
std::optional<std::string> takePlaces(const CriterionTexts& texts, const TownOffers& offers, const TownTable& towns,
                                      const CodePage& codePage, CriterionTexts& encoded);

}  // namespace quorvale
