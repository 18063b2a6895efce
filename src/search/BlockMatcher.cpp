#include "search/BlockMatcher.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

#include "base/AsciiCase.h"
#include "search/Needles.h"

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
// Per byte searched for picked names by their first bytes' nibble tables
// (measured: 60 ms for 873 MB on one thread).
constexpr double nameTableCost = 0.07;
constexpr double walkedFieldCost = 7.5;
// The plan weighs the ways on the block's first bytes only: some 700 records,
// enough to rank them, and few enough that the set-up of each range of a
// parallel scan stays small next to its scan (the whole 212 KiB block took
// about 3 million instructions for a postal code, nearly half of what two
// threads spent on 87 MB of ranges).
constexpr std::size_t planSampleSize = 64 * 1024;

// Finds LFs in a bitmap made by markLineFeeds.
struct LineFeedBitmap {
    const std::uint64_t* words;
    std::size_t length;
    // Relies on the last word having no bits set at or beyond `length`, since the position found
    // is not compared with it again.
    std::size_t next(std::size_t from) const {
        if (from >= length) {
            return length;
        }
        std::size_t word = from / 64;
        // Clears the bits below `from`. For from = 70, word 1 loses bits 0 to 5; if bit 9 is then
        // its lowest, the result is 1 * 64 + 9 = 73.
        std::uint64_t bits = words[word] & (~std::uint64_t{0} << (from % 64));
        const std::size_t wordCount = (length + 63) / 64;
        // Leaves only with a set bit, as __builtin_ctzll is undefined for zero.
        while (bits == 0) {
            if (++word == wordCount) {
                return length;
            }
            bits = words[word];
        }
        return word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
    }
};

// The first field that a criterion tests, subscriberFieldCount when none does.
int firstTestedField(const SearchCriteria& criteria) {
    std::size_t first = 0;
    while (first < subscriberFieldCount && fieldCriterion(criteria, first).empty()) {
        ++first;
    }
    // Only the front of the loose list is looked at, so the list must be in field order for this
    // to be the first field tested.
    if (!criteria.loose.empty()) {
        first = std::min(first, static_cast<std::size_t>(criteria.loose.front().field));
    }
    return static_cast<int>(first);
}

// Whether `record` passes the criteria of field `index`, found without
// cutting the fields before it; the surname's read the prefix too.
bool probePasses(std::string_view record, int index, const SearchCriteria& criteria) {
    return index == surnameField ? surnamePasses(record, criteria)
                                 : fieldPasses(index, fieldAt(record, index), criteria);
}

// Whether every criterion lies on field `index` (the surname's prefix read
// with it): probePasses is then the whole test.
bool onlyFieldTested(const SearchCriteria& criteria, int index) {
    if (index >= subscriberFieldCount) {
        return false;
    }
    for (int slot = 0; slot < criterionSlotCount; ++slot) {
        const int field = slot == areaCodeSlot ? phoneField : slot;
        if (field != index && !criteria.slots[static_cast<std::size_t>(slot)].empty()) {
            return false;
        }
    }
    return std::all_of(criteria.loose.begin(), criteria.loose.end(),
                       [&](const LooseCriterion& loose) { return loose.field == index; });
}

// The first loose criterion that has picked names, or none.
const LooseCriterion* namedCriterionOf(const SearchCriteria& criteria) {
    for (const LooseCriterion& loose : criteria.loose) {
        if (loose.names) {
            return &loose;
        }
    }
    return nullptr;
}

// The criteria without the one whose names are searched for.
SearchCriteria withoutNamedCriterion(const SearchCriteria& criteria) {
    SearchCriteria others = criteria;
    if (const LooseCriterion* const named = namedCriterionOf(criteria)) {
        others.loose.erase(others.loose.begin() + (named - criteria.loose.data()));
    }
    return others;
}

}  // namespace

BlockMatcher::BlockMatcher(const SearchCriteria& criteria, ScanMethod method)
    : criteria_(criteria),
      method_(method),
      probedField_(firstTestedField(criteria)),
      testedEnd_(testedFieldEnd(criteria)),
      probeDecides_(onlyFieldTested(criteria, probedField_)),
      choices_(needlesOf(criteria)),
      othersThanNames_(withoutNamedCriterion(criteria)) {
    if (const LooseCriterion* const named = namedCriterionOf(criteria)) {
        nameSearch_ = named->names;
        namesField_ = named->field;
    }
}

// chosen_ and filters_ keep their old content, which is not read before plan has run again.
// literal_ has to be cleared too: an empty range skips plan, and examine would otherwise search it
// with the old needles.
void BlockMatcher::restart() {
    planned_ = false;
    literal_ = false;
}

std::size_t BlockMatcher::examine(const char* text, std::size_t start, std::size_t length, bool atEnd,
                                  RecordHandler& handler) {
    // An empty range gives nothing to measure, so planning waits for the first block with text.
    if (!planned_ && start < length) {
        plan(text, start, length);
    }
    return literal_ ? searchLiteral(text, start, length, atEnd, handler) : walk(text, start, length, atEnd, handler);
}

