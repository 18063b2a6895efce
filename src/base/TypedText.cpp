/*
 * Turns a typed value into the form a search compares, and finds and names characters that a code
 * page has no byte for. typedText passes plain ASCII straight through; other text is decoded to
 * code points, run through composedForm and then has its white space reduced to single blanks.
 * composedForm splits characters with decompose, sorts the marks and joins them again through
 * composed. The joining relies on a list that compositions derives once from the canonical tables
 * and keeps for later calls.
 */
#include "base/TypedText.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/CanonicalTables.h"

namespace quorvale {

namespace {

bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Recursive, because a replacement or a base may itself be splittable: in Unicode U+1EA4 is U+00C2
// with U+0301, and U+00C2 is A with U+0302. Both binary searches need their table sorted by the
// character looked up.
void decompose(char32_t c, std::u32string& out) {
    const auto single =
        std::lower_bound(canonicalSingletons.begin(), canonicalSingletons.end(), c,
                         [](const CanonicalSingleton& entry, char32_t wanted) { return entry.character < wanted; });
    if (single != canonicalSingletons.end() && single->character == c) {
        decompose(single->replacement, out);
        return;
    }
    const auto pair =
        std::lower_bound(canonicalPairs.begin(), canonicalPairs.end(), c,
                         [](const CanonicalPair& entry, char32_t wanted) { return entry.composed < wanted; });
    if (pair != canonicalPairs.end() && pair->composed == c) {
        decompose(pair->base, out);
        decompose(pair->mark, out);
        return;
    }
    out.push_back(c);
}

// The pairs that composition makes, sorted by base and mark.
const std::vector<CanonicalPair>& compositions() {
    // Built at the first call and shared afterwards. An excluded pair is still split by decompose
    // but is not joined again.
    static const std::vector<CanonicalPair> pairs = [] {
        std::vector<CanonicalPair> made;
        for (const CanonicalPair& pair : canonicalPairs) {
            if (std::find(compositionExclusions.begin(), compositionExclusions.end(), pair.composed) ==
                compositionExclusions.end()) {
                made.push_back(pair);
            }
        }
        // composed searches with this same key, base before mark, so the two orderings must change
        // together.
        std::sort(made.begin(), made.end(), [](const CanonicalPair& a, const CanonicalPair& b) {
            return std::pair(a.base, a.mark) < std::pair(b.base, b.mark);
        });
        return made;
    }();
    return pairs;
}

std::optional<char32_t> composed(char32_t base, char32_t mark) {
    const std::vector<CanonicalPair>& pairs = compositions();
    const auto found = std::lower_bound(pairs.begin(), pairs.end(), std::pair(base, mark),
                                        [](const CanonicalPair& entry, const std::pair<char32_t, char32_t>& wanted) {
                                            return std::pair<char32_t, char32_t>(entry.base, entry.mark) < wanted;
                                        });
    if (found == pairs.end() || found->base != base || found->mark != mark) {
        return std::nullopt;
    }
    return found->composed;
}

// Unicode's canonical composition: decomposed, marks in the order of their
// combining classes, then every mark that no mark of the same or a higher
// class stands between it and its starter composed with it.
std::u32string composedForm(const std::u32string& text) {
    std::u32string decomposed;
    for (const char32_t c : text) {
        decompose(c, decomposed);
    }
    // An insertion sort within each run of marks. A character of class 0 neither moves nor is
    // passed, and equal classes keep their typed order. For example a, U+0301 (class 230), U+0323
    // (class 220) becomes a, U+0323, U+0301.
    for (std::size_t i = 1; i < decomposed.size(); ++i) {
        for (std::size_t j = i; j > 0; --j) {
            const int after = combiningClass(decomposed[j]);
            const int before = combiningClass(decomposed[j - 1]);
            if (after == 0 || before <= after) {
                break;
            }
            std::swap(decomposed[j], decomposed[j - 1]);
        }
    }
    std::u32string out;
    std::size_t starter = std::u32string::npos;
    int lastClass = -1;  // of the last character behind the starter; -1: none
    for (const char32_t c : decomposed) {
        const int cls = combiningClass(c);
        // At -1 nothing stands between the starter and this character, so even two adjacent
        // starters are tried. Otherwise the class must be higher than that of the last mark kept:
        // 230 is tried after a kept 220, but not after a kept 230.
        if (starter != std::u32string::npos && (lastClass == -1 || (lastClass != 0 && lastClass < cls))) {
            if (const auto made = composed(out[starter], c)) {
                // The joined mark is not appended, so lastClass stays as it was and the next mark
                // is tried against the new character.
                out[starter] = *made;
                continue;
            }
        }
        out.push_back(c);
        if (cls == 0) {
            starter = out.size() - 1;
            lastClass = -1;
        } else {
            lastClass = cls;
        }
    }
    return out;
}

// Printable ASCII with single blanks inside, as most values are typed: the
// value as typed already (no mark can follow a character to compose).
bool isTypedAlready(std::string_view utf8) {
    if (utf8.empty() || utf8.front() == ' ' || utf8.back() == ' ') {
        return utf8.empty();
    }
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        // Looking one byte ahead stays in range because the last byte is known not to be a blank.
        // Bytes from 0x80 up fail one of the comparisons whether char is signed or not.
        if (c < ' ' || c >= 0x7F || (c == ' ' && utf8[i + 1] == ' ')) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string typedText(std::string_view utf8) {
    if (isTypedAlready(utf8)) {
        return std::string(utf8);
    }
    const std::optional<std::u32string> characters = utf8Characters(utf8);
    if (!characters) {
        return std::string(utf8);
    }
    std::string out;
    bool blankPending = false;
    for (const char32_t c : composedForm(*characters)) {
        if (isWhiteSpace(c)) {
            // A blank is only noted here and written before the next visible character, so leading
            // and trailing ones vanish: blank, a, tab, blank, b, blank gives "a b".
            blankPending = !out.empty();
            continue;
        }
        if (blankPending) {
            out.push_back(' ');
            blankPending = false;
        }
        appendUtf8Character(c, out);
    }
    return out;
}

std::optional<char32_t> firstUnwritable(std::string_view utf8, const CodePage& codePage) {
    const std::optional<std::u32string> characters = utf8Characters(utf8);
    // Ill-formed text gives the same empty result as text the code page holds in full.
    if (characters) {
        for (const char32_t c : *characters) {
            if (!codePage.holds(c)) {
                return c;
            }
        }
    }
    return std::nullopt;
}

std::string describeCharacter(char32_t character) {
    char number[16];
    // Four digits are the minimum, not a limit: U+0041, but U+1F600.
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(character));
    std::string text = std::string(number) + " (";
    appendUtf8Character(character, text);
    return text + ")";
}

}  // namespace quorvale
