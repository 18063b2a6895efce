/*
 * Counts the distinct surnames, prefixed surnames and first names of records, and hands them with
 * their counts to visitors that store them or pick those meeting a criterion. A collector passes
 * each name through a front table of its kind into that kind's shards. Threads fill collectors of
 * their own from a pool, and mergeAll then counts them together shard by shard. Visiting reads the
 * shards alone, so flush or a merge has to come first, or the counts still in the fronts are
 * missed.
 */
#include "search/DirectoryNames.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

#include "search/NameText.h"
#include "search/SubscriberRecord.h"

namespace quorvale {

namespace {

// The entries of each kind's front table: a share of a core's cache, more
// for the kinds that have more names (measured on 10 M records).
constexpr std::array<std::size_t, 3> frontSizes = {8192, 2048, 8192};
// The bytes each kind's buffers hold before they are counted into its
// shards' tables, each of which is then fetched again: more for a kind of
// more names handed on and larger tables. A collector of one of many
// threads holds its share in them whole and keeps no tables of its own
// (measured on 10 M records: 0.8 times the peak memory with 15 threads).
constexpr std::array<std::size_t, 3> mostBuffered = {10 << 20, 2 << 20, 7 << 20};

}  // namespace

// A visitor that wants neither gives 0; a collector made with that counts records but no names.
NameParts partsWanted(const NameVisitor& visitor) {
    return (visitor.wantsSurnames() ? surnamePart : 0) | (visitor.wantsFirstNames() ? firstNamePart : 0);
}

// Fronts and shards are both indexed by Kind, so the order of the sizes in the two arrays above
// must follow that enum.
NameCollector::NameCollector(NameParts parts)
    : parts_(parts), shards_{NameShards(mostBuffered[0]), NameShards(mostBuffered[1]), NameShards(mostBuffered[2])} {
    for (const std::size_t size : frontSizes) {
        fronts_.emplace_back(size);
    }
}
NameCollector::~NameCollector() = default;

// The front may hand on another text than the one just added, with the count gathered for it. What
// it keeps reaches the shards only through flushFronts.
void NameCollector::add(Kind kind, std::string_view text, const NameCountFront::Prepared& prepared) {
    fronts_[kind].add(text, prepared, [&](std::string_view handed, std::uint64_t count, std::uint64_t hash) {
        shards_[kind].add(handed, count, hash);
    });
}

void NameCollector::add(std::string_view record) {
    const NameFields fields = nameFieldsOf(record);
    const char* const end = record.data() + record.size();
    ++records_;
    const bool firstNamesToo = (parts_ & firstNamePart) != 0;
    const bool surnamesToo = (parts_ & surnamePart) != 0;
    // A prefixed record is counted twice, under its surname and under the pair, so the surname's
    // count covers records with and without a prefix.
    const bool pairToo = surnamesToo && !fields.prefix.empty() && hasNameWord(fields.prefix);
    if (pairToo) {
        // A NUL parts the two because both may hold blanks: with a blank, "van der" + "Berg" and
        // "van" + "der Berg" would become one key. visit() splits at it again.
        pair_.assign(fields.prefix).push_back('\0');
        pair_.append(fields.surname);
    }
    // Taken after the appends, which may move the buffer. Without a pair it still shows an earlier
    // record's text and is not used.
    const std::string_view pair = pair_;
    NameCountFront::Prepared prepared[kinds]{};
    if (firstNamesToo) {
        prepared[firstNames] = fronts_[firstNames].prepare(fields.firstName, end);
    }
    if (surnamesToo) {
        prepared[surnames] = fronts_[surnames].prepare(fields.surname, end);
    }
    if (pairToo) {
        prepared[prefixed] = fronts_[prefixed].prepare(pair, pair.data() + pair.size());
    }
    if (firstNamesToo) {
        add(firstNames, fields.firstName, prepared[firstNames]);
    }
    if (surnamesToo) {
        add(surnames, fields.surname, prepared[surnames]);
    }
    if (pairToo) {
        add(prefixed, pair, prepared[prefixed]);
    }
}

// Must run before the shards are counted, since it still adds to them.
void NameCollector::flushFronts() {
    for (std::size_t kind = 0; kind < kinds; ++kind) {
        fronts_[kind].flush([&](std::string_view text, std::uint64_t count, std::uint64_t hash) {
            shards_[kind].add(text, count, hash);
        });
    }
}

// With no other collectors, mergeAll starts no thread and counts this collector's own shards on
// the caller's.
void NameCollector::flush() { mergeAll({}); }

// No thread may still be adding to any of the collectors. Merge each one only once: its record
// count is added here but not reset, so a second merge would count its records again.
void NameCollector::mergeAll(const std::vector<NameCollector*>& others) {
    flushFronts();
    for (NameCollector* const other : others) {
        other->flushFronts();
    }
    std::array<std::vector<NameShards*>, kinds> from;
    for (std::size_t kind = 0; kind < kinds; ++kind) {
        for (NameCollector* const other : others) {
            from[kind].push_back(&other->shards_[kind]);
        }
    }
    // Each shard of each kind once, on one of as many threads as collectors.
    std::atomic<std::size_t> next{0};
    const auto countShards = [&] {
        // One number stands for a kind and a shard: the quotient is the kind, the remainder the
        // shard. The atomic increment gives each number to one thread, so no two threads count
        // into the same shard of a kind.
        for (std::size_t task; (task = next++) < kinds * NameShards::shardCount;) {
            const std::size_t kind = task / NameShards::shardCount;
            shards_[kind].countShard(task % NameShards::shardCount, from[kind]);
        }
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the caller works too: 8 collectors on 4 hardware threads start 3.
    // hardware_concurrency() may return 0, and then the caller does it all.
    for (std::size_t i = 1; i < std::min<std::size_t>(others.size(), std::thread::hardware_concurrency()); ++i) {
        threads.emplace_back(countShards);
    }
    countShards();
    // The threads use `next` and `from` by reference, so they must end before this function does.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const NameCollector* other : others) {
        records_ += other->records_;
        // Only a part that every collector gathered is complete in the merged counts.
        parts_ &= other->parts_;
    }
}

void NameCollector::visit(NameVisitor& visitor) const {
    NameVisitor* const one[] = {&visitor};
    visit(std::span<NameVisitor* const>(one));
}

// Shares the shards out among the visitors, one thread each, so a name reaches one visitor while
// the record total reaches all. Each visitor must be a separate object, as they are called at the
// same time, and there must be at least one, since share 0 is run in any case.
void NameCollector::visit(std::span<NameVisitor* const> visitors) const {
    for (NameVisitor* const visitor : visitors) {
        visitor->records(records_);
    }
    const auto visitShare = [&](std::size_t share) {
        NameVisitor& visitor = *visitors[share];
        // With 3 visitors, share 1 takes shards 1, 4, 7 and so on; with one visitor, share 0 takes
        // them all.
        for (std::size_t shard = share; shard < NameShards::shardCount; shard += visitors.size()) {
            shards_[surnames].forEach(
                shard, [&](std::string_view text, std::uint64_t count) { visitor.surname(text, count); });
        }
        for (std::size_t shard = share; shard < NameShards::shardCount; shard += visitors.size()) {
            shards_[prefixed].forEach(shard, [&](std::string_view text, std::uint64_t count) {
                const std::size_t split = text.find('\0');
                visitor.prefixed(text.substr(0, split), text.substr(split + 1), count);
            });
        }
        for (std::size_t shard = share; shard < NameShards::shardCount; shard += visitors.size()) {
            shards_[firstNames].forEach(
                shard, [&](std::string_view text, std::uint64_t count) { visitor.firstName(text, count); });
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t share = 1; share < visitors.size(); ++share) {
        threads.emplace_back(visitShare, share);
    }
    visitShare(0);
    for (std::thread& thread : threads) {
        thread.join();
    }
}

// Goes through every collector made, given back or not, and without the lock, so the threads must
// have finished with them. A second call would add their record counts again.
void NameCollectorPool::merge() {
    std::vector<NameCollector*> made;
    for (const std::unique_ptr<NameCollector>& collector : made_) {
        made.push_back(collector.get());
    }
    all_.mergeAll(made);
}

// The pool keeps ownership. The pointer stays valid while made_ grows, because only the
// unique_ptrs move.
NameCollector* NameCollectorPool::take() {
    const std::lock_guard<std::mutex> held(lock_);
    if (free_.empty()) {
        made_.push_back(std::make_unique<NameCollector>(all_.parts()));
        return made_.back().get();
    }
    NameCollector* const collector = free_.back();
    free_.pop_back();
    return collector;
}

// The collector keeps its counts, and the next taker adds to them.
void NameCollectorPool::giveBack(NameCollector* collector) {
    const std::lock_guard<std::mutex> held(lock_);
    free_.push_back(collector);
}

void DirectoryNames::surname(std::string_view text, std::uint64_t count) {
    surnames.push_back({std::string(text), count});
}

void DirectoryNames::prefixed(std::string_view prefix, std::string_view surname, std::uint64_t count) {
    prefixedNames.push_back({std::string(prefix), std::string(surname), count});
}

void DirectoryNames::firstName(std::string_view text, std::uint64_t count) {
    firstNames.push_back({std::string(text), count});
}

void DirectoryNames::sort() {
    const auto byText = [](const CountedName& a, const CountedName& b) { return a.text < b.text; };
    std::sort(surnames.begin(), surnames.end(), byText);
    std::sort(firstNames.begin(), firstNames.end(), byText);
    std::sort(prefixedNames.begin(), prefixedNames.end(), [](const PrefixedName& a, const PrefixedName& b) {
        return a.prefix != b.prefix ? a.prefix < b.prefix : a.surname < b.surname;
    });
}

void DirectoryNames::visit(NameVisitor& visitor) const {
    visitor.records(recordCount);
    for (const CountedName& name : surnames) {
        visitor.surname(name.text, name.count);
    }
    for (const PrefixedName& name : prefixedNames) {
        visitor.prefixed(name.prefix, name.surname, name.count);
    }
    for (const CountedName& name : firstNames) {
        visitor.firstName(name.text, name.count);
    }
}

// Compares the lists position by position, so both sides must have been sorted for equal contents
// to compare equal.
bool DirectoryNames::operator==(const DirectoryNames& other) const {
    return recordCount == other.recordCount && surnames == other.surnames && prefixedNames == other.prefixedNames &&
           firstNames == other.firstNames;
}

// Tells whether the names alone can answer the criterion. Phone digits cannot be, as no phone
// number is collected.
bool pickedFromNames(const LooseCriterion& criterion) {
    switch (criterion.rule) {
        case LooseRule::wholePattern:
            return criterion.field == surnameField || criterion.field == firstNameField;
        case LooseRule::withinDistance:
        case LooseRule::sameCologneCode:
            return criterion.field == surnameField;
        case LooseRule::givenNamesOrInitial:
            return criterion.field == firstNameField;
        case LooseRule::samePhoneDigits:
            break;
    }
    return false;
}

// The records go on being counted after the list is full. Exactly mostPickedNames names are still
// accepted; the next one sets tooMany_ for good.
void NamePicker::take(std::string_view text, std::uint64_t count, bool decisive) {
    records_ += count;
    tooMany_ = tooMany_ || picked_.size() == mostPickedNames;
    if (!tooMany_) {
        picked_.emplace_back(text);
        if (decisive) {
            decisive_.emplace_back(text);
        }
    }
}

void NamePicker::surname(std::string_view text, std::uint64_t count) {
    if (criterion_.field == surnameField && loosePasses(criterion_, text, {}, letters_)) {
        take(text, count, true);
    }
}

// A surname that meets the criterion alone was picked as it came; one that
// meets it after this prefix alone decides nothing.
void NamePicker::prefixed(std::string_view prefix, std::string_view surname, std::uint64_t count) {
    // With the pattern "van D*", "Dijk" fails alone but passes after "van": it is picked, yet a
    // record with "Dijk" and no prefix does not meet the pattern. Leaving out surnames that pass
    // alone also keeps their records from being counted twice.
    if (criterion_.field == surnameField && !loosePasses(criterion_, surname, {}, letters_) &&
        loosePasses(criterion_, surname, prefix, letters_)) {
        take(surname, count, false);
    }
}

void NamePicker::firstName(std::string_view text, std::uint64_t count) {
    if (criterion_.field == firstNameField && loosePasses(criterion_, text, {}, letters_)) {
        take(text, count, true);
    }
}

void NamePicker::merge(const NamePicker& other) {
    records_ += other.records_;
    // Another picker's list is cut short once it has too many, so its flag must carry over. Names
    // in both lists count twice towards the limit.
    tooMany_ = tooMany_ || other.tooMany_ || picked_.size() + other.picked_.size() > mostPickedNames;
    if (!tooMany_) {
        picked_.insert(picked_.end(), other.picked_.begin(), other.picked_.end());
        decisive_.insert(decisive_.end(), other.decisive_.begin(), other.decisive_.end());
    }
}

namespace {

// Sorting comes first because unique() drops only neighbouring duplicates. These arise when one
// surname is picked after several prefixes.
std::vector<std::string> sortedOnce(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace

// Nothing means that the names cannot decide the search; empty lists are an answer, namely that no
// name meets the criterion.
std::optional<PickedNames> NamePicker::picked() const {
    // An empty field may be no field at all, in a record that ends before
    // it: no ";" stands in front of it to be found.
    if (tooMany_ ||
        std::any_of(picked_.begin(), picked_.end(), [](const std::string& text) { return text.empty(); })) {
        return std::nullopt;
    }
    return PickedNames{sortedOnce(picked_), sortedOnce(decisive_)};
}

void SoundPicker::surname(std::string_view text, std::uint64_t) {
    if (codes_.count(coder_.code(text)) != 0) {
        picked_.emplace_back(text);
    }
}

void SoundPicker::prefixed(std::string_view prefix, std::string_view surname, std::uint64_t) {
    // Coded as one text, since letters meet across the blank, which has no code: "van" is 36 and
    // "Naam" 66, but "van Naam" is 366, its two N giving one 6. Only the surname is kept, as the
    // prefix is a field of its own.
    joined_.assign(prefix).append(" ").append(surname);
    if (codes_.count(coder_.code(joined_)) != 0) {
        picked_.emplace_back(surname);
    }
}

std::vector<std::string> SoundPicker::picked() const { return sortedOnce(picked_); }

}  // namespace quorvale