std::size_t walkRecords(const char* text, std::size_t start, std::size_t length, bool atEnd,
                        std::vector<std::uint64_t>& lineFeeds, RecordVisitor& visitor) {
    const std::size_t wordCount = (length + 63) / 64;
    if (lineFeeds.size() < wordCount) {
        // The vector is only ever enlarged here, and to 1024 words at least, enough for 65,536
        // bytes, so that later blocks of similar size need no allocation.
        lineFeeds.resize(std::max(wordCount, std::size_t{1024}));
    }
    // The bitmap covers the block from byte 0, not from `start`, so that bit numbers are block
    // positions without any offset.
    markLineFeeds(reinterpret_cast<const unsigned char*>(text), length, lineFeeds.data());
    const LineFeedBitmap bitmap{lineFeeds.data(), length};
    RecordCut cut;
    // `start` moves only past records that were cut, so after the loop it is where the first
    // incomplete record begins.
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
        Tester(const char* text, BlockMatcher& matcher, int splitTo, RecordHandler& handler)
            : text_(text), matcher_(matcher), splitTo_(splitTo), handler_(handler) {}
        void visit(std::size_t start, std::size_t textEnd) override {
            matcher_.test({text_ + start, textEnd - start}, true, splitTo_, handler_);
        }

    private:
        const char* text_;
        BlockMatcher& matcher_;
        int splitTo_;
        RecordHandler& handler_;
    };
    Tester tester(text, *this, splitFor(handler), handler);
    return walkRecords(text, start, length, atEnd, lineFeeds_, tester);
}

void BlockMatcher::findNames(const char* text, std::size_t from, std::size_t to, std::size_t length) {
    const std::size_t count = findRareBytes(reinterpret_cast<const unsigned char*>(text), from, to, length,
                                            nameFilter_, candidates_.data());
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = from + candidates_[i];
        if (nameSearch_->holdsFieldAt(text, at, length)) {
            hits_.push_back(at);
        }
    }
}

void BlockMatcher::findNeedle(const Needle& needle, const RareByteFilter& filter, const char* text, std::size_t from,
                              std::size_t to, std::size_t length) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const std::size_t count = findRareBytes(bytes, from, to, length, filter, candidates_.data());
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = from + candidates_[i];
        if (needleAt(needle, filter, text, at, length)) {
            hits_.push_back(at);
        }
    }
}

std::size_t BlockMatcher::searchLiteral(const char* text, std::size_t start, std::size_t length, bool atEnd,
                                        RecordHandler& handler) {
    const std::size_t complete = atEnd ? length : completeEnd(text, start, length);
    std::size_t shortest = nameSearch_ ? 1 : chosen_.front().bytes.size();
    for (const Needle& needle : chosen_) {
        shortest = std::min(shortest, needle.bytes.size());
    }
    // No record holds a name of none: nothing to look for.
    if (complete <= start || length < shortest || (nameSearch_ && nameSearch_->size() == 0)) {
        return complete;
    }
    const std::size_t hitEnd = std::min(complete, length - shortest + 1);
    const int splitTo = splitFor(handler);
    std::size_t known = start;  // a record start; hits before it belong to records done with
    for (std::size_t from = start; from < hitEnd; from += rareByteSpan) {
        const std::size_t to = std::min(hitEnd, from + rareByteSpan);
        hits_.clear();
        if (byNameFilter_) {
            findNames(text, from, to, length);
        } else if (nameSearch_) {
            nameSearch_->find(text, from, to, length, hits_);
        }
        for (std::size_t i = 0; i < chosen_.size(); ++i) {
            findNeedle(chosen_[i], filters_[i], text, from, to, length);
        }
        if (chosen_.size() > 1) {
            std::sort(hits_.begin(), hits_.end());
        }
        for (const std::size_t at : hits_) {
            if (at < known) {
                continue;
            }
            const std::size_t recordStart = recordStartOf(text, known, at);
            RecordCut cut;
            if (!cutRecord(text, length, recordStart, atEnd, cut)) {
                return complete;  // cannot happen: records before `complete` are whole
            }
            testFound({text + recordStart, cut.textEnd - recordStart}, splitTo, handler);
            known = cut.next;
        }
    }
    return complete;
}

void BlockMatcher::test(std::string_view record, bool walking, int splitTo, RecordHandler& handler) {
    // Most records fail on the first field tested: reached in one search for
    // its ";", it spares cutting those before it. When no other field is
    // tested, a handler that wants no fields takes its word. The records
    // that a needle finds mostly match: the probe is left to the walk there,
    // unless it is the whole test.
    const bool probed = splitTo == 0 || (walking && probedField_ >= 2 && probedField_ < subscriberFieldCount);
    if (probed && !probePasses(record, probedField_, criteria_)) {
        return;
    }
    if (splitTo == 0) {
        handOnUncut(record, handler);
    } else if (matchRecord(record, criteria_, fields_, splitTo)) {
        handler.matched(fields_);
    }
}

