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

// The national digits of `written`, or nothing with `fault` set. An empty
// `countryCode` is none given; one given must have passed countryCodeFault.
// Faults name no option: "holds no digit", "...".
std::optional<std::string> phoneDigits(std::string_view written, std::string_view countryCode, std::string& fault);

// Whether digits that phoneDigits gave are a local number.
inline bool isLocalNumber(std::string_view digits) { return !digits.empty() && digits.front() != '0'; }

// Whether the phone field (area code, "-", number) holds exactly `digits`
// once its first "-" is taken out, or, for a local number, behind it. A
// field without "-" never does.
bool phoneFieldHolds(std::string_view field, std::string_view digits);

}  // namespace quorvale
