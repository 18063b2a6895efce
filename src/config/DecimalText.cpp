/*
 * Turns the number at the start of a text into an integer in one pass without allocating or
 * failing: text without digits gives 0, and numbers too large stop at the limit. The int version
 * runs the 64-bit one and narrows its result.
 */
#include "config/DecimalText.h"

#include <limits>

namespace quorvale {

std::int64_t readDecimal(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size() &&
           (text[position] == ' ' || (text[position] >= '\t' && text[position] <= '\r'))) {
        ++position;
    }
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; position < text.size() && text[position] >= '0' && text[position] <= '9'; ++position) {
        const int digit = text[position] - '0';
        // Tests before multiplying, as signed overflow is undefined. At value 922337203685477580 a
        // digit 7 still fits and gives the limit exactly; a digit 8 lowers the quotient to
        // 922337203685477579 and saturates.
        if (value > (limit - digit) / 10) {
            value = limit;
            while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
                ++position;
            }
            break;
        }
        value = value * 10 + digit;
    }
    // Cannot overflow, since value is at most the limit; the lowest result is
    // -9223372036854775807.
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

}  // namespace quorvale
