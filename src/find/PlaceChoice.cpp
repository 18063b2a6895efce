/*
 * Turns a town or street, given as digits or as a name, into the number that the search criteria
 * carry. Digits are checked for range alone; anything else is looked up by name, and must match
 * exactly one entry. takePlaces() settles the town first, because a street is looked up within it.
 * Faults come back as text for the caller to report.
 */
#include "find/PlaceChoice.h"

#include <limits>
#include <vector>

#include "base/DecimalText.h"

namespace quorvale {

namespace {

constexpr int highestTownNumber = townTableSize - 1;

// {3, 17, 40} becomes "3, 17, 40"; the separator goes before each number but the first.
std::string joinNumbers(const std::vector<int>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(numbers[i]);
    }
    return text;
}

}  // namespace

// A sign or a space makes the text a name: "-5" is looked up, not parsed. A place whose name is
// all digits is therefore reached by its number.
bool isDecimal(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

TownChoice chooseTown(std::string_view given, const TownOffers& offers) {
    if (isDecimal(given)) {
        const std::optional<int> number = parseNonNegative(given, highestTownNumber);
        // 0 passes the parser but is no town number here, so it gets the same fault as a number
        // out of range.
        if (!number || *number == 0) {
            return {
                0, "--town takes a town number from 1 to " + std::to_string(highestTownNumber) + " or a town's name"};
        }
        return {*number, {}};
    }
    const std::vector<int> numbers = offers.numbersNamed(given);
    if (numbers.empty()) {
        return {0, "no town is named \"" + std::string(given) + "\" (--list-towns lists them)"};
    }
    if (numbers.size() > 1) {
        return {0, "the towns " + joinNumbers(numbers) + " are all named \"" + std::string(given) +
                       "\": give the number"};
    }
    return {numbers.front(), {}};
}

std::optional<int> chooseStreet(std::string_view given, int townNumber, const TownTable& towns,
                                const CodePage& codePage, std::string& fault) {
    if (isDecimal(given)) {
        // A numeric index is not compared with the town's street count here; the name lookup below
        // is what consults the town's streets.
        const std::optional<int> index = parseNonNegative(given, std::numeric_limits<int>::max() - 1);
        if (!index) {
            fault = "--street takes a street index of 0 or more or a street's name";
        }
        return index;
    }
    const TownRecord* record = towns.record(townNumber);
    const std::vector<int> indexes = streetIndexesNamed(record->streets, given, codePage);
    if (indexes.empty()) {
        fault = "town " + std::to_string(townNumber) + " has no street named \"" + std::string(given) +
                "\" (--list-streets lists them)";
        return std::nullopt;
    }
    if (indexes.size() > 1) {
        fault = "the streets " + joinNumbers(indexes) + " of town " + std::to_string(townNumber) +
                " are all named \"" + std::string(given) + "\": give the index";
        return std::nullopt;
    }
    return indexes.front();
}

// An empty result means success. After a fault `encoded` must not be used, since the town's row
// may already be filled when the street fails.
std::optional<std::string> takePlaces(const CriterionTexts& texts, const TownOffers& offers, const TownTable& towns,
                                      const CodePage& codePage, CriterionTexts& encoded) {
    const std::size_t townRow = *criterionNamed("town");
    const std::size_t streetRow = *criterionNamed("street");
    const std::optional<std::string>& town = texts[townRow];
    const std::optional<std::string>& street = texts[streetRow];
    if (!town) {
        // With neither given, `encoded` is left as it was and there is no fault.
        return street ? std::optional<std::string>("--street needs --town") : std::nullopt;
    }
    const TownChoice chosen = chooseTown(*town, offers);
    if (!chosen.fault.empty()) {
        return chosen.fault;
    }
    // A town given by name ends up as digits like one given by number: a name that resolves to 12
    // is stored as "12".
    encoded[townRow] = std::to_string(chosen.number);
    if (street) {
        std::string fault;
        const std::optional<int> index = chooseStreet(*street, chosen.number, towns, codePage, fault);
        if (!index) {
            return fault;
        }
        encoded[streetRow] = std::to_string(*index);
    }
    return std::nullopt;
}

}  // namespace quorvale
