#include "search/BlockMatcher.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

#include "base/AsciiCase.h"

namespace quorvale {

namespace {

// Rough costs, in nanoseconds, of the ways to examine a block, for choosing
// one on the first block: per byte searched for two or three rare bytes, per
// position that passes that filter, per verified hit (its record found, cut
// and tested), and per byte and per field split by the walk.
constexpr double pairSearchCost = 0.022;
constexpr double tripleSearchCost = 0.028;
constexpr double candidateCost = 30.0;
constexpr double hitCost = 50.0;
constexpr double walkByteCost = 0.015;
constexpr double walkedFieldCost = 7.5;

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

// Finds LFs in a bitmap made by markLineFeeds.
struct LineFeedBitmap {
    const std::uint64_t* words;
    std::size_t length;
    std::size_t next(std::size_t from) const {
        if (from >= length) {
            return length;
        }
        std::size_t word = from / 64;
        std::uint64_t bits = words[word] & (~std::uint64_t{0} << (from % 64));
        const std::size_t wordCount = (length + 63) / 64;
        while (bits == 0) {
            if (++word == wordCount) {
                return length;
            }
            bits = words[word];
        }
        return word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
    }
};

BlockMatcher::Needle exactNeedle(std::string bytes) {
    BlockMatcher::Needle needle;
    needle.fold.assign(bytes.size(), '\0');
    needle.bytes = std::move(bytes);
    return needle;
}

BlockMatcher::Needle caseFoldedNeedle(const std::string& text) {
    BlockMatcher::Needle needle;
    for (const char c : text) {
        const bool letter = isAsciiLetter(c);
        needle.bytes.push_back(letter ? static_cast<char>(c | 0x20) : c);
        needle.fold.push_back(letter ? static_cast<char>(0x20) : '\0');
        needle.folded = needle.folded || letter;
    }
    return needle;
}

// Byte strings that a record meeting the criteria must contain, one for each
// criterion or run of criteria of neighbouring fields that have bytes.
std::vector<BlockMatcher::Needle> needlesOf(const SearchCriteria& criteria) {
    static_assert(fieldRules[0] != FieldRule::exact, "an exact needle begins with the \";\" before its field");
    std::vector<BlockMatcher::Needle> needles;
    // Every field behind the first follows a ";": an exact criterion is
    // searched for with it, and those of neighbouring fields together (short
    // numbers such as a town's are common bytes on their own).
    std::string exactRun;
    const auto endRun = [&] {
        if (!exactRun.empty()) {
            needles.push_back(exactNeedle(std::move(exactRun)));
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
                    needles.push_back(caseFoldedNeedle(slot));
                }
                break;
            case FieldRule::phoneParts: {
                // The area code, "-" and the number, each compared whole.
                endRun();
                const std::string& area = criteria.slots[areaCodeSlot];
                if (!area.empty() || !slot.empty()) {
                    needles.push_back(exactNeedle(area + "-" + slot));
                }
                break;
            }
            case FieldRule::none:
                endRun();
                break;
        }
    }
    endRun();
    return needles;
}

// Filters worth trying for a needle: every pair and every triple of its four
// rarest bytes by the block's byte counts (the separator only when the
// needle has nothing else). Rarity alone does not tell how often two bytes
// stand together, so the block is asked. A needle of one byte tests it twice.
std::vector<RareByteFilter> filtersOf(const BlockMatcher::Needle& needle,
                                      const std::array<std::uint64_t, 256>& counts) {
    auto weight = [&](std::size_t at) {
        const auto byte = static_cast<unsigned char>(needle.bytes[at]);
        const auto fold = static_cast<unsigned char>(needle.fold[at]);
        const std::uint64_t occurrences = counts[byte] + (fold != 0 ? counts[byte & ~fold & 0xff] : 0);
        return byte == ';' ? std::numeric_limits<std::uint64_t>::max() : occurrences;
    };
    std::vector<std::size_t> rarest(needle.bytes.size());
    std::iota(rarest.begin(), rarest.end(), std::size_t{0});
    std::stable_sort(rarest.begin(), rarest.end(), [&](std::size_t a, std::size_t b) { return weight(a) < weight(b); });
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

bool needleAt(const BlockMatcher::Needle& needle, const char* text, std::size_t at, std::size_t length) {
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

}  // namespace

BlockMatcher::BlockMatcher(const SearchCriteria& criteria, ScanMethod method)
    : criteria_(criteria), method_(method), needles_(needlesOf(criteria)) {}

void BlockMatcher::restart() {
    planned_ = false;
    literal_ = false;
}

std::size_t BlockMatcher::examine(const char* text, std::size_t start, std::size_t length, bool atEnd,
                                  RecordHandler& handler) {
    if (!planned_ && start < length) {
        plan(text, start, length);
    }
    return literal_ ? searchLiteral(text, start, length, atEnd, handler) : walk(text, start, length, atEnd, handler);
}

std::size_t walkRecords(const char* text, std::size_t start, std::size_t length, bool atEnd,
                        std::vector<std::uint64_t>& lineFeeds, RecordVisitor& visitor) {
    const std::size_t wordCount = (length + 63) / 64;
    if (lineFeeds.size() < wordCount) {
        lineFeeds.resize(std::max(wordCount, std::size_t{1024}));
    }
    markLineFeeds(reinterpret_cast<const unsigned char*>(text), length, lineFeeds.data());
    const LineFeedBitmap bitmap{lineFeeds.data(), length};
    RecordCut cut;
    while (cutRecordWith(bitmap, text, length, start, atEnd, cut)) {
        visitor.visit(start, cut.textEnd);
        start = cut.next;
    }
    return start;
}

std::size_t BlockMatcher::walk(const char* text, std::size_t start, std::size_t length, bool atEnd,
                               RecordHandler& handler) {
    // Tests every record and hands on those that meet the criteria.
    class Tester : public RecordVisitor {
    public:
        Tester(const char* text, const SearchCriteria& criteria, SubscriberRecord& fields, RecordHandler& handler)
            : text_(text), criteria_(criteria), fields_(fields), handler_(handler) {}
        void visit(std::size_t start, std::size_t textEnd) override {
            if (matchRecord({text_ + start, textEnd - start}, criteria_, fields_)) {
                handler_.matched(fields_);
            }
        }

    private:
        const char* text_;
        const SearchCriteria& criteria_;
        SubscriberRecord& fields_;
        RecordHandler& handler_;
    };
    Tester tester(text, criteria_, fields_, handler);
    return walkRecords(text, start, length, atEnd, lineFeeds_, tester);
}

std::size_t BlockMatcher::searchLiteral(const char* text, std::size_t start, std::size_t length, bool atEnd,
                                        RecordHandler& handler) {
    const std::size_t complete = atEnd ? length : completeEnd(text, start, length);
    const std::size_t size = needle_.bytes.size();
    if (complete <= start || length < size) {
        return complete;
    }
    const std::size_t hitEnd = std::min(complete, length - size + 1);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t known = start;  // a record start; hits before it belong to records done with
    for (std::size_t from = start; from < hitEnd; from += rareByteSpan) {
        const std::size_t to = std::min(hitEnd, from + rareByteSpan);
        const std::size_t count = findRareBytes(bytes, from, to, length, filter_, candidates_.data());
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = from + candidates_[i];
            if (at < known || !needleAt(needle_, text, at, length)) {
                continue;
            }
            const std::size_t recordStart = recordStartOf(text, known, at);
            RecordCut cut;
            if (!cutRecord(text, length, recordStart, atEnd, cut)) {
                return complete;  // cannot happen: records before `complete` are whole
            }
            if (matchRecord({text + recordStart, cut.textEnd - recordStart}, criteria_, fields_)) {
                handler.matched(fields_);
            }
            known = cut.next;
        }
    }
    return complete;
}

void BlockMatcher::plan(const char* text, std::size_t start, std::size_t length) {
    planned_ = true;
    literal_ = false;
    if (method_ == ScanMethod::recordWalk || needles_.empty()) {
        return;
    }
    std::array<std::uint64_t, 256> counts{};
    for (std::size_t i = start; i < length; ++i) {
        ++counts[static_cast<unsigned char>(text[i])];
    }
    const double bytesSeen = static_cast<double>(length - start);
    // The walk splits each record up to the first field with a criterion,
    // where most records fail.
    std::size_t firstTested = 0;
    while (firstTested < subscriberFieldCount && fieldCriterion(criteria_, firstTested).empty()) {
        ++firstTested;
    }
    const double walkCost = walkByteCost * bytesSeen + walkedFieldCost * static_cast<double>(firstTested + 1) *
                                                           static_cast<double>(counts['\n'] + 1);

    // Try every needle with its filters on this block and keep the cheapest.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    double bestCost = std::numeric_limits<double>::infinity();
    for (const Needle& candidate : needles_) {
        for (const RareByteFilter& filter : filtersOf(candidate, counts)) {
            std::uint64_t passed = 0;
            std::uint64_t hits = 0;
            for (std::size_t from = start; from < length; from += rareByteSpan) {
                const std::size_t to = std::min(length, from + rareByteSpan);
                const std::size_t found = findRareBytes(bytes, from, to, length, filter, candidates_.data());
                passed += found;
                for (std::size_t i = 0; i < found; ++i) {
                    hits += needleAt(candidate, text, from + candidates_[i], length) ? 1 : 0;
                }
            }
            const double cost = (filter.count == 3 ? tripleSearchCost : pairSearchCost) * bytesSeen +
                                candidateCost * static_cast<double>(passed) + hitCost * static_cast<double>(hits);
            if (cost < bestCost) {
                bestCost = cost;
                needle_ = candidate;
                filter_ = filter;
            }
        }
    }
    literal_ = method_ == ScanMethod::literalFirst || bestCost <= walkCost;
}

}  // namespace quorvale
