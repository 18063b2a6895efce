/*
 * Turns a typed phone number into plain digits, splits it where its writer put separators, and
 * compares such digits with a record's phone field. phoneDigits does all the checking: it drops
 * separators and rewrites an international number to a national one with a 0 in front.
 * splitPhoneNumber calls it first and walks the text again only for a number it accepted, so the
 * split can rely on the country code being there. phoneFieldHolds expects digits in the form
 * phoneDigits returns.
 */
#include "search/PhoneNumber.h"

#include <cstring>
#include <utility>
#include <vector>

#include "base/CodePage.h"
#include "base/HexByte.h"
#include "base/TypedText.h"

namespace quorvale {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isSeparator(char c) { return c == ' ' || c == '-' || c == '/' || c == '.' || c == '(' || c == ')'; }

// The separators beyond ASCII, in UTF-8: en dash, em dash, minus sign, no-break space.
constexpr std::string_view wideSeparators[] = {"\xE2\x80\x93", "\xE2\x80\x94", "\xE2\x88\x92", "\xC2\xA0"};

// Gives the separator's length in bytes, 3 for the dashes and the minus sign and 2 for the
// no-break space, or 0 when none begins here, so the result also serves as the condition.
std::size_t wideSeparatorAt(std::string_view text, std::size_t at) {
    for (const std::string_view separator : wideSeparators) {
        if (text.substr(at).starts_with(separator)) {
            return separator.size();
        }
    }
    return 0;
}

// The character at text[at] for a message on one line: itself when printable
// ASCII, a control character as \xNN, a character of UTF-8 text by its number
// ("U+2012 (‒)"); `length` is set to its bytes.
std::string shown(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = static_cast<unsigned char>(text[at]);
    length = 1;
    if (byte >= 0x20 && byte < 0x7F) {
        return {'\'', text[at], '\''};
    }
    // 0xC2 is the lowest byte that can begin a character of several bytes in UTF-8. When the bytes
    // from here don't decode to exactly one character, length goes back to 1 and the byte is shown
    // as an escape.
    if (byte >= 0xC2) {
        length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        const std::optional<std::u32string> characters = utf8Characters(text.substr(at, length));
        if (characters && characters->size() == 1) {
            return describeCharacter(characters->front());
        }
        length = 1;
    }
    std::string escape = "\\x";
    appendHexByte(escape, byte);
    return escape;
}

}  // namespace

std::optional<std::string> countryCodeFault(std::string_view countryCode) {
    const bool digitsOnly = countryCode.find_first_not_of("0123456789") == std::string_view::npos;
    // The test for empty stands before front(), which is undefined on an empty view; digitsOnly is
    // true for an empty code and would not catch it.
    if (countryCode.empty() || countryCode.size() > 3 || !digitsOnly || countryCode.front() == '0') {
        return std::string("takes a country code of 1 to 3 digits, the first not 0 (31, 49)");
    }
    return std::nullopt;
}

