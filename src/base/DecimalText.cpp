#include "base/DecimalText.h"

#include <charconv>
#include <limits>

namespace quorvale {

std::int64_t readDecimal(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size() && (text[position] == ' ' || (text[position] >= '\t' && text[position] <= '\r'))) {
        ++position;
    }
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    // Each byte is read once: a mapped file cut under the scan turns its
    // bytes to NUL between two reads, and a digit checked and then read again
    // would give a value outside 0 to 9 and overflow below.
    for (; position < text.size(); ++position) {
        const char byte = text[position];
        if (byte < '0' || byte > '9') {
            break;
        }
        const int digit = byte - '0';
        if (value > (limit - digit) / 10) {
            value = limit;
            while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
                ++position;
            }
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

int readDecimalInt(std::string_view text) {
    const std::int64_t value = readDecimal(text);
    if (value > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (value < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

std::optional<int> parseNonNegative(std::string_view text, int highest) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > highest) {
        return std::nullopt;
    }
    return value;
}

}  // namespace quorvale
