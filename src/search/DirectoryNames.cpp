#include "search/DirectoryNames.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>

#include "search/KeyHashing.h"
#include "search/NameText.h"
#include "search/SubscriberRecord.h"

namespace quorvale {

// Texts counted in an open-addressing table over one arena of bytes: a
// directory has some hundred thousand names, each looked up once a record,
// in a table of each thread's own. A slot holds a text's first eight bytes,
// so that a short one is told apart without the arena; the texts of a batch
// are hashed and their slots fetched before any is looked at, so that the
// misses of the cache overlap instead of following one another.
class NameCollector::Counts {
public:
    static constexpr std::size_t batch = 16;

    Counts() : slots_(1024) {}

    // `text`, whose hash is `hash`, stays readable until the next flush.
    void add(std::string_view text, std::uint64_t count, std::uint64_t hash) {
        Pending& pending = pending_[pendingCount_++];
        pending.text = text;
        pending.count = count;
        pending.hash = hash;
        __builtin_prefetch(&slots_[static_cast<std::size_t>(pending.hash) & (slots_.size() - 1)]);
        if (pendingCount_ == batch) {
            flush();
        }
    }

    void flush() {
        for (std::size_t i = 0; i < pendingCount_; ++i) {
            insert(pending_[i]);
        }
        pendingCount_ = 0;
    }

    template <typename Take>
    void forEach(Take take) const {
        for (const Slot& slot : slots_) {
            if (slot.tag != 0) {
                take(std::string_view(arena_.data() + slot.offset, slot.length), slot.count);
            }
        }
    }

private:
    struct Slot {
        std::uint64_t head = 0;  // the text's first eight bytes, zero behind its end
        std::uint32_t tag = 0;   // 0: free
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        std::uint32_t count = 0;
    };
    struct Pending {
        std::string_view text;
        std::uint64_t count;
        std::uint64_t hash;
    };

    static std::uint64_t headOf(std::string_view text) {
        std::uint64_t head = 0;
        std::memcpy(&head, text.data(), std::min<std::size_t>(text.size(), 8));
        return head;
    }

    void insert(const Pending& pending) {
        const std::string_view text = pending.text;
        const auto tag = static_cast<std::uint32_t>(pending.hash >> 32) | 1u;
        const std::uint64_t head = headOf(text);
        std::size_t at = static_cast<std::size_t>(pending.hash) & (slots_.size() - 1);
        while (true) {
            Slot& slot = slots_[at];
            if (slot.tag == 0) {
                slot = {head, tag, static_cast<std::uint32_t>(arena_.size()), static_cast<std::uint32_t>(text.size()),
                        static_cast<std::uint32_t>(pending.count)};
                arena_.append(text);
                if (++used_ * 10 > slots_.size() * 7) {
                    grow();
                }
                return;
            }
            if (slot.tag == tag && slot.head == head && slot.length == text.size() &&
                (text.size() <= 8 ||
                 std::memcmp(arena_.data() + slot.offset + 8, text.data() + 8, text.size() - 8) == 0)) {
                slot.count += static_cast<std::uint32_t>(pending.count);
                return;
            }
            at = (at + 1) & (slots_.size() - 1);
        }
    }

