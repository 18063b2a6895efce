/*
 * Works out once, for each of the 256 byte values, which base letters it gives, and answers from
 * those tables afterwards. Converting a text joins the entries of its bytes. The length tests add
 * up counts per byte, so that a name of hopeless length can be turned down without building its
 * converted text.
 */
#include "search/BaseLetters.h"

#include <algorithm>

#include "base/CanonicalTables.h"
#include "search/FoldedLetters.h"
#include "search/NameText.h"

namespace quorvale {

BaseLetters::BaseLetters(const CodePage& codePage) {
    const LetterCase letters(codePage);
    for (int b = 0; b < 256; ++b) {
        const auto at = static_cast<std::size_t>(b);
        const auto byte = static_cast<unsigned char>(b);
        const char16_t character = codePage.toUnicode(byte);
        const std::string_view folded = foldedLetters(character);
        if (!folded.empty()) {
            for (std::size_t i = 0; i < folded.size() && i < 2; ++i) {
                // The shift is right for capitals A to Z only: 'S' becomes 's'.
                letters_[at][i] = static_cast<char>(folded[i] - 'A' + 'a');
            }
            counts_[at] = static_cast<std::uint8_t>(std::min<std::size_t>(folded.size(), 2));
        } else if (combiningClass(character) != 0) {
            counts_[at] = 0;
        } else {
            letters_[at][0] = letters.lower(static_cast<char>(byte));
            counts_[at] = 1;
        }
        itself_[at] = counts_[at] == 1 && letters_[at][0] == static_cast<char>(byte);
    }
    // Copies from counts_, so it must follow the loop that fills it.
    countNameLetters();
}

void BaseLetters::countNameLetters() {
    for (int b = 0; b < 256; ++b) {
        const auto at = static_cast<std::size_t>(b);
        blank_[at] = isNameBlank(static_cast<char>(b)) ? 1 : 0;
        nameLetters_[at] = blank_[at] != 0 ? 0 : counts_[at];
    }
}

std::string BaseLetters::of(std::string_view text) const {
    std::string out;
    convert(text, out);
    return out;
}

void BaseLetters::convert(std::string_view text, std::string& out) const {
    // `text` must not view `out`, which is emptied before `text` is read.
    out.clear();
    for (const char c : text) {
        const auto at = static_cast<unsigned char>(c);
        out.append(letters_[at].data(), counts_[at]);
    }
}

bool BaseLetters::keepsAll(std::string_view text) const {
    return std::all_of(text.begin(), text.end(), [this](char c) { return itself_[static_cast<unsigned char>(c)]; });
}

std::pair<std::size_t, std::size_t> BaseLetters::lengthBounds(std::string_view field, std::size_t enough) const {
    std::size_t letters = 0;
    std::size_t blanks = 0;
    for (const char c : field) {
        letters += nameLetters_[static_cast<unsigned char>(c)];
        blanks += blank_[static_cast<unsigned char>(c)];
        if (letters > enough) {
            break;
        }
    }
    // Blanks count only towards the most: two letters, two blanks and three letters give 5 and 7.
    return {letters, letters + blanks};
}

bool BaseLetters::mayBeNear(std::string_view surname, std::string_view prefix, std::size_t size, int distance) const {
    const auto edits = static_cast<std::size_t>(distance);
    // Unsigned, so size 2 with distance 3 would wrap around without the test.
    const std::size_t low = size > edits ? size - edits : 0;
    const std::size_t high = size + edits;
    // Most names are longer than the key by far: counted as far as the key's reach.
    const auto [fewest, most] = lengthBounds(surname, high);
    if (fewest <= high && most >= low) {
        return true;
    }
    // An empty prefix passes all_of too and ends here.
    if (fewest > high || std::all_of(prefix.begin(), prefix.end(), isNameBlank)) {
        return false;  // after a prefix it is longer still; a prefix of blanks is none
    }
    // Reached only when the surname alone is too short, so its count ran to the end. With size 7
    // and distance 1, a surname of 3 letters after a prefix of 2 gives 3 + 2 + 1 = 6, within 6 to
    // 8.
    const auto [prefixFewest, prefixMost] = lengthBounds(prefix);
    const std::size_t blank = fewest > 0 ? 1 : 0;  // none between a prefix and an empty surname
    return fewest + prefixFewest + blank <= high && most + prefixMost + 1 >= low;
}

}  // namespace quorvale
