#pragma once
// Names and postal codes as a search compares them. The case of every letter
// of the data code page is ignored (windows-1252: A to Z, the letters of
// U+00C0 to U+00DE but the multiplication sign, Š, Œ, Ž and Ÿ, each with its
// small letter), by the case folding the pickers use; accents are kept. A
// record's name fields (surname, first name, prefix) are read with a run of
// blanks, tabs, CRs and LFs as one blank and none at either end. A surname
// criterion names the surname field, or "prefix surname" when the prefix
// field is not empty. A postal code is compared without its blanks.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/CodePage.h"
#include "search/KeyHashing.h"

namespace quorvale {

// Which bytes of a code page are one letter in another case.
class LetterCase {
public:
    // The letters A to Z only, for text whose code page is not known.
    LetterCase();
    explicit LetterCase(const CodePage& codePage);

    // The byte standing for every byte of c's case.
    char lower(char c) const { return static_cast<char>(lower_[static_cast<unsigned char>(c)]); }
    // The bits in which the bytes of c's case differ: (b | caseBits(c)) is
    // the same for each of them, as the scan's needles compare.
    unsigned char caseBits(char c) const { return bits_[static_cast<unsigned char>(c)]; }

    // A letter here is one that has a case.
    bool isLetter(char c) const { return caseBits(c) != 0; }
    bool equal(std::string_view a, std::string_view b) const;
    std::string folded(std::string_view text) const;
    void fold(std::string_view text, std::string& out) const;

    bool operator==(const LetterCase&) const = default;

private:
    std::array<unsigned char, 256> lower_{};
    std::array<unsigned char, 256> bits_{};
};

inline bool isNameBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Whether a name field holds anything but blanks.
inline bool hasNameWord(std::string_view field) {
    for (const char c : field) {
        if (!isNameBlank(c)) {
            return true;
        }
    }
    return false;
}

// The name with its runs of blanks as one blank and none at either end:
// `name` itself when it is so already, else the text made in `scratch`.
std::string_view plainName(std::string_view name, std::string& scratch);

// Whether `name` (a plain name, as plainName gives it) is the surname field,
// or the prefix field, one blank and the surname field when the prefix field
// holds more than blanks; case ignored.
bool isSurname(std::string_view name, std::string_view surname, std::string_view prefix, const LetterCase& letters);

// What the surname field alone tells of isSurname: that `name` is the
// surname, that it is none whatever the prefix, or that it may be the
// surname after the prefix (prefixFits tells).
enum class SurnameFit { none, whole, afterPrefix };
SurnameFit surnameFit(std::string_view name, std::string_view surname, const LetterCase& letters);
bool prefixFits(std::string_view name, std::string_view surname, std::string_view prefix, const LetterCase& letters);

// The texts a surname criterion compares: the plain surname field, then,
// when the prefix field holds more than blanks, "prefix surname", each
// folded; `test` is called with each until it says true.
template <typename Test>
bool anySurnameText(std::string_view surname, std::string_view prefix, const LetterCase& letters, Test&& test);

// A first name criterion: the value is the first-name field, or a run of the
// field's words (split at blanks; a word of initials with dots, "M.I.L.", is
// its initials "M.", "I.", "L."), or an initial, one letter with or without
// a ".", that one of the words begins with; case ignored. `value` is plain.
bool isGivenName(std::string_view value, std::string_view field, const LetterCase& letters);
// The letter an initial stands for, or 0 when the value is no initial.
char initialOf(std::string_view value, const LetterCase& letters);
// Whether the text is ASCII without blanks or control characters: a plain
// name and postal code as it stands, whose case is that of A to Z. Asked of
// a field of every record on the bulk path, so eight bytes at a time; bytes
// up to readableEnd may be read behind the text.
inline bool isPlainAscii(std::string_view text, const char* readableEnd) {
    // A byte's high bit set when it is 0x20 or below, 0x7F or of eight bits;
    // exact for whether any is, which is all that is asked.
    const auto unplain = [](std::uint64_t word) {
        return (word | (word + repeatedByte(1)) | ((word - repeatedByte(0x21)) & ~word)) & repeatedByte(0x80);
    };
    const char* at = text.data();
    std::size_t left = text.size();
    std::uint64_t found = 0;
    for (; left >= 8; at += 8, left -= 8) {
        found |= unplain(load64(at));
    }
    if (left > 0) {
        const std::uint64_t above = ~std::uint64_t{0} << (8 * left);  // the bytes past the text, made plain
        found |= unplain(loadTail(at, left, readableEnd) | (above & repeatedByte('a')));
    }
    return found == 0;
}
// Whether a word is initials with dots: a letter and a "." each, two or more.
bool isInitialsWord(std::string_view word);
// The words of a plain first name, initials split off.
void givenNameWords(std::string_view plain, std::vector<std::string_view>& words);
// The texts of a first-name field that a value other than an initial may be,
// folded, each once: every run of its words, joined by one blank. They are
// the first texts of `texts` (which keeps its strings); returns their count.
std::size_t givenNameTexts(std::string_view field, const LetterCase& letters, std::vector<std::string>& texts);
// The words of a plain first-name field, one blank between its words, none
// at either end and no other byte below "!", as views of the field; `ascii`
// tells whether its bytes are all below 0x80, whose case is that of A to Z.
// False for any other field or one holding a word of initials, whose words
// givenNameWords makes.
bool plainGivenNameWords(std::string_view field, std::vector<std::string_view>& words, bool& ascii);
// The runs of such words that givenNameTexts makes, as views of the field
// (folded if the field was), each once.
void givenNameRunsOfWords(const std::vector<std::string_view>& words, std::vector<std::string_view>& runs);
// What givenNameTexts makes of a value that is one of them.
std::string givenNameKey(std::string_view value, const LetterCase& letters);
// The longest of a first name's words, initials split off.
std::string_view longestGivenName(std::string_view value);
// The letters its words begin with, folded, each once.
void givenNameInitials(std::string_view field, const LetterCase& letters, std::string& initials);
// The same of words already split (givenNameWords, plainGivenNameWords).
void initialsOfWords(const std::vector<std::string_view>& words, const LetterCase& letters, std::string& initials);

// The postal code without its blanks.
std::string postalCodeOf(std::string_view text);
// Whether the field without its blanks is `code` (as postalCodeOf gives it); case ignored.
bool isPostalCode(std::string_view field, std::string_view code, const LetterCase& letters);

// The blank-free runs of a text, for the scan's needles: the longest.
std::string_view longestWord(std::string_view text);

// ---- implementation of the template

// Builds the surname texts into a buffer of the calling thread's own.
std::string_view surnameText(std::string_view surname, std::string_view prefix, bool withPrefix,
                             const LetterCase& letters);

template <typename Test>
bool anySurnameText(std::string_view surname, std::string_view prefix, const LetterCase& letters, Test&& test) {
    if (test(surnameText(surname, prefix, false, letters))) {
        return true;
    }
    const std::string_view joined = surnameText(surname, prefix, true, letters);
    return !joined.empty() && test(joined);
}

}  // namespace quorvale