void BlockMatcher::handOnUncut(std::string_view record, RecordHandler& handler) {
    fields_.splitCount = 0;
    fields_.end = record.data() + record.size();
    handler.matched(fields_);
}

void BlockMatcher::testFound(std::string_view record, int splitTo, RecordHandler& handler) {
    if (!nameSearch_ || !nameSearch_->anyDecisive()) {
        test(record, false, splitTo, handler);
    } else if (splitTo == 0) {
        // The names' field is the only one tested: found alone, a decisive name tells.
        if (nameSearch_->decides(fieldAt(record, namesField_))) {
            handOnUncut(record, handler);
        } else {
            test(record, false, 0, handler);
        }
    } else if (matchRecord(record, othersThanNames_, fields_, splitTo) &&
               (nameSearch_->decides(fields_.fields[static_cast<std::size_t>(namesField_)]) ||
                matchRecord(record, criteria_, fields_, splitTo))) {
        // Every field up to the names' own is cut: the split for a count reaches it.
        handler.matched(fields_);
    }
}

void BlockMatcher::plan(const char* text, std::size_t start, std::size_t blockLength) {
    planned_ = true;
    literal_ = false;
    if (method_ == ScanMethod::recordWalk) {
        return;
    }
    if (choices_.empty() && !nameSearch_) {
        return;
    }
    // The sample's positions are weighed; a needle at its end is read on into
    // the block.
    const std::size_t length = std::min(blockLength, start + planSampleSize);
    std::array<std::uint64_t, 256> counts{};
    for (std::size_t i = start; i < length; ++i) {
        ++counts[static_cast<unsigned char>(text[i])];
    }
    const double bytesSeen = static_cast<double>(length - start);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (nameSearch_) {
        // The names are what few records hold (SearchNames saw to it): they
        // are searched for by their shared bytes or by their first bytes.
        chosen_.clear();
        filters_.clear();
        literal_ = true;
        nameFilter_ = nameSearch_->filterFor(counts);
        byNameFilter_ = false;
        if (nameFilter_.count >= 2) {
            std::uint64_t passed = 0;
            for (std::size_t from = start; from < length; from += rareByteSpan) {
                passed += findRareBytes(bytes, from, std::min(length, from + rareByteSpan), blockLength, nameFilter_,
                                        candidates_.data());
            }
            const double filterCost = (nameFilter_.count == 3 ? tripleSearchCost : pairSearchCost) * bytesSeen +
                                      candidateCost * static_cast<double>(passed);
            byNameFilter_ = filterCost <= nameTableCost * bytesSeen;
        }
        return;
    }
    // The walk splits each record up to the first field with a criterion,
    // where most records fail.
    const auto firstTested = static_cast<std::size_t>(probedField_);
    const double walkCost = walkByteCost * bytesSeen + walkedFieldCost * static_cast<double>(firstTested + 1) *
                                                           static_cast<double>(counts['\n'] + 1);

    // Try every needle with its filters on this block and keep the cheapest
    // choice: the sum of its needles' cheapest filters.
    double bestCost = std::numeric_limits<double>::infinity();
    for (const NeedleChoice& choice : choices_) {
        double choiceCost = 0;
        std::vector<RareByteFilter> choiceFilters;
        for (const Needle& candidate : choice) {
            double needleCost = std::numeric_limits<double>::infinity();
            RareByteFilter needleFilter;
            for (const RareByteFilter& filter : filtersOf(candidate, counts)) {
                std::uint64_t passed = 0;
                std::uint64_t hits = 0;
                for (std::size_t from = start; from < length; from += rareByteSpan) {
                    const std::size_t to = std::min(length, from + rareByteSpan);
                    const std::size_t found = findRareBytes(bytes, from, to, blockLength, filter, candidates_.data());
                    passed += found;
                    for (std::size_t i = 0; i < found; ++i) {
                        hits += needleAt(candidate, filter, text, from + candidates_[i], blockLength) ? 1 : 0;
                    }
                }
                const double cost = (filter.count == 3 ? tripleSearchCost : pairSearchCost) * bytesSeen +
                                    candidateCost * static_cast<double>(passed) + hitCost * static_cast<double>(hits);
                if (cost < needleCost) {
                    needleCost = cost;
                    needleFilter = filter;
                }
            }
            choiceCost += needleCost;
            choiceFilters.push_back(needleFilter);
        }
        if (choiceCost < bestCost) {
            bestCost = choiceCost;
            chosen_ = choice;
            filters_ = std::move(choiceFilters);
        }
    }
    literal_ = method_ == ScanMethod::literalFirst || bestCost <= walkCost;
}

}  // namespace quorvale
