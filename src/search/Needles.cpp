#include "search/Needles.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "base/AsciiCase.h"
#include "search/FieldRules.h"

namespace quorvale {

namespace {

Needle exactNeedle(std::string bytes) {
    Needle needle;
    needle.fold.assign(bytes.size(), '\0');
    needle.bytes = std::move(bytes);
    return needle;
}

Needle caseFoldedNeedle(const std::string& text) {
    Needle needle;
    for (const char c : text) {
        const bool letter = isAsciiLetter(c);
        needle.bytes.push_back(letter ? static_cast<char>(c | 0x20) : c);
        needle.fold.push_back(letter ? static_cast<char>(0x20) : '\0');
        needle.folded = needle.folded || letter;
    }
    return needle;
}

// Most ways of cutting a near name into pieces that are tried on a block.
constexpr std::size_t mostNearChoices = 4;

// The needle choices of a loose criterion. Fields behind the first follow a
// ";", which a needle at a field's start takes along.
void addLooseNeedles(const LooseCriterion& loose, std::vector<NeedleChoice>& needles) {
    switch (loose.rule) {
        case LooseRule::equalIgnoringAsciiCase:
            needles.push_back({caseFoldedNeedle(loose.text)});
            break;
        case LooseRule::wholePattern:
            if (!loose.pattern->literalPrefix().empty()) {
                needles.push_back({caseFoldedNeedle(";" + loose.pattern->literalPrefix())});
            }
            if (loose.pattern->longestLiteral().size() > loose.pattern->literalPrefix().size()) {
                needles.push_back({caseFoldedNeedle(loose.pattern->longestLiteral())});
            }
            break;
        case LooseRule::withinDistance: {
            // distance + 1 pieces with one byte between neighbours: an edit
            // touches one piece at most, so one piece stays whole. The first
            // starts the field. Gaps are placed around the even split.
            const std::string& name = loose.text;
            const std::size_t pieces = static_cast<std::size_t>(loose.distance) + 1;
            if (name.size() < 2 * pieces - 1) {
                break;
            }
            const std::size_t pieceBytes = name.size() - (pieces - 1);
            for (std::size_t shift = 0; shift < mostNearChoices; ++shift) {
                // The first piece is `shift` bytes shorter or longer than the rest, in turn.
                const std::ptrdiff_t offset =
                    (shift % 2 == 0 ? 1 : -1) * static_cast<std::ptrdiff_t>((shift + 1) / 2);
                const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(pieceBytes / pieces) + offset;
                const std::size_t rest = pieces - 1;
                if (first < 1 || static_cast<std::size_t>(first) + rest > pieceBytes || (rest == 0 && shift > 0)) {
                    continue;
                }
                NeedleChoice choice;
                std::size_t at = 0;
                for (std::size_t piece = 0; piece < pieces; ++piece) {
                    const std::size_t left = pieceBytes - (at - piece);  // bytes of this piece and those behind
                    const std::size_t size = piece == 0 ? static_cast<std::size_t>(first) : left / (pieces - piece);
                    const std::string text = name.substr(at, piece + 1 == pieces ? std::string::npos : size);
                    choice.push_back(caseFoldedNeedle(piece == 0 ? ";" + text : text));
                    at += text.size() + 1;
                }
                needles.push_back(std::move(choice));
            }
            break;
        }
        case LooseRule::samePhoneDigits: {
            // Halves that share a digit: the "-" between area code and number
            // falls inside one of them at most.
            const std::string& digits = loose.text;
            if (digits.size() < 2) {
                needles.push_back({exactNeedle(digits)});
                break;
            }
            const std::size_t half = (digits.size() + 1) / 2;
            needles.push_back({exactNeedle(digits.substr(0, half)), exactNeedle(digits.substr(half - 1))});
            break;
        }
        case LooseRule::sameCologneCode:
            break;  // no byte is fixed: each record is examined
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
            case FieldRule::asciiFolded:
                endRun();
                if (!slot.empty()) {
                    needles.push_back({caseFoldedNeedle(slot)});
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
        addLooseNeedles(loose, needles);
    }
    return needles;
}

// Filters worth trying for a needle: every pair and every triple of its four
// rarest bytes by the block's byte counts (the separator only when the
// needle has nothing else). Rarity alone does not tell how often two bytes
// stand together, so the block is asked. A needle of one byte tests it twice.
std::vector<RareByteFilter> filtersOf(const Needle& needle, const std::array<std::uint64_t, 256>& counts) {
    auto weight = [&](std::size_t at) {
        const auto byte = static_cast<unsigned char>(needle.bytes[at]);
        const auto fold = static_cast<unsigned char>(needle.fold[at]);
        const std::uint64_t occurrences = counts[byte] + (fold != 0 ? counts[byte & ~fold & 0xff] : 0);
        return byte == ';' ? std::numeric_limits<std::uint64_t>::max() : occurrences;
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

bool needleAt(const Needle& needle, const char* text, std::size_t at, std::size_t length) {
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
    return true;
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
        case FieldRule::asciiFolded:
            break;
    }
    return criteria.slots[field];
}

}  // namespace quorvale
