#include "search/ColognePhonetics.h"

#include "search/FoldedLetters.h"

namespace quorvale {

namespace {

bool oneOf(char letter, std::string_view letters) {
    return letter != 0 && letters.find(letter) != std::string_view::npos;
}

// The digits of `letter` between its neighbours (0 at the start or the end of
// the name); "" for H, two digits for an X that is not after C, K or Q.
std::string_view letterCode(char previous, char letter, char next) {
    switch (letter) {
        case 'A':
        case 'E':
        case 'I':
        case 'J':
        case 'O':
        case 'U':
        case 'Y':
            return "0";
        case 'H':
            return "";
        case 'B':
            return "1";
        case 'P':
            return next == 'H' ? "3" : "1";
        case 'D':
        case 'T':
            return oneOf(next, "CSZ") ? "8" : "2";
        case 'F':
        case 'V':
        case 'W':
            return "3";
        case 'G':
        case 'K':
        case 'Q':
            return "4";
        case 'C':
            if (previous == 0) {
                return oneOf(next, "AHKLOQRUX") ? "4" : "8";
            }
            if (oneOf(previous, "SZ")) {
                return "8";
            }
            return oneOf(next, "AHKOQUX") ? "4" : "8";
        case 'X':
            return oneOf(previous, "CKQ") ? "8" : "48";
        case 'L':
            return "5";
        case 'M':
        case 'N':
            return "6";
        case 'R':
            return "7";
        case 'S':
        case 'Z':
            return "8";
        default:
            return "";
    }
}

// The digits a code may begin with when its name's first letter is `letter`,
// whatever follows it, as bits; every bit for H, which has no code.
std::uint16_t firstDigitsOf(char letter) {
    if (letter == 'H') {
        return 0x3ff;
    }
    std::uint16_t bits = 0;
    for (const char next : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
        const std::string_view digits = letterCode(0, letter, next);
        bits = static_cast<std::uint16_t>(bits | (1u << (digits.front() - '0')));
    }
    return bits;
}

}  // namespace

PhoneticCoder::PhoneticCoder(const CodePage& codePage) {
    for (int byte = 0; byte < 256; ++byte) {
        const auto at = static_cast<std::size_t>(byte);
        const std::string_view folded = foldedLetters(codePage.toUnicode(static_cast<unsigned char>(byte)));
        for (std::size_t i = 0; i < folded.size() && i < 2; ++i) {
            letters_[at][i] = folded[i];
        }
        firstDigits_[at] = folded.empty() ? std::uint16_t{0x3ff} : firstDigitsOf(folded.front());
    }
}

// Calls take(digit) for each digit of the code in order while it returns true.
template <typename Take>
void PhoneticCoder::forEachDigit(std::string_view name, Take take) const {
    // The letters come one byte at a time, up to two a byte; a window of three
    // (before, this, after) slides over them.
    std::size_t at = 0;
    std::size_t within = 0;
    const auto nextLetter = [&]() -> char {
        while (at < name.size()) {
            const auto& pair = letters_[static_cast<unsigned char>(name[at])];
            if (within < 2 && pair[within] != 0) {
                return pair[within++];
            }
            ++at;
            within = 0;
        }
        return 0;
    };
    char previous = 0;
    char letter = nextLetter();
    char next = letter != 0 ? nextLetter() : 0;
    char lastDigit = 0;  // the last digit coded, before zeros are dropped
    bool anyWritten = false;
    while (letter != 0) {
        for (const char digit : letterCode(previous, letter, next)) {
            if (digit == lastDigit) {
                continue;
            }
            lastDigit = digit;
            if (digit == '0' && anyWritten) {
                continue;
            }
            anyWritten = true;
            if (!take(digit)) {
                return;
            }
        }
        previous = letter;
        letter = next;
        next = letter != 0 ? nextLetter() : 0;
    }
}

std::string PhoneticCoder::code(std::string_view name) const {
    std::string digits;
    forEachDigit(name, [&](char digit) {
        digits.push_back(digit);
        return true;
    });
    return digits;
}

bool PhoneticCoder::hasCode(std::string_view name, std::string_view code) const {
    if (!name.empty() && !code.empty() &&
        (firstDigits_[static_cast<unsigned char>(name.front())] & (1u << (code.front() - '0'))) == 0) {
        return false;
    }
    std::size_t matched = 0;
    bool differs = false;
    forEachDigit(name, [&](char digit) {
        if (matched == code.size() || code[matched] != digit) {
            differs = true;
            return false;
        }
        ++matched;
        return true;
    });
    return !differs && matched == code.size();
}

}  // namespace quorvale
