#pragma once
// Numbers inside text are read the way atoi reads them: leading white space,
// an optional sign, decimal digits up to the first other character, 0 when
// there are none. Out-of-range values saturate instead of overflowing.

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvale {

std::int64_t readDecimal(std::string_view text);

// readDecimal clamped to the range of int.
int readDecimalInt(std::string_view text);

// A count or number given by a person (an option, a cell of a file): decimal
// digits only, nothing else, from 0 to `highest`; nothing otherwise.
std::optional<int> parseNonNegative(std::string_view text, int highest);

}  // namespace quorvale
