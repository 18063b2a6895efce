#pragma once
// The base letters of a name, as near spellings compare names: each
// character of the data code page as the letters it decomposes to with its
// combining marks dropped (ü as u, é as e), ß as ss, æ as ae, œ as oe, ø as
// o (FoldedLetters.h), a combining mark of its own as nothing, any other
// byte in the case the surname criterion folds it to (NameText.h). The
// letters A to Z come out small, so Gündüz, GUNDUZ and Gunduz are one text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/CodePage.h"

namespace quorvale {

class BaseLetters {
public:
    explicit BaseLetters(const CodePage& codePage);

    // The base letters of `text`, bytes of the code page.
    std::string of(std::string_view text) const;
    // The same into `out`, whose buffer is kept.
    void convert(std::string_view text, std::string& out) const;
    // Whether every byte stands for itself: `text` is its own base letters.
    bool keepsAll(std::string_view text) const;
    // The fewest and the most base letters of a record's name field once its
    // blanks are run together (NameText.h's plainName): every byte but the
    // blanks, and each blank at most one.
    // Counting stops once the fewest exceed `enough`: both are then larger.
    std::pair<std::size_t, std::size_t> lengthBounds(std::string_view field, std::size_t enough = SIZE_MAX) const;
    // Whether a surname field, alone or after its prefix field, may have
    // base letters of a length within `distance` of `size`: most names have
    // not, and are told so without being made plain and folded.
    bool mayBeNear(std::string_view surname, std::string_view prefix, std::size_t size, int distance) const;

private:
    // Per byte, its base letters: none, one or two.
    std::array<std::array<char, 2>, 256> letters_{};
    std::array<std::uint8_t, 256> counts_{};
    std::array<bool, 256> itself_{};
    // Per byte, its base letters in a name field (a blank none) and whether
    // it is a blank: for lengthBounds, asked of every name, without a branch.
    std::array<std::uint8_t, 256> nameLetters_{};
    std::array<std::uint8_t, 256> blank_{};
    void countNameLetters();
};

}  // namespace quorvale
