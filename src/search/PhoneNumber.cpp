#include "search/PhoneNumber.h"

#include <cstring>

#include "base/HexByte.h"

namespace quorvale {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isSeparator(char c) { return c == ' ' || c == '-' || c == '/' || c == '.' || c == '(' || c == ')'; }

// A byte for a message on one line: itself when printable ASCII, else \xNN.
std::string shown(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
        return {'\'', c, '\''};
    }
    std::string escape = "\\x";
    appendHexByte(escape, byte);
    return escape;
}

}  // namespace

std::optional<std::string> countryCodeFault(std::string_view countryCode) {
    const bool digitsOnly = countryCode.find_first_not_of("0123456789") == std::string_view::npos;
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
        if (isDigit(c)) {
            digits.push_back(c);
        } else if (c == '+' && i == 0) {
            plus = true;
        } else if (!isSeparator(c)) {
            fault = c == '+' ? std::string("takes a + only as its first character")
                             : "takes digits, blanks and - / . ( ) with one + first, not " + shown(c);
            return std::nullopt;
        }
    }
    if (digits.empty()) {
        fault = "holds no digit";
        return std::nullopt;
    }
    const bool international = plus || digits.starts_with("00");
    if (!international) {
        return digits;
    }
    const std::string_view number = std::string_view(digits).substr(plus ? 0 : 2);
    if (countryCode.empty()) {
        fault = "is international (+ or 00 first): give the directory's country with --country-code";
        return std::nullopt;
    }
    if (!number.starts_with(countryCode)) {
        fault = "is not a number of country " + std::string(countryCode) + ": it should begin with +" +
                std::string(countryCode) + " or 00" + std::string(countryCode);
        return std::nullopt;
    }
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

bool phoneFieldHolds(std::string_view field, std::string_view digits) {
    if (field.size() != digits.size() + 1) {
        return false;
    }
    const std::size_t dash = field.find('-');
    return dash != std::string_view::npos && std::memcmp(field.data(), digits.data(), dash) == 0 &&
           std::memcmp(field.data() + dash + 1, digits.data() + dash, digits.size() - dash) == 0;
}

}  // namespace quorvale
