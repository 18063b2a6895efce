#pragma once
// Unicode's canonical decompositions and combining classes, as far as the
// composed form of typed text needs them (TypedText.h).

#include <array>
#include <cstdint>

namespace quorvale {

// A character that decomposes into a base and one combining character.
struct CanonicalPair {
    char16_t composed;
    char16_t base;
    char16_t mark;
};

// A character that decomposes into one other character.
struct CanonicalSingleton {
    char16_t character;
    char16_t replacement;
};

// The characters first to last have the combining class `value`.
struct CombiningClassRange {
    char16_t first;
    char16_t last;
    std::uint8_t value;
};

// Sorted by the character on the left.
extern const std::array<CanonicalPair, 1000> canonicalPairs;
// The composed characters of canonicalPairs that composition never makes.
extern const std::array<char16_t, 72> compositionExclusions;
extern const std::array<CanonicalSingleton, 33> canonicalSingletons;
extern const std::array<CombiningClassRange, 295> combiningClasses;

// The combining class of a character: 0 for a base character, more for a
// combining mark.
int combiningClass(char32_t character);

}  // namespace quorvale
