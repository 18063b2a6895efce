#pragma once
// A byte written as two upper-case hexadecimal digits: how a message or the
// text format shows a byte that must not reach a terminal raw (\x1B, 0xFC).

#include <string>

namespace quorvale {

inline void appendHexByte(std::string& out, unsigned char byte) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    out += hexDigits[byte >> 4];
    out += hexDigits[byte & 0xF];
}

}  // namespace quorvale
