/*
 * Tests whether a name or postal code criterion fits a record's field, and makes the folded texts,
 * words and initials such a field can be looked up by. Case goes through LetterCase's two byte
 * tables, and runs of blanks through plainName, which copies only a name that is not plain yet.
 * First names are split by givenNameWords for matching and for making texts alike, so both agree
 * on what a word is. Intermediate text lives in buffers kept per thread, so a view into one lasts
 * only until a later call on that thread refills it.
 */
#include "search/NameText.h"

#include <algorithm>

#include "base/AsciiCase.h"
#include "directory/PickerOrder.h"

namespace quorvale {

namespace {

// Text a thread makes of a record's fields while it tests them.
thread_local std::string surnameScratch;
// Apart from surnameScratch because surnameText holds the plain surname and the plain prefix at
// the same time.
thread_local std::string prefixScratch;
// Backs the view surnameText returns: the surname alone must be tested before "prefix surname" is
// asked for, as anySurnameText does.
thread_local std::string madeText;
// Views into surnameScratch, madeText or the caller's field, stale once that text changes; each
// user refills the list first.
thread_local std::vector<std::string_view> fieldWords;
thread_local std::vector<std::string_view> valueWords;

// `at` must not exceed text.size(), or substr throws; a text too short for the part compares as
// unequal by its size.
bool equalFrom(std::string_view text, std::size_t at, std::string_view part, const LetterCase& letters) {
    return letters.equal(text.substr(at, part.size()), part);
}

}  // namespace

// Made once: every set of criteria holds a LetterCase, and a queries file
// makes many sets.
LetterCase::LetterCase() {
    static const auto tables = [] {
        std::pair<std::array<unsigned char, 256>, std::array<unsigned char, 256>> made{};
        for (int b = 0; b < 256; ++b) {
            const bool upper = b >= 'A' && b <= 'Z';
            const bool small = b >= 'a' && b <= 'z';
            made.first[static_cast<std::size_t>(b)] = static_cast<unsigned char>(upper ? b + ('a' - 'A') : b);
            // 'A' is 0x41 and 'a' 0x61: they differ in 0x20 alone, so either byte with 0x20 set
            // gives 0x61. Zero marks a byte without case, which isLetter relies on.
            made.second[static_cast<std::size_t>(b)] = upper || small ? 0x20 : 0;
        }
        return made;
    }();
    lower_ = tables.first;
    bits_ = tables.second;
}

// Groups the 256 bytes by their folded character: bytes with one key are one letter. Folding first
// into a table keeps the pairwise pass below to comparisons.
LetterCase::LetterCase(const CodePage& codePage) {
    std::array<char16_t, 256> folded{};
    for (int b = 0; b < 256; ++b) {
        folded[static_cast<std::size_t>(b)] = foldCase(codePage.toUnicode(static_cast<unsigned char>(b)));
    }
    for (int b = 0; b < 256; ++b) {
        const char16_t key = folded[static_cast<std::size_t>(b)];
        // The byte of the folded character stands for its case; without one, the lowest byte of the case.
        int standing = -1;
        unsigned char differing = 0;
        for (int other = 0; other < 256; ++other) {
            if (folded[static_cast<std::size_t>(other)] != key) {
                continue;
            }
            // `other` reaches b itself at some point, so `standing` is set by the end. The first
            // match is the lowest byte; a later one replaces it only when it is the folded
            // character itself.
            if (standing < 0 || codePage.toUnicode(static_cast<unsigned char>(other)) == key) {
                standing = other;
            }
            // Collects each bit in which some byte of the case differs from b. The bytes of one
            // case thus end with the same mask, and a byte alone in its case with 0.
            differing = static_cast<unsigned char>(differing | (other ^ b));
        }
        lower_[static_cast<std::size_t>(b)] = static_cast<unsigned char>(standing);
        bits_[static_cast<std::size_t>(b)] = differing;
    }
}

bool LetterCase::equal(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

void LetterCase::fold(std::string_view text, std::string& out) const {
    out.resize(text.size());
    std::transform(text.begin(), text.end(), out.begin(), [this](char c) { return lower(c); });
}

std::string LetterCase::folded(std::string_view text) const {
    std::string out;
    fold(text, out);
    return out;
}

// The result views either `name` or `scratch`, so both must outlive it and `scratch` must not be
// reused meanwhile.
std::string_view plainName(std::string_view name, std::string& scratch) {
    bool plain = name.empty() || (!isNameBlank(name.front()) && !isNameBlank(name.back()));
    for (std::size_t i = 0; plain && i < name.size(); ++i) {
        const char c = name[i];
        // name[i + 1] stays in range: the last byte is known not to be a blank, so a blank at i
        // has a byte behind it.
        plain = !isNameBlank(c) || (c == ' ' && !isNameBlank(name[i + 1]));
    }
    if (plain) {
        return name;
    }
    scratch.clear();
    bool blankPending = false;
    for (const char c : name) {
        if (isNameBlank(c)) {
            // Blanks before the first word set nothing, and a blank still pending at the end is
            // not written: " van \t Dijk " becomes "van Dijk".
            blankPending = !scratch.empty();
            continue;
        }
        if (blankPending) {
            scratch.push_back(' ');
            blankPending = false;
        }
        scratch.push_back(c);
    }
    return scratch;
}

bool isSurname(std::string_view name, std::string_view surname, std::string_view prefix, const LetterCase& letters) {
    switch (surnameFit(name, surname, letters)) {
        case SurnameFit::whole:
            return true;
        case SurnameFit::afterPrefix:
            return prefixFits(name, surname, prefix, letters);
        case SurnameFit::none:
            break;
    }
    return false;
}

SurnameFit surnameFit(std::string_view name, std::string_view surname, const LetterCase& letters) {
    if (letters.equal(name, surname)) {
        return SurnameFit::whole;  // most fields are plain already
    }
    const std::string_view plainSurname = plainName(surname, surnameScratch);
    if (letters.equal(name, plainSurname)) {
        return SurnameFit::whole;
    }
    // For the name "van Dijk" and the surname "Dijk", 8 > 4 + 1, name[3] is the blank and the last
    // four bytes are compared. The size test comes first, as it keeps the index from wrapping and
    // leaves the prefix at least one byte. With a blank surname the prefix must be the whole name.
    if (plainSurname.empty() ||
        (name.size() > plainSurname.size() + 1 && name[name.size() - plainSurname.size() - 1] == ' ' &&
         equalFrom(name, name.size() - plainSurname.size(), plainSurname, letters))) {
        return SurnameFit::afterPrefix;
    }
    return SurnameFit::none;
}

// Compares only what stands before the surname, so it counts only after surnameFit gave
// afterPrefix for the same name and surname.
bool prefixFits(std::string_view name, std::string_view surname, std::string_view prefix, const LetterCase& letters) {
    const std::size_t surnameSize = plainName(surname, surnameScratch).size();
    const std::string_view plainPrefix = plainName(prefix, prefixScratch);
    // The 1 is the blank between the two: "van Dijk" leaves 8 - 4 - 1 = 3 bytes for "van".
    const std::size_t prefixSize = surnameSize == 0 ? name.size() : name.size() - surnameSize - 1;
    return !plainPrefix.empty() && plainPrefix.size() == prefixSize && equalFrom(name, 0, plainPrefix, letters);
}

std::string_view surnameText(std::string_view surname, std::string_view prefix, bool withPrefix,
                             const LetterCase& letters) {
    const std::string_view plainSurname = plainName(surname, surnameScratch);
    if (!withPrefix) {
        letters.fold(plainSurname, madeText);
        return madeText;
    }
    const std::string_view plainPrefix = plainName(prefix, prefixScratch);
    if (plainPrefix.empty()) {
        // Empty tells anySurnameText that there is no second text to test.
        return {};
    }
    letters.fold(plainPrefix, madeText);
    // A blank surname leaves the prefix alone, without a blank behind it, in step with surnameFit
    // and prefixFits.
    if (!plainSurname.empty()) {
        madeText.push_back(' ');
        for (const char c : plainSurname) {
            madeText.push_back(letters.lower(c));
        }
    }
    return madeText;
}

char initialOf(std::string_view value, const LetterCase& letters) {
    const bool initial = (value.size() == 1 || (value.size() == 2 && value[1] == '.')) && letters.isLetter(value[0]);
    return initial ? letters.lower(value[0]) : '\0';
}

// Takes pairs of a byte other than "." and a ".". "M." alone is too short, but it needs no
// splitting.
bool isInitialsWord(std::string_view word) {
    bool initials = word.size() >= 4 && word.size() % 2 == 0;
    for (std::size_t i = 1; initials && i < word.size(); i += 2) {
        initials = word[i] == '.' && word[i - 1] != '.';
    }
    return initials;
}

// The words are views of `plain`, which must outlive them. Single blanks only between words keep
// each word non-empty, and callers read word.front() unasked.
void givenNameWords(std::string_view plain, std::vector<std::string_view>& words) {
    words.clear();
    std::size_t start = 0;
    while (start < plain.size()) {
        const std::size_t end = std::min(plain.find(' ', start), plain.size());
        const std::string_view word = plain.substr(start, end - start);
        if (isInitialsWord(word)) {
            for (std::size_t i = 0; i < word.size(); i += 2) {
                words.push_back(word.substr(i, 2));
            }
        } else {
            words.push_back(word);
        }
        start = end + 1;
    }
}

bool isGivenName(std::string_view value, std::string_view field, const LetterCase& letters) {
    if (letters.equal(value, field)) {
        return true;  // the whole field, as most are
    }
    const std::string_view plain = plainName(field, surnameScratch);
    givenNameWords(plain, fieldWords);
    // "J" or "J." fits "Anna Johanna" by its second word. An initial is settled here and does not
    // reach the comparison of runs.
    if (const char initial = initialOf(value, letters)) {
        return std::any_of(fieldWords.begin(), fieldWords.end(),
                           [&](std::string_view word) { return letters.lower(word.front()) == initial; });
    }
    if (letters.equal(value, plain)) {
        return true;
    }
    givenNameWords(value, valueWords);
    // Whole words are compared, so "Ann" does not fit "Anna", while "Maria Anna" fits "Jo Maria
    // Anna" from first = 1. The sum on the left avoids an unsigned difference that would wrap for
    // a value of more words than the field.
    for (std::size_t first = 0; first + valueWords.size() <= fieldWords.size(); ++first) {
        if (std::equal(valueWords.begin(), valueWords.end(), fieldWords.begin() + static_cast<std::ptrdiff_t>(first),
                       [&](std::string_view a, std::string_view b) { return letters.equal(a, b); })) {
            return true;
        }
    }
    return false;
}

// Only the first `count` strings belong to this field; those behind are left from earlier ones.
// Three words give up to 3 + 2 + 1 = 6 runs.
std::size_t givenNameTexts(std::string_view field, const LetterCase& letters, std::vector<std::string>& texts) {
    const std::string_view plain = plainName(field, surnameScratch);
    letters.fold(plain, madeText);
    givenNameWords(madeText, fieldWords);
    // The strings are kept from record to record, so that their buffers are.
    std::size_t count = 0;
    for (std::size_t first = 0; first < fieldWords.size(); ++first) {
        for (std::size_t last = first; last < fieldWords.size(); ++last) {
            if (count == texts.size()) {
                texts.emplace_back();
            }
            std::string& run = texts[count];
            if (last == first) {
                run.assign(fieldWords[first]);
            } else {
                // The text made just before is the same run without its last word, so it is
                // extended by one. The strings were grown before `run` was bound, as growing could
                // move them.
                run.assign(texts[count - 1]).append(" ").append(fieldWords[last]);
            }
            ++count;
        }
    }
    // Each once: a name may repeat a word.
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = i + 1; j < count;) {
            if (texts[i] == texts[j]) {
                // The last text takes the duplicate's place and j stays, since that text is not
                // yet compared with texts[i]. "anna maria anna" makes six runs and keeps five.
                std::swap(texts[j], texts[--count]);
            } else {
                ++j;
            }
        }
    }
    return count;
}

