#pragma once
// A phone number as people write it, turned into the digits the directory
// holds: digits with blanks, "-", "/", ".", "(" and ")" between them (dropped,
// as are the en dash, the em dash, the minus sign and the no-break space of
// UTF-8 text) and one optional "+" first. A number that starts with "+" or
// "00" is international: it must start with the directory's country code,
// which is taken off with one trunk "0" written after it ("+31 (0)20 ..."),
// and a "0" goes in front. A record has the number when its phone field,
// with the "-" between area code and number taken out, is those digits:
// wherever the record splits the two. A number without a trunk "0" (and
// without "+" or "00") is a local one: a record has it when the number part
// of its phone field, behind the first "-", is those digits.

#include <optional>
#include <string>
#include <string_view>

namespace quorvale {

// A country code: 1 to 3 digits, the first not 0. The fault otherwise, which
// names neither the option nor the value.
std::optional<std::string> countryCodeFault(std::string_view countryCode);

// phoneDigits's fault for a number written with "+" or "00" when no country
// code is given.
inline constexpr std::string_view noCountryCodeFault =
    "is international (+ or 00 first): give the directory's country with --country-code";

// The national digits of `written`, or nothing with `fault` set. An empty
// `countryCode` is none given; one given must have passed countryCodeFault.
// Faults name no option: "holds no digit", "...".
std::optional<std::string> phoneDigits(std::string_view written, std::string_view countryCode, std::string& fault);

// A number written whole, split where its writer split it: the area code
// (with its trunk 0) is the first group of digits behind the country code
// and a trunk "(0)", the number every digit after it. A local number has no
// area code.
struct PhoneParts {
    std::string areaCode;
    std::string number;
};

// The parts of `written` (UTF-8, as typed), whose digits are those
// phoneDigits gives; nothing when it gives none or no separator ends the
// area code ("0201234567", "+31201234567").
std::optional<PhoneParts> splitPhoneNumber(std::string_view written, std::string_view countryCode);

// Whether digits that phoneDigits gave are a local number.
inline bool isLocalNumber(std::string_view digits) { return !digits.empty() && digits.front() != '0'; }

// Whether the phone field (area code, "-", number) holds exactly `digits`
// once its first "-" is taken out, or, for a local number, behind it. A
// field without "-" never does.
bool phoneFieldHolds(std::string_view field, std::string_view digits);

}  // namespace quorvale
