#pragma once
// Names compared by their sound: the Cologne phonetics code (Postel's
// "Kölner Phonetik") of a name in the data code page. The name's characters
// are first turned into the letters A to Z they stand for (FoldedLetters.h);
// every other character is left out, so it is no neighbour of any letter.
// Then each letter is coded by the rules of the method (A E I J O U Y 0, H
// none but still a neighbour, B 1, P 3 before H else 1, D T 8 before C S Z
// else 2, F V W 3, G K Q 4, C and X by their neighbours, L 5, M N 6, R 7,
// S Z 8), runs of one digit become one digit, and every 0 but a leading one
// is dropped.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/CodePage.h"

namespace quorvale {

class PhoneticCoder {
public:
    explicit PhoneticCoder(const CodePage& codePage);

    // The code of `name` (bytes of the code page), empty when it holds no letter.
    std::string code(std::string_view name) const;

    // Whether `name`'s code is `code`, stopping at the first digit that differs.
    // Most names are told apart by their first byte alone (the class of
    // their first letter): that is looked at first.
    bool hasCode(std::string_view name, std::string_view code) const;

private:
    template <typename Take>
    void forEachDigit(std::string_view name, Take take) const;

    // Per byte, the letters A to Z it stands for: none, one or two.
    std::array<std::array<char, 2>, 256> letters_{};
    // Per byte, bit d set when a name beginning with it may have a code
    // beginning with digit d (every bit for a byte that is no letter or H).
    std::array<std::uint16_t, 256> firstDigits_{};
};

}  // namespace quorvale
