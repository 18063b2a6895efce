#pragma once
// Slow, obviously right models of the looser lookups, written straight from
// their definitions and sharing no code with the search: the tests and the
// fuzz targets check the pattern, the distance, the phonetic code and the
// phone number against them.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/CodePage.h"

namespace quorvale::testing {

inline char referenceLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `field` matches `pattern`: the textbook table, matches[p][f] true
// when the pattern from its position p matches the field from f on; a "*"
// takes nothing or one more byte and stays.
inline bool referenceGlob(std::string_view pattern, std::string_view field) {
    std::vector<std::vector<bool>> matches(pattern.size() + 2, std::vector<bool>(field.size() + 1, false));
    matches[pattern.size()][field.size()] = true;
    for (std::size_t p = pattern.size(); p-- > 0;) {
        for (std::size_t f = field.size() + 1; f-- > 0;) {
            const bool more = f < field.size();
            if (pattern[p] == '*') {
                matches[p][f] = matches[p + 1][f] || (more && matches[p][f + 1]);
            } else if (pattern[p] == '?') {
                matches[p][f] = more && matches[p + 1][f + 1];
            } else if (pattern[p] == '\\' && p + 1 < pattern.size()) {
                matches[p][f] =
                    more && referenceLower(pattern[p + 1]) == referenceLower(field[f]) && matches[p + 2][f + 1];
            } else {
                matches[p][f] =
                    more && referenceLower(pattern[p]) == referenceLower(field[f]) && matches[p + 1][f + 1];
            }
        }
    }
    return matches[0][0];
}

// The optimal string alignment distance over the whole table, unbounded.
inline int referenceOsaDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = static_cast<int>(i);
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = static_cast<int>(j);
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = referenceLower(a[i - 1]) == referenceLower(b[j - 1]);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && referenceLower(a[i - 1]) == referenceLower(b[j - 2]) &&
                referenceLower(a[i - 2]) == referenceLower(b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// The letters A to Z of the characters the tests use (ASCII and those of
// windows-1252); other characters stand for none.
inline std::string referenceLetters(char32_t c) {
    if (c >= 'a' && c <= 'z') {
        return std::string(1, static_cast<char>(c - 'a' + 'A'));
    }
    if (c >= 'A' && c <= 'Z') {
        return std::string(1, static_cast<char>(c));
    }
    // U+00C0 to U+00FF, each its letters or "." for none.
    static const char* const latin1[] = {
        "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",   // C0
        ".", "N", "O", "O", "O", "O", "O",  ".", "O", "U", "U", "U", "U", "Y", ".", "SS",  // D0
        "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",   // E0
        ".", "N", "O", "O", "O", "O", "O",  ".", "O", "U", "U", "U", "U", "Y", ".", "Y",   // F0
    };
    if (c >= 0xC0 && c <= 0xFF) {
        const std::string letters = latin1[c - 0xC0];
        return letters == "." ? std::string() : letters;
    }
    switch (c) {
        case 0x0160:
        case 0x0161:
            return "S";  // Š š
        case 0x017D:
        case 0x017E:
            return "Z";  // Ž ž
        case 0x0178:
            return "Y";  // Ÿ
        case 0x0152:
        case 0x0153:
            return "OE";  // Œ œ
        case 0x1E9E:
            return "SS";  // ẞ
        default:
            return {};
    }
}

// The Cologne phonetics code, step by step: letters, a code per letter, runs
// joined, zeros but a first one dropped.
inline std::string referenceCologne(std::string_view name, const CodePage& codePage) {
    std::string letters;
    for (const char byte : name) {
        letters += referenceLetters(codePage.toUnicode(static_cast<unsigned char>(byte)));
    }
    const auto in = [](char c, std::string_view set) { return c != 0 && set.find(c) != std::string_view::npos; };
    std::string raw;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const char c = letters[i];
        const char before = i > 0 ? letters[i - 1] : 0;
        const char after = i + 1 < letters.size() ? letters[i + 1] : 0;
        if (in(c, "AEIJOUY"))
            raw += "0";
        else if (c == 'H')
            raw += "";
        else if (c == 'B')
            raw += "1";
        else if (c == 'P')
            raw += after == 'H' ? "3" : "1";
        else if (in(c, "DT"))
            raw += in(after, "CSZ") ? "8" : "2";
        else if (in(c, "FVW"))
            raw += "3";
        else if (in(c, "GKQ"))
            raw += "4";
        else if (c == 'C' && i == 0)
            raw += in(after, "AHKLOQRUX") ? "4" : "8";
        else if (c == 'C' && in(before, "SZ"))
            raw += "8";
        else if (c == 'C')
            raw += in(after, "AHKOQUX") ? "4" : "8";
        else if (c == 'X')
            raw += in(before, "CKQ") ? "8" : "48";
        else if (c == 'L')
            raw += "5";
        else if (in(c, "MN"))
            raw += "6";
        else if (c == 'R')
            raw += "7";
        else if (in(c, "SZ"))
            raw += "8";
    }
    std::string joined;
    for (const char digit : raw) {
        if (joined.empty() || joined.back() != digit) {
            joined += digit;
        }
    }
    std::string code;
    for (std::size_t i = 0; i < joined.size(); ++i) {
        if (joined[i] != '0' || i == 0) {
            code += joined[i];
        }
    }
    return code;
}

// A phone field has the number's digits when some split of the digits into
// area code and number, joined by "-", is the field.
inline bool referencePhoneField(std::string_view field, std::string_view digits) {
    for (std::size_t split = 0; split <= digits.size(); ++split) {
        if (field == std::string(digits.substr(0, split)) + "-" + std::string(digits.substr(split))) {
            return true;
        }
    }
    return false;
}

}  // namespace quorvale::testing
