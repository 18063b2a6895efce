#include "search/Needles.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "search/FieldRules.h"
#include "search/NameText.h"
#include "search/PhoneNumber.h"

namespace quorvale {

namespace {

Needle exactNeedle(std::string bytes) {
    Needle needle;
    needle.fold.assign(bytes.size(), '\0');
    needle.bytes = std::move(bytes);
    return needle;
}

Needle caseFoldedNeedle(std::string_view text, const LetterCase& letters) {
    Needle needle;
    for (const char c : text) {
        const unsigned char bits = letters.caseBits(c);
        needle.bytes.push_back(static_cast<char>(static_cast<unsigned char>(letters.lower(c)) | bits));
        needle.fold.push_back(static_cast<char>(bits));
        needle.folded = needle.folded || bits != 0;
    }
    return needle;
}

// How often the block holds a byte that the needle's byte `at` stands for:
// every b with (b | fold) == byte.
std::uint64_t occurrencesOf(const Needle& needle, std::size_t at, const std::array<std::uint64_t, 256>& counts) {
    const auto byte = static_cast<unsigned char>(needle.bytes[at]);
    const auto fold = static_cast<unsigned char>(needle.fold[at]);
    const auto fixed = static_cast<unsigned>(byte & ~fold & 0xff);
    std::uint64_t occurrences = counts[fixed];
    for (unsigned bits = fold; bits != 0; bits = (bits - 1) & fold) {
        occurrences += counts[fixed | bits];
    }
    return occurrences;
}

// A name's longest word, the bytes that stand together in the record
// whatever blanks it holds and whether a prefix is part of the name; none
// for a name of blanks.
void addWordNeedle(std::string_view name, const LetterCase& letters, std::vector<NeedleChoice>& needles) {
    const std::string_view word = longestWord(name);
    if (!word.empty()) {
        needles.push_back({caseFoldedNeedle(word, letters)});
    }
}

// A byte below 0x40 (a ";", blank, tab, CR, LF or "." but no letter)
// stands for this needle byte: the bits of 0x3F folded.
constexpr char wordBoundary = 0x3F;

// The needle behind the byte that ends what stands before its word or its
// field's text, which no letter is: found with its filters, that byte keeps
// out most places inside a word ("anna" in "Johanna"). A field behind the
// first has a ";" before it.
Needle behindBoundary(Needle needle, NeedleStart start, SubscriberField field) {
    if (field != phoneField) {
        needle.bytes.insert(needle.bytes.begin(), wordBoundary);
        needle.fold.insert(needle.fold.begin(), wordBoundary);
        needle.start = start;
    }
    return needle;
}

// A postal code stands in the record with any blanks between its bytes.
Needle postalCodeNeedle(const std::string& code, const LetterCase& letters) {
    Needle needle = caseFoldedNeedle(code, letters);
    needle.spaced = true;
    return needle;
}

// Filters of a spaced needle: a byte (the first offset, where the needle is
// anchored) with its neighbour behind, or both neighbours, each widened to
// let a blank through as well, as (b | fold) == value can.
std::vector<RareByteFilter> spacedFilters(const Needle& needle, const std::array<std::uint64_t, 256>& counts) {
    const std::size_t size = needle.bytes.size();
    auto weight = [&](std::size_t at) { return occurrencesOf(needle, at, counts); };
    auto filterOf = [&](std::initializer_list<std::size_t> positions) {
        RareByteFilter filter;
        filter.count = static_cast<int>(positions.size());
        std::size_t i = 0;
        for (const std::size_t at : positions) {
            const auto byte = static_cast<unsigned char>(needle.bytes[at]);
            const auto fold = static_cast<unsigned char>(needle.fold[at]);
            const auto widened = static_cast<unsigned char>(i == 0 ? fold : fold | (byte ^ ' '));
            filter.offsets[i] = at;
            filter.values[i] = static_cast<std::uint8_t>(byte | widened);
            filter.folds[i] = widened;
            ++i;
        }
        return filter;
    };
    if (size == 1) {
        return {filterOf({0, 0})};
    }
    std::vector<std::pair<std::uint64_t, RareByteFilter>> weighed;
    for (std::size_t at = 0; at + 1 < size; ++at) {
        weighed.emplace_back(weight(at) + weight(at + 1), filterOf({at, at + 1}));
        if (at > 0) {
            weighed.emplace_back(weight(at - 1) + weight(at) + weight(at + 1), filterOf({at, at - 1, at + 1}));
        }
    }
    std::stable_sort(weighed.begin(), weighed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<RareByteFilter> filters;
    for (std::size_t i = 0; i < weighed.size() && i < 8; ++i) {
        filters.push_back(weighed[i].second);
    }
    return filters;
}

bool sameByte(const Needle& needle, std::size_t i, char c) {
    return static_cast<char>(c | needle.fold[i]) == needle.bytes[i];
}

// Whether text[at], a byte below 0x40, ends what stands before a word (a
// ";", a name's blank or the "." of an initial) or before a field's text
// (the ";" and any blanks), as `start` asks.
bool endsWhatStandsBefore(NeedleStart start, const char* text, std::size_t at) {
    switch (start) {
        case NeedleStart::anywhere:
            return true;
        case NeedleStart::wordStart:
            return text[at] == ';' || text[at] == '.' || isNameBlank(text[at]);
        case NeedleStart::fieldStart:
            for (; isNameBlank(text[at]); --at) {
                if (at == 0) {
                    return false;
                }
            }
            return text[at] == ';';
    }
    return false;
}

// The spaced needle with its byte `anchor` at text[at + anchor].
bool spacedNeedleAt(const Needle& needle, std::size_t anchor, const char* text, std::size_t at, std::size_t length) {
    std::size_t position = at + anchor;
    if (position >= length || !sameByte(needle, anchor, text[position])) {
        return false;
    }
    for (std::size_t i = anchor + 1; i < needle.bytes.size(); ++i) {
        do {
            ++position;
        } while (position < length && text[position] == ' ');
        if (position >= length || !sameByte(needle, i, text[position])) {
            return false;
        }
    }
    position = at + anchor;
    for (std::size_t i = anchor; i-- > 0;) {
        do {
            if (position == 0) {
                return false;
            }
            --position;
        } while (text[position] == ' ');
        if (!sameByte(needle, i, text[position])) {
            return false;
        }
    }
    return true;
}

// The needle choices of a loose criterion. Fields behind the first follow a
// ";", which a needle at a field's start takes along.
void addLooseNeedles(const LooseCriterion& loose, const LetterCase& letters, std::vector<NeedleChoice>& needles) {
    switch (loose.rule) {
        case LooseRule::givenNamesOrInitial:
            // An initial's letter is too common a byte to search for. The
            // longest word is a whole word of the field or an initial split
            // from a word of initials ("L." of "M.I.L."): never inside another
            // word ("Anna" in "Johanna").
            if (initialOf(loose.text, letters) == '\0') {
                const std::string_view word = longestGivenName(loose.text);
                if (!word.empty()) {
                    needles.push_back(
                        {behindBoundary(caseFoldedNeedle(word, letters), NeedleStart::wordStart, loose.field)});
                }
            }
            break;
        case LooseRule::wholePattern: {
            // The longest literal holds the literal prefix when that is longer.
            // When it is the literal end too, it stands at its field's end: the
            // surname's, or the prefix's for a surname of blanks.
            const std::string& longest = loose.pattern->longestLiteral();
            addWordNeedle(longest, letters, needles);
            if (!longest.empty() && longest == loose.pattern->literalSuffix() &&
                longest.find(' ') == std::string::npos) {
                needles.back().front().endsField = true;
            }
            // A literal prefix's first word stands at its field's start, behind
            // the ";" and any blanks, tabs, CRs and LFs: far rarer there than
            // anywhere, as names share their beginnings with other names' middles.
            const std::string& prefix = loose.pattern->literalPrefix();
            const std::string_view lead = std::string_view(prefix).substr(0, prefix.find(' '));
            if (!lead.empty()) {
                needles.push_back(
                    {behindBoundary(caseFoldedNeedle(lead, letters), NeedleStart::fieldStart, loose.field)});
            }
            break;
        }
        case LooseRule::withinDistance:
            // Compared by base letters: ü, ú and u are one letter, ß two, so
            // no byte of the record is fixed.
        case LooseRule::sameCologneCode:
            break;  // no byte is fixed: each record is examined
        case LooseRule::samePhoneDigits: {
            // A local number stands behind the first "-"; the halves of a
            // whole one share a digit: the "-" between area code and number
            // falls inside one of them at most.
            const std::string& digits = loose.text;
            if (isLocalNumber(digits)) {
                needles.push_back({exactNeedle("-" + digits)});
                break;
            }
            if (digits.size() < 2) {
                needles.push_back({exactNeedle(digits)});
                break;
            }
            const std::size_t half = (digits.size() + 1) / 2;
            needles.push_back({exactNeedle(digits.substr(0, half)), exactNeedle(digits.substr(half - 1))});
            break;
        }
    }
}

}  // namespace

// Byte strings that a record meeting the criteria must contain, one for each
// criterion or run of criteria of neighbouring fields that have bytes.
std::vector<NeedleChoice> needlesOf(const SearchCriteria& criteria) {
    static_assert(fieldRules[0] != FieldRule::exact, "an exact needle begins with the \";\" before its field");
    std::vector<NeedleChoice> needles;
    // Every field behind the first follows a ";": an exact criterion is
    // searched for with it, and those of neighbouring fields together (short
    // numbers such as a town's are common bytes on their own).
    std::string exactRun;
    const auto endRun = [&] {
        if (!exactRun.empty()) {
            needles.push_back({exactNeedle(std::move(exactRun))});
            exactRun.clear();
        }
    };
    for (std::size_t field = 0; field < fieldRules.size(); ++field) {
        const std::string& slot = criteria.slots[field];
        switch (fieldRules[field]) {
            case FieldRule::exact:
                if (slot.empty()) {
                    endRun();
                } else {
                    exactRun.append(";").append(slot);
                }
                break;
            case FieldRule::surname:
                endRun();
                addWordNeedle(slot, criteria.letters, needles);
                break;
            case FieldRule::postalCode:
                endRun();
                if (!slot.empty()) {
                    needles.push_back({postalCodeNeedle(slot, criteria.letters)});
                }
                break;
            case FieldRule::phoneParts: {
                // The area code, "-" and the number, each compared whole.
                endRun();
                const std::string& area = criteria.slots[areaCodeSlot];
                if (!area.empty() || !slot.empty()) {
                    needles.push_back({exactNeedle(area + "-" + slot)});
                }
                break;
            }
            case FieldRule::none:
                endRun();
                break;
        }
    }
    endRun();
    for (const LooseCriterion& loose : criteria.loose) {
        addLooseNeedles(loose, criteria.letters, needles);
    }
    return needles;
}

// Filters worth trying for a needle: every pair and every triple of its four
// rarest bytes by the block's byte counts (the separator only when the
// needle has nothing else). Rarity alone does not tell how often two bytes
// stand together, so the block is asked. A needle of one byte tests it twice.
std::vector<RareByteFilter> filtersOf(const Needle& needle, const std::array<std::uint64_t, 256>& counts) {
    if (needle.spaced) {
        return spacedFilters(needle, counts);
    }
    auto weight = [&](std::size_t at) {
        return needle.bytes[at] == ';' ? std::numeric_limits<std::uint64_t>::max()
                                       : occurrencesOf(needle, at, counts);
    };
    std::vector<std::size_t> rarest(needle.bytes.size());
    std::iota(rarest.begin(), rarest.end(), std::size_t{0});
    std::stable_sort(rarest.begin(), rarest.end(),
                     [&](std::size_t a, std::size_t b) { return weight(a) < weight(b); });
    rarest.resize(std::min<std::size_t>(rarest.size(), 4));
    if (rarest.size() == 1) {
        rarest.push_back(rarest.front());
    }
    auto filterOf = [&](std::initializer_list<std::size_t> positions) {
        RareByteFilter filter;
        filter.count = static_cast<int>(positions.size());
        std::size_t i = 0;
        for (const std::size_t at : positions) {
            filter.offsets[i] = at;
            filter.values[i] = static_cast<std::uint8_t>(needle.bytes[at]);
            filter.folds[i] = static_cast<std::uint8_t>(needle.fold[at]);
            ++i;
        }
        return filter;
    };
    std::vector<RareByteFilter> filters;
    for (std::size_t a = 0; a < rarest.size(); ++a) {
        for (std::size_t b = a + 1; b < rarest.size(); ++b) {
            filters.push_back(filterOf({rarest[a], rarest[b]}));
            for (std::size_t c = b + 1; c < rarest.size(); ++c) {
                filters.push_back(filterOf({rarest[a], rarest[b], rarest[c]}));
            }
        }
    }
    return filters;
}

bool needleAt(const Needle& needle, const RareByteFilter& filter, const char* text, std::size_t at,
              std::size_t length) {
    if (needle.spaced) {
        return spacedNeedleAt(needle, filter.offsets[0], text, at, length);
    }
    const std::size_t size = needle.bytes.size();
    if (at + size > length) {
        return false;
    }
    // Most candidates differ early: a plain loop beats a library call here.
    for (std::size_t i = 0; i < size; ++i) {
        if ((text[at + i] | needle.fold[i]) != needle.bytes[i]) {
            return false;
        }
    }
    if (needle.endsField) {
        std::size_t behind = at + size;
        while (behind < length && (text[behind] == ' ' || text[behind] == '\t' || text[behind] == '\r')) {
            ++behind;
        }
        if (behind < length && text[behind] != ';' && text[behind] != '\n') {
            return false;
        }
    }
    return endsWhatStandsBefore(needle.start, text, at);
}

// The text a field is compared with, empty when it has none; of the phone
// number's two parts, either.
std::string_view fieldCriterion(const SearchCriteria& criteria, std::size_t field) {
    switch (fieldRules[field]) {
        case FieldRule::none:
            return {};
        case FieldRule::phoneParts:
            return criteria.slots[numberSlot].empty() ? criteria.slots[areaCodeSlot] : criteria.slots[numberSlot];
        case FieldRule::exact:
        case FieldRule::surname:
        case FieldRule::postalCode:
            break;
    }
    return criteria.slots[field];
}

}  // namespace quorvale