// On false, `words` may hold the words found so far and `ascii` is not set, so neither may be
// used.
bool plainGivenNameWords(std::string_view field, std::vector<std::string_view>& words, bool& ascii) {
    words.clear();
    unsigned char highBits = 0;
    std::size_t start = 0;
    // Runs one step past the end, where a blank is assumed, so that the last word is closed like
    // the others; an empty field fails there for want of a word.
    for (std::size_t at = 0; at <= field.size(); ++at) {
        const auto c = static_cast<unsigned char>(at < field.size() ? field[at] : ' ');
        if (c == ' ') {
            if (at == start) {
                return false;  // a blank at either end or after another, or no word
            }
            words.push_back(field.substr(start, at - start));
            if (isInitialsWord(words.back())) {
                return false;
            }
            start = at + 1;
        } else if (c < '!') {
            return false;
        }
        highBits |= c;
    }
    ascii = (highBits & 0x80) == 0;
    return true;
}

void givenNameRunsOfWords(const std::vector<std::string_view>& words, std::vector<std::string_view>& runs) {
    runs.clear();
    for (std::size_t first = 0; first < words.size(); ++first) {
        for (std::size_t last = first; last < words.size(); ++last) {
            // A run spans from its first word's start to its last word's end, taking the blanks
            // between from the field itself. The words must therefore be neighbouring views of one
            // buffer, as plainGivenNameWords gives them.
            const char* begin = words[first].data();
            const std::string_view run(begin,
                                       static_cast<std::size_t>(words[last].data() + words[last].size() - begin));
            // Each once: a name may repeat a word.
            if (std::none_of(runs.begin(), runs.end(),
                             [run](std::string_view made) { return equalIgnoringAsciiCase(made, run); })) {
                runs.push_back(run);
            }
        }
    }
}

