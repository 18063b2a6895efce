#pragma once
// The hashing of the bulk index's texts, eight bytes at a time: the letters
// A to Z folded in a word, a text's hash reading past its end where the block
// allows it, and the "-" of a phone field found in one word.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quorvale {

// A key text's size byte that says four size bytes follow: the text is longer.
inline constexpr unsigned char longTextMark = 255;

inline std::uint64_t repeatedByte(unsigned char byte) { return 0x0101010101010101ULL * byte; }

// The letters A to Z of eight bytes turned to a to z, every other byte kept.
inline std::uint64_t foldAsciiLetters(std::uint64_t word) {
    const std::uint64_t low7 = word & repeatedByte(0x7f);
    const std::uint64_t fromA = low7 + repeatedByte(0x80 - 'A');
    const std::uint64_t pastZ = low7 + repeatedByte(0x80 - 'Z' - 1);
    const std::uint64_t upper = fromA & ~pastZ & ~word & repeatedByte(0x80);
    return word | (upper >> 2);
}

inline std::uint64_t load64(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// One multiplication per word: the texts are short, and the final mix spreads
// the bits that the table and the filter take.
inline std::uint64_t mixWord(std::uint64_t hash, std::uint64_t word) {
    return ((hash << 23 | hash >> 41) ^ word) * 0x9e3779b97f4a7c15ULL;
}

inline std::uint64_t finalMix(std::uint64_t value) {
    value ^= value >> 29;
    value *= 0xbf58476d1ce4e5b9ULL;
    return value ^ (value >> 32);
}

// The `size` bytes at `at` (0 to 8) as a word, zero above them. Where eight
// bytes can be read (before `readableEnd`) one load does it, without a branch
// on the size: field texts of varying length would mispredict it.
inline std::uint64_t loadTail(const char* at, std::size_t size, const char* readableEnd) {
    if (size == 0) {
        return 0;
    }
    if (readableEnd - at >= 8) {
        return load64(at) & (~std::uint64_t{0} >> (64 - 8 * size));
    }
    std::uint64_t word = 0;
    std::memcpy(&word, at, size);
    return word;
}

// Bytes up to readableEnd may be read behind the text.
inline std::uint64_t hashText(std::uint64_t hash, std::string_view text, bool fold, const char* readableEnd) {
    const char* at = text.data();
    std::size_t left = text.size();
    hash ^= left;
    for (; left > 8; at += 8, left -= 8) {
        hash = mixWord(hash, fold ? foldAsciiLetters(load64(at)) : load64(at));
    }
    const std::uint64_t word = loadTail(at, left, readableEnd);
    return mixWord(hash, fold ? foldAsciiLetters(word) : word);
}

// A key's text hashed on its own, of which a group's hash is made: each text
// of a record is hashed once however many groups and mixes it is in.
inline std::uint64_t keyTextHash(std::string_view text, bool fold, const char* readableEnd) {
    return finalMix(hashText(0x5eed, text, fold, readableEnd));
}

inline std::uint64_t surnameHash(std::string_view surname) {
    return keyTextHash(surname, true, surname.data() + surname.size());
}

// The two bits of a filter word that a hash sets.
inline std::uint64_t filterBits(std::uint64_t hash) {
    return (std::uint64_t{1} << ((hash >> 20) & 63)) | (std::uint64_t{1} << ((hash >> 26) & 63));
}

// A whole text's hash, for tables of texts kept apart from any block.
inline std::uint64_t textHash(std::string_view text) {
    return finalMix(hashText(0, text, false, text.data() + text.size()));
}

// The length of the text before its first "-", or npos when it has none.
inline std::size_t dashAt(std::string_view text, const char* readableEnd) {
    std::size_t at = 0;
    if (!text.empty() && readableEnd - text.data() >= 8) {
        const std::uint64_t differences = load64(text.data()) ^ repeatedByte('-');
        const std::uint64_t zeroBytes = (differences - repeatedByte(1)) & ~differences & repeatedByte(0x80);
        // The lowest marked byte is the first "-"; bytes above it may be marked wrongly.
        if (zeroBytes != 0) {
            at = static_cast<std::size_t>(__builtin_ctzll(zeroBytes)) / 8;
            return at < text.size() ? at : std::string_view::npos;
        }
        at = 8;
    }
    for (; at < text.size(); ++at) {
        if (text[at] == '-') {
            return at;
        }
    }
    return std::string_view::npos;
}

}  // namespace quorvale
