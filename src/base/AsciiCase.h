#pragma once
// The case of the ASCII letters A to Z and a to z, the only letters whose
// case the program ever ignores: every other byte, letters with diacritics
// included, stands for itself whatever the code page.

#include <cstddef>
#include <string_view>

namespace quorvale {

inline constexpr bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

inline constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Equal when A to Z are taken as a to z on both sides.
inline bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace quorvale