std::optional<std::string> phoneDigits(std::string_view written, std::string_view countryCode, std::string& fault) {
    std::string digits;
    bool plus = false;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const char c = written[i];
        if (const std::size_t wide = wideSeparatorAt(written, i)) {
            // The loop's own ++i steps over the last byte: for an en dash i grows by 2 here and by
            // 1 there.
            i += wide - 1;
        } else if (isDigit(c)) {
            digits.push_back(c);
        } else if (c == '+' && i == 0) {
            plus = true;
        } else if (!isSeparator(c)) {
            std::size_t length = 1;
            fault = c == '+'
                        ? std::string("takes a + only as its first character")
                        : "takes digits, blanks and - / . ( ) with one + first, not " + shown(written, i, length);
            return std::nullopt;
        }
    }
    if (digits.empty()) {
        fault = "holds no digit";
        return std::nullopt;
    }
    // By now the separators are gone, so "0 031 ..." counts as international just as "0031 ..."
    // does.
    const bool international = plus || digits.starts_with("00");
    if (!international) {
        return digits;
    }
    const std::string_view number = std::string_view(digits).substr(plus ? 0 : 2);
    // This has to come before the prefix test, since any number starts with an empty country code.
    if (countryCode.empty()) {
        fault = noCountryCodeFault;
        return std::nullopt;
    }
    if (!number.starts_with(countryCode)) {
        fault = "is not a number of country " + std::string(countryCode) + ": it should begin with +" +
                std::string(countryCode) + " or 00" + std::string(countryCode);
        return std::nullopt;
    }
    // With code 31, "+31 (0)20 1234567" has the digits 310201234567; taking off 31 and one 0
    // leaves 201234567, and the result is 0201234567. A second 0 would stay.
    std::string_view national = number.substr(countryCode.size());
    if (national.starts_with('0')) {
        national.remove_prefix(1);
    }
    if (national.empty()) {
        fault = "holds no number after the country code " + std::string(countryCode);
        return std::nullopt;
    }
    std::string trunkDialled(1, '0');
    trunkDialled.append(national);
    return trunkDialled;
}

std::optional<PhoneParts> splitPhoneNumber(std::string_view written, std::string_view countryCode) {
    std::string fault;
    const std::optional<std::string> national = phoneDigits(written, countryCode, fault);
    if (!national) {
        return std::nullopt;
    }
    // An international number never ends here, as phoneDigits puts a 0 in front of it.
    if (isLocalNumber(*national)) {
        return PhoneParts{{}, *national};
    }
    // The digits as written, and where each group of them ends.
    std::string digits;
    std::vector<std::size_t> groupEnds;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (isDigit(written[i])) {
            digits.push_back(written[i]);
        } else if (!digits.empty() && (groupEnds.empty() || groupEnds.back() != digits.size())) {
            groupEnds.push_back(digits.size());
        }
    }
    // The national digits begin behind the country code and its trunk 0, or
    // behind the trunk 0 of a number written without one.
    std::size_t start = 1;
    if (written.starts_with('+') || digits.starts_with("00")) {
        start = (written.starts_with('+') ? 0 : 2) + countryCode.size();
        // phoneDigits has found digits behind the country code, so start lies inside digits and
        // compare cannot throw.
        start += digits.compare(start, 1, "0") == 0 ? 1 : 0;
    }
    for (const std::size_t end : groupEnds) {
        // For "+31 (0)20 1234567" the groups end at 2, 3 and 5 and start is 3, so 5 is the first
        // end behind it: area code 020, number 1234567. An end equal to digits.size() comes from a
        // separator after the last digit and would leave the number empty.
        if (end > start && end < digits.size()) {
            // Appended rather than "0" + ...: GCC 12 warns of a false overlap there (-Wrestrict).
            std::string areaCode(1, '0');
            areaCode.append(digits, start, end - start);
            return PhoneParts{std::move(areaCode), digits.substr(end)};
        }
    }
    return std::nullopt;
}

bool phoneFieldHolds(std::string_view field, std::string_view digits) {
    if (isLocalNumber(digits)) {
        const std::size_t dash = field.find('-');
        return dash != std::string_view::npos && field.substr(dash + 1) == digits;
    }
    // This length also keeps the comparisons below in bounds: the dash is at most at
    // digits.size(), and the bytes behind it are as many as the digits left.
    if (field.size() != digits.size() + 1) {
        return false;
    }
    const std::size_t dash = field.find('-');
    // Field "020-1234567" against 0201234567: the dash is at 3, so 3 bytes are compared before it
    // and 7 behind it. "0201-234567" holds the same digits.
    return dash != std::string_view::npos && std::memcmp(field.data(), digits.data(), dash) == 0 &&
           std::memcmp(field.data() + dash + 1, digits.data() + dash, digits.size() - dash) == 0;
}

}  // namespace quorvale
