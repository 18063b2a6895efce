#include "search/BulkMatcher.h"

#include <algorithm>
#include <cstring>

#include "base/AsciiCase.h"
#include "search/FieldRules.h"
#include "search/KeyHashing.h"

namespace quorvale {

namespace {

constexpr std::uint16_t phoneSlots =
    (1u << numberSlot) | (1u << areaCodeSlot) | (1u << CriteriaSetIndex::phoneDigitsKey);
constexpr std::size_t smallestTable = 64;
// Table entries per filter word: between 16 and 32 filter bits per key at the
// table's load of a quarter to a half, two bits set per key.
constexpr std::size_t entriesPerFilterWord = 8;
constexpr unsigned char longTextMark = 255;

constexpr int phoneDigitsKey = CriteriaSetIndex::phoneDigitsKey;
constexpr int firstNameKey = CriteriaSetIndex::firstNameKey;
constexpr int soundsLikeKey = CriteriaSetIndex::soundsLikeKey;

// The field of the record a key is compared with (the phone field for slots 0
// and 10 and the phone digits; field i for every other slot i).
int fieldOfSlot(int slot) {
    switch (slot) {
        case areaCodeSlot:
        case phoneDigitsKey:
            return phoneField;
        case firstNameKey:
            return firstNameField;
        case soundsLikeKey:
            return surnameField;
        default:
            return slot;
    }
}

bool looseKey(int slot) { return slot >= criterionSlotCount; }

// Keys of no field rule of their own are never "none".
FieldRule ruleOfSlot(int slot) {
    return looseKey(slot) ? FieldRule::exact : fieldRules[static_cast<std::size_t>(fieldOfSlot(slot))];
}

// Keys whose field is compared without regard to the case of A to Z.
bool foldedSlot(int slot) { return slot == firstNameKey || ruleOfSlot(slot) == FieldRule::asciiFolded; }

// Keys whose record text is made for the look-up, not a view of the block:
// nothing may be read behind them.
bool madeKey(int slot) { return slot == phoneDigitsKey || slot == soundsLikeKey; }

// The key of an indexable loose criterion, or -1.
int keyOfLoose(const LooseCriterion& criterion) {
    if (criterion.rule == LooseRule::samePhoneDigits && criterion.field == phoneField) {
        return phoneDigitsKey;
    }
    if (criterion.rule == LooseRule::equalIgnoringAsciiCase && criterion.field == firstNameField) {
        return firstNameKey;
    }
    if (criterion.rule == LooseRule::sameCologneCode && criterion.field == surnameField) {
        return soundsLikeKey;
    }
    return -1;
}

std::uint64_t filterBits(std::uint64_t hash) {
    return (std::uint64_t{1} << ((hash >> 20) & 63)) | (std::uint64_t{1} << ((hash >> 26) & 63));
}

void appendKeyText(std::string& keys, std::string_view text, bool fold) {
    if (text.size() < longTextMark) {
        keys.push_back(static_cast<char>(text.size()));
    } else {
        const auto size = static_cast<std::uint32_t>(text.size());
        keys.push_back(static_cast<char>(longTextMark));
        keys.append(reinterpret_cast<const char*>(&size), sizeof size);
    }
    if (fold) {
        std::transform(text.begin(), text.end(), std::back_inserter(keys), asciiLower);
    } else {
        keys.append(text);
    }
}

bool sameFolded(const char* folded, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (folded[i] != asciiLower(text[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

CriteriaSetIndex::CriteriaSetIndex() : entries_(smallestTable), filter_(smallestTable / entriesPerFilterWord) {}

bool CriteriaSetIndex::indexable(const LooseCriterion& criterion) { return keyOfLoose(criterion) >= 0; }

void CriteriaSetIndex::add(const SearchCriteria& set) {
    std::array<std::string_view, keyCount> keys{};
    for (int slot = 0; slot < criterionSlotCount; ++slot) {
        keys[static_cast<std::size_t>(slot)] = set.slots[static_cast<std::size_t>(slot)];
    }
    for (const LooseCriterion& loose : set.loose) {
        const int key = keyOfLoose(loose);
        if (key >= 0) {
            keys[static_cast<std::size_t>(key)] = key == soundsLikeKey ? loose.key : loose.text;
        }
        if (key == soundsLikeKey && !coder_) {
            coder_ = loose.coder;
        }
    }
    std::uint16_t mask = 0;
    for (int slot = 0; slot < keyCount; ++slot) {
        if (!keys[static_cast<std::size_t>(slot)].empty()) {
            mask = static_cast<std::uint16_t>(mask | (1u << slot));
        }
    }
    for (int slot = 0; slot < keyCount; ++slot) {
        if (ruleOfSlot(slot) == FieldRule::none) {
            mask = static_cast<std::uint16_t>(mask & ~(1u << slot));
        }
    }
    std::size_t group = 0;
    while (group < groups_.size() && groups_[group].slotMask != mask) {
        ++group;
    }
    if (group == groups_.size()) {
        Group added;
        added.slotMask = mask;
        added.testsPhone = (mask & phoneSlots) != 0;
        for (int slot = 0; slot < keyCount; ++slot) {
            if ((mask & (1u << slot)) != 0) {
                added.slots[static_cast<std::size_t>(added.slotCount++)] = static_cast<std::uint8_t>(slot);
                fieldsNeeded_ = std::max(fieldsNeeded_, fieldOfSlot(slot) + 1);
            }
        }
        groups_.push_back(added);
    }
    const Group& into = groups_[group];
    Texts texts;
    for (int i = 0; i < into.slotCount; ++i) {
        texts.set(i, keys[into.slots[static_cast<std::size_t>(i)]]);
    }

    ++setCount_;
    nextSet_.push_back(0);
    const std::uint64_t hash = hashOf(group, texts, nullptr);
    if (const Entry* found = lookUp(group, texts, hash)) {
        Entry& entry = entries_[static_cast<std::size_t>(found - entries_.data())];
        nextSet_[entry.lastSet - 1] = setCount_;
        entry.lastSet = setCount_;
        return;
    }
    if (2 * (usedEntries_ + 1) > entries_.size()) {
        grow();
    }
    place({hash, static_cast<std::uint32_t>(keys_.size()), static_cast<std::uint32_t>(group), setCount_, setCount_});
    ++usedEntries_;
    for (int i = 0; i < into.slotCount; ++i) {
        appendKeyText(keys_, texts.at(i), foldedSlot(into.slots[static_cast<std::size_t>(i)]));
    }
}

void CriteriaSetIndex::place(const Entry& entry) {
    const std::size_t mask = entries_.size() - 1;
    std::size_t at = entry.hash & mask;
    while (entries_[at].firstSet != 0) {
        at = (at + 1) & mask;
    }
    entries_[at] = entry;
    filter_[(entry.hash >> 32) & (filter_.size() - 1)] |= filterBits(entry.hash);
}

void CriteriaSetIndex::grow() {
    std::vector<Entry> old(entries_.size() * 2);
    old.swap(entries_);
    filter_.assign(entries_.size() / entriesPerFilterWord, 0);
    for (const Entry& entry : old) {
        if (entry.firstSet != 0) {
            place(entry);
        }
    }
}

std::uint64_t CriteriaSetIndex::hashOf(std::size_t group, const Texts& texts, const char* readableEnd) const {
    const Group& of = groups_[group];
    std::uint64_t hash = group;
    for (int i = 0; i < of.slotCount; ++i) {
        const std::string_view text = texts.at(i);
        const int slot = of.slots[static_cast<std::size_t>(i)];
        hash = hashText(hash, text, foldedSlot(slot),
                        readableEnd != nullptr && !madeKey(slot) ? readableEnd : text.data() + text.size());
    }
    return finalMix(hash);
}

bool CriteriaSetIndex::holds(const Entry& entry, const Texts& texts) const {
    const Group& of = groups_[entry.group];
    const char* key = keys_.data() + entry.keyOffset;
    for (int i = 0; i < of.slotCount; ++i) {
        const std::string_view text = texts.at(i);
        std::size_t size = static_cast<unsigned char>(*key++);
        if (size == longTextMark) {
            std::uint32_t longSize;
            std::memcpy(&longSize, key, sizeof longSize);
            key += sizeof longSize;
            size = longSize;
        }
        if (size != text.size()) {
            return false;
        }
        const bool same = foldedSlot(of.slots[static_cast<std::size_t>(i)])
                              ? sameFolded(key, text)
                              : std::memcmp(key, text.data(), size) == 0;
        if (!same) {
            return false;
        }
        key += size;
    }
    return true;
}

bool CriteriaSetIndex::mayHold(std::uint64_t hash) const {
    const std::uint64_t bits = filterBits(hash);
    return (filter_[(hash >> 32) & (filter_.size() - 1)] & bits) == bits;
}

const CriteriaSetIndex::Entry* CriteriaSetIndex::lookUp(std::size_t group, const Texts& texts,
                                                        std::uint64_t hash) const {
    const std::size_t mask = entries_.size() - 1;
    for (std::size_t at = hash & mask; entries_[at].firstSet != 0; at = (at + 1) & mask) {
        const Entry& entry = entries_[at];
        if (entry.hash == hash && entry.group == group && holds(entry, texts)) {
            return &entry;
        }
    }
    return nullptr;
}

bool CriteriaSetIndex::recordTexts(const Group& group, const SubscriberRecord& fields, const char* readableEnd,
                                   Texts& texts, Scratch& scratch) const {
    std::string_view area;
    std::string_view number;
    if (group.testsPhone) {
        const std::string_view phone = fields.fields[phoneField];
        const std::size_t areaSize = dashAt(phone, readableEnd);
        if (areaSize == std::string_view::npos) {
            return false;
        }
        area = phone.substr(0, areaSize);
        number = phone.substr(areaSize + 1);
    }
    for (int i = 0; i < group.slotCount; ++i) {
        const int slot = group.slots[static_cast<std::size_t>(i)];
        switch (slot) {
            case numberSlot:
                texts.set(i, number);
                break;
            case areaCodeSlot:
                texts.set(i, area);
                break;
            case phoneDigitsKey:
                scratch.phoneDigits.assign(area).append(number);
                texts.set(i, scratch.phoneDigits);
                break;
            case soundsLikeKey:
                scratch.code = coder_->code(fields.fields[surnameField]);
                if (scratch.code.empty()) {
                    return false;  // a surname without a code sounds like nothing
                }
                texts.set(i, scratch.code);
                break;
            default:
                texts.set(i, fields.fields[static_cast<std::size_t>(fieldOfSlot(slot))]);
                break;
        }
    }
    return true;
}

void CriteriaSetIndex::findSets(const SubscriberRecord& fields, const char* readableEnd,
                                std::vector<std::uint32_t>& sets, Scratch& scratch) const {
    sets.clear();
    std::size_t groupsFound = 0;
    Texts texts;
    for (std::size_t group = 0; group < groups_.size(); ++group) {
        if (!recordTexts(groups_[group], fields, readableEnd, texts, scratch)) {
            continue;
        }
        const std::uint64_t hash = hashOf(group, texts, readableEnd);
        if (!mayHold(hash)) {
            continue;
        }
        const Entry* entry = lookUp(group, texts, hash);
        if (entry == nullptr) {
            continue;
        }
        ++groupsFound;
        for (std::uint32_t set = entry->firstSet; set != 0; set = nextSet_[set - 1]) {
            sets.push_back(set);
        }
    }
    // Each group's sets come in increasing order; a set is in one group only.
    if (groupsFound > 1) {
        std::sort(sets.begin(), sets.end());
    }
}

std::size_t BulkMatcher::examine(const char* text, std::size_t start, std::size_t length, bool atEnd,
                                 BulkHandler& handler) {
    class SetFinder : public RecordVisitor {
    public:
        SetFinder(BulkMatcher& matcher, const char* text, std::size_t length, BulkHandler& handler)
            : matcher_(matcher), text_(text), textEnd_(text + length), handler_(handler) {}
        void visit(std::size_t start, std::size_t textEnd) override {
            const std::string_view record(text_ + start, textEnd - start);
            BulkMatcher& m = matcher_;
            splitLeadingFields(record, m.index_.fieldsNeeded(), m.fields_);
            m.index_.findSets(m.fields_, textEnd_, m.sets_, m.scratch_);
            if (m.sets_.empty()) {
                return;
            }
            splitRecord(record, m.fields_);
            for (const std::uint32_t set : m.sets_) {
                handler_.matched(m.fields_, set);
            }
        }

    private:
        BulkMatcher& matcher_;
        const char* text_;
        const char* textEnd_;
        BulkHandler& handler_;
    };
    SetFinder finder(*this, text, length, handler);
    return walkRecords(text, start, length, atEnd, lineFeeds_, finder);
}

}  // namespace quorvale
