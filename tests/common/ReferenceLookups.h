#pragma once
// Slow, obviously right models of the looser lookups, written straight from
// their definitions and sharing no code with the search: the tests and the
// fuzz targets check the pattern, the distance, the phonetic code, the phone
// number and the names' rules (blanks, case, prefix, postal code, base
// letters) against them.

#include <algorithm>
#include <cstddef>
#include <cwctype>
#include <locale.h>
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

// The letters A to Z of the characters the tests use (ASCII, those of
// windows-1252 and a few of windows-1250); other characters stand for none.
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
        case 0x0158:
        case 0x0159:
            return "R";  // Ř ř
        case 0x015E:
        case 0x015F:
            return "S";  // Ş ş
        case 0x010C:
        case 0x010D:
            return "C";  // Č č
        case 0x0104:
        case 0x0105:
            return "A";  // Ą ą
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
// area code and number, joined by "-", is the field. Digits that do not begin
// with 0 are a local number: the field's text behind its first "-".
inline bool referencePhoneField(std::string_view field, std::string_view digits) {
    if (!digits.empty() && digits[0] != '0') {
        const std::size_t dash = field.find('-');
        return dash != std::string_view::npos && field.substr(dash + 1) == digits;
    }
    for (std::size_t split = 0; split <= digits.size(); ++split) {
        if (field == std::string(digits.substr(0, split)) + "-" + std::string(digits.substr(split))) {
            return true;
        }
    }
    return false;
}

// A name field as the rules read it: its words (runs of bytes other than
// blank, tab, CR and LF) joined by one blank.
inline std::vector<std::string> referenceWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : std::string(text) + " ") {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

inline std::string referencePlain(std::string_view text) {
    std::string plain;
    for (const std::string& word : referenceWords(text)) {
        plain += (plain.empty() ? "" : " ") + word;
    }
    return plain;
}

// Each byte as the small letter of its character when the code page has that
// byte, by the C library's Unicode lower case; any other byte as itself.
inline std::string referenceFolded(std::string_view text, const CodePage& codePage) {
    static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    std::string folded;
    for (const char c : text) {
        const char16_t character = codePage.toUnicode(static_cast<unsigned char>(c));
        const auto lower = static_cast<char32_t>(::towlower_l(static_cast<wint_t>(character), locale));
        char byte = c;
        for (int other = 0; other < 256; ++other) {
            if (codePage.toUnicode(static_cast<unsigned char>(other)) == lower) {
                byte = static_cast<char>(other);
                break;
            }
        }
        folded += byte;
    }
    return folded;
}

// A name as near spellings compare it: each character as its letters A to Z
// (small), a combining mark as nothing, any other byte folded.
inline std::string referenceBaseLetters(std::string_view text, const CodePage& codePage) {
    std::string base;
    for (const char c : text) {
        const char16_t character = codePage.toUnicode(static_cast<unsigned char>(c));
        std::string letters = referenceLetters(character);
        if (!letters.empty()) {
            for (char& letter : letters) {
                letter = static_cast<char>(letter - 'A' + 'a');
            }
            base += letters;
        } else if (character < 0x0300 || character > 0x036F) {
            base += referenceFolded(std::string_view(&c, 1), codePage);
        }
    }
    return base;
}

// The texts a surname criterion compares, folded: the surname field, and
// "prefix surname" when the prefix field has a word.
inline std::vector<std::string> referenceSurnameTexts(std::string_view surname, std::string_view prefix,
                                                      const CodePage& codePage) {
    std::vector<std::string> texts{referenceFolded(referencePlain(surname), codePage)};
    if (!referenceWords(prefix).empty()) {
        texts.push_back(referenceFolded(referencePlain(std::string(prefix) + " " + std::string(surname)), codePage));
    }
    return texts;
}

// The words of a first name, a word of two or more initials with dots
// ("M.I.L.") taken as those initials.
inline std::vector<std::string> referenceGivenNameWords(std::string_view text) {
    std::vector<std::string> words;
    for (const std::string& word : referenceWords(text)) {
        bool initials = word.size() >= 4 && word.size() % 2 == 0;
        for (std::size_t i = 0; i < word.size(); ++i) {
            initials = initials && (i % 2 == 1 ? word[i] == '.' : word[i] != '.');
        }
        if (!initials) {
            words.push_back(word);
            continue;
        }
        for (std::size_t i = 0; i < word.size(); i += 2) {
            words.push_back(word.substr(i, 2));
        }
    }
    return words;
}

// A first-name criterion, both texts folded: the whole field, a run of its
// words, or an initial (a letter, with or without ".") of one of its words.
inline bool referenceGivenName(const std::string& value, const std::string& field, bool valueIsInitial) {
    const std::vector<std::string> words = referenceGivenNameWords(field);
    if (valueIsInitial) {
        return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return w[0] == value[0]; });
    }
    if (referencePlain(field) == referencePlain(value)) {
        return true;
    }
    const std::vector<std::string> wanted = referenceGivenNameWords(value);
    for (std::size_t first = 0; first + wanted.size() <= words.size(); ++first) {
        if (std::equal(wanted.begin(), wanted.end(), words.begin() + static_cast<std::ptrdiff_t>(first))) {
            return true;
        }
    }
    return false;
}

// A postal code without its blanks, folded.
inline std::string referencePostalCode(std::string_view text, const CodePage& codePage) {
    std::string code;
    for (const char c : text) {
        if (c != ' ') {
            code += c;
        }
    }
    return referenceFolded(code, codePage);
}

}  // namespace quorvale::testing