    void grow() {
        std::vector<Slot> grown(slots_.size() * 2);
        for (const Slot& slot : slots_) {
            if (slot.tag == 0) {
                continue;
            }
            std::size_t at =
                static_cast<std::size_t>(textHash({arena_.data() + slot.offset, slot.length})) & (grown.size() - 1);
            while (grown[at].tag != 0) {
                at = (at + 1) & (grown.size() - 1);
            }
            grown[at] = slot;
        }
        slots_.swap(grown);
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    std::string arena_;
    std::array<Pending, batch> pending_{};
    std::size_t pendingCount_ = 0;
};

NameCollector::NameCollector() {
    for (std::unique_ptr<Counts>& table : tables_) {
        table = std::make_unique<Counts>();
    }
}
NameCollector::~NameCollector() = default;

void NameCollector::add(Kind kind, std::string_view text) {
    const std::uint64_t hash = textHash(text);
    tables_[kind * shards + (hash >> 62)]->add(text, 1, hash);
}

thread_local std::string pairScratch;

void NameCollector::add(std::string_view record) {
    const NameFields fields = nameFieldsOf(record);
    ++records_;
    add(surnames, fields.surname);
    add(firstNames, fields.firstName);
    if (!fields.prefix.empty() && hasNameWord(fields.prefix)) {
        pairScratch.assign(fields.prefix).push_back('\0');
        pairScratch.append(fields.surname);
        add(prefixed, pairScratch);
        flush();  // the scratch text is made again for the next record
    }
}

void NameCollector::flush() {
    for (const std::unique_ptr<Counts>& table : tables_) {
        table->flush();
    }
}

void NameCollector::merge(const NameCollector& other) { mergeAll({&other}); }

void NameCollector::mergeAll(const std::vector<const NameCollector*>& others) {
    const auto mergeTable = [&](std::size_t table) {
        Counts& into = *tables_[table];
        for (const NameCollector* other : others) {
            other->tables_[table]->forEach(
                [&](std::string_view text, std::uint64_t count) { into.add(text, count, textHash(text)); });
        }
        into.flush();
    };
    if (others.size() == 1) {
        for (std::size_t table = 0; table < tables_.size(); ++table) {
            mergeTable(table);
        }
    } else {
        std::vector<std::thread> threads;
        for (std::size_t table = 0; table < tables_.size(); ++table) {
            threads.emplace_back(mergeTable, table);
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    for (const NameCollector* other : others) {
        records_ += other->records_;
        complete_ = complete_ && other->complete_;
    }
}

void NameCollector::visit(NameVisitor& visitor) const {
    visitor.records(records_);
    for (std::size_t shard = 0; shard < shards; ++shard) {
        tables_[surnames * shards + shard]->forEach(
            [&](std::string_view text, std::uint64_t count) { visitor.surname(text, count); });
    }
    for (std::size_t shard = 0; shard < shards; ++shard) {
        tables_[prefixed * shards + shard]->forEach([&](std::string_view text, std::uint64_t count) {
            const std::size_t split = text.find('\0');
            visitor.prefixed(text.substr(0, split), text.substr(split + 1), count);
        });
    }
    for (std::size_t shard = 0; shard < shards; ++shard) {
        tables_[firstNames * shards + shard]->forEach(
            [&](std::string_view text, std::uint64_t count) { visitor.firstName(text, count); });
    }
}

NameCollectorPool::~NameCollectorPool() {
    std::vector<const NameCollector*> made;
    for (const std::unique_ptr<NameCollector>& collector : made_) {
        made.push_back(collector.get());
    }
    all_.mergeAll(made);
}

NameCollector* NameCollectorPool::take() {
    const std::lock_guard<std::mutex> held(lock_);
    if (free_.empty()) {
        made_.push_back(std::make_unique<NameCollector>());
        return made_.back().get();
    }
    NameCollector* const collector = free_.back();
    free_.pop_back();
    return collector;
}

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

bool DirectoryNames::operator==(const DirectoryNames& other) const {
    return recordCount == other.recordCount && surnames == other.surnames && prefixedNames == other.prefixedNames &&
           firstNames == other.firstNames;
}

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
    tooMany_ = tooMany_ || other.tooMany_ || picked_.size() + other.picked_.size() > mostPickedNames;
    if (!tooMany_) {
        picked_.insert(picked_.end(), other.picked_.begin(), other.picked_.end());
        decisive_.insert(decisive_.end(), other.decisive_.begin(), other.decisive_.end());
    }
}

namespace {

std::vector<std::string> sortedOnce(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace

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
    std::string joined(prefix);
    joined.append(" ").append(surname);
    if (codes_.count(coder_.code(joined)) != 0) {
        picked_.emplace_back(surname);
    }
}

std::vector<std::string> SoundPicker::picked() const { return sortedOnce(picked_); }

}  // namespace quorvale
