#pragma once
// Numbers inside text are read the way atoi reads them: leading white space,
// an optional sign, decimal digits up to the first other character, 0 when
// there are none. Out-of-range values saturate instead of overflowing.

#include <cstdint>
#include <string_view>

namespace quorvale {

std::int64_t readDecimal(std::string_view text);

// readDecimal clamped to the range of int.
int readDecimalInt(std::string_view text);

}  // namespace quorvale