// Reads front() of each word, so none may be empty.
void initialsOfWords(const std::vector<std::string_view>& words, const LetterCase& letters, std::string& initials) {
    initials.clear();
    for (const std::string_view word : words) {
        const char initial = letters.lower(word.front());
        if (initials.find(initial) == std::string::npos) {
            initials.push_back(initial);
        }
    }
}

void givenNameInitials(std::string_view field, const LetterCase& letters, std::string& initials) {
    givenNameWords(plainName(field, surnameScratch), fieldWords);
    initialsOfWords(fieldWords, letters, initials);
}

std::string postalCodeOf(std::string_view text) {
    std::string code;
    std::copy_if(text.begin(), text.end(), std::back_inserter(code), [](char c) { return c != ' '; });
    return code;
}

// Walks both texts without making a copy: "1234 ab" fits "1234AB". Only the field's blanks are
// skipped, so `code` must hold none.
bool isPostalCode(std::string_view field, std::string_view code, const LetterCase& letters) {
    std::size_t at = 0;
    for (const char c : field) {
        if (c == ' ') {
            continue;
        }
        // A field with more bytes than the code ends here, before code[at] is read past its end.
        if (at == code.size() || (c != code[at] && letters.lower(c) != letters.lower(code[at]))) {
            return false;
        }
        ++at;
    }
    return at == code.size();
}

// Splits initials and joins with blanks as givenNameTexts does, so "M.I." becomes "m. i." and can
// equal one of its runs.
std::string givenNameKey(std::string_view value, const LetterCase& letters) {
    std::vector<std::string_view> words;
    const std::string folded = letters.folded(value);
    givenNameWords(folded, words);
    std::string key;
    for (const std::string_view word : words) {
        key.append(key.empty() ? "" : " ").append(word);
    }
    return key;
}

std::string_view longestGivenName(std::string_view value) {
    std::vector<std::string_view> words;
    givenNameWords(value, words);
    std::string_view longest;
    for (const std::string_view word : words) {
        // Of equally long words the last wins: "M.I.L." gives "L.".
        if (word.size() >= longest.size()) {
            longest = word;
        }
    }
    return longest;
}

std::string_view longestWord(std::string_view text) {
    std::string_view longest;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        // Without end > start, an empty run between two blanks would pass as long as nothing
        // longer was found.
        if (end - start >= longest.size() && end > start) {
            longest = text.substr(start, end - start);
        }
        start = end + 1;
    }
    return longest;
}

}  // namespace quorvale
