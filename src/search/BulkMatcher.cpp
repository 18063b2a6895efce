/*
 * Builds the index that records are looked up in. For each criteria set, add makes the texts of
 * its keys, picks the group of sets that use the same slots, and stores the texts in one string
 * with a hash table entry pointing to them; sets with equal texts share an entry and form a chain.
 * It hashes and probes with the same members as the record's side, so slot order, folding and
 * filter bits must agree on both sides.
 */
#include "search/BulkMatcher.h"

#include <algorithm>
#include <cstring>

#include "base/AsciiCase.h"

#include "search/FieldRules.h"
#include "search/KeyHashing.h"
#include "search/NameText.h"
#include "search/PhoneNumber.h"

namespace quorvale {

namespace {

constexpr std::uint16_t phoneSlots = (1u << numberSlot) | (1u << areaCodeSlot) |
                                     (1u << CriteriaSetIndex::phoneDigitsKey) |
                                     (1u << CriteriaSetIndex::localNumberKey);
// Must be a power of two, as hashes are cut to the table and the filter by masks; grow keeps it
// one by doubling.
constexpr std::size_t smallestTable = 64;
// Table entries per filter word: between 16 and 32 filter bits per key at the
// table's load of a quarter to a half, two bits set per key.
constexpr std::size_t entriesPerFilterWord = 8;

constexpr int phoneDigitsKey = CriteriaSetIndex::phoneDigitsKey;
constexpr int firstNameKey = CriteriaSetIndex::firstNameKey;
constexpr int soundsLikeKey = CriteriaSetIndex::soundsLikeKey;
constexpr int initialKey = CriteriaSetIndex::initialKey;
constexpr int localNumberKey = CriteriaSetIndex::localNumberKey;

bool looseKey(int slot) { return slot >= criterionSlotCount; }

// Keys of no field rule of their own are never "none".
FieldRule ruleOfSlot(int slot) {
    const int field = CriteriaSetIndex::fieldOfKey(slot);
    return looseKey(slot) ? FieldRule::exact : fieldRules[static_cast<std::size_t>(field)];
}

// Keys compared without regard to case: their texts are folded, the
// criterion's when it is added and the record's when it is looked up.
bool foldedSlot(int slot) {
    return slot == firstNameKey || slot == initialKey || ruleOfSlot(slot) == FieldRule::surname ||
           ruleOfSlot(slot) == FieldRule::postalCode;
}

// The key of an indexable loose criterion, or -1.
int keyOfLoose(const LooseCriterion& criterion) {
    if (criterion.rule == LooseRule::samePhoneDigits && criterion.field == phoneField) {
        return isLocalNumber(criterion.text) ? localNumberKey : phoneDigitsKey;
    }
    if (criterion.rule == LooseRule::givenNamesOrInitial && criterion.field == firstNameField) {
        // Here it only matters whether there is an initial; add calls initialOf again with the
        // index's own letters to make the key.
        return initialOf(criterion.text, LetterCase()) != '\0' ? initialKey : firstNameKey;
    }
    if (criterion.rule == LooseRule::sameCologneCode && criterion.field == surnameField) {
        return soundsLikeKey;
    }
    // For such a criterion add puts no text in the key, so indexable has to be asked beforehand.
    return -1;
}

// Writes the size before the text, in the form holds reads back: a short text of n bytes takes n +
// 1, one of longTextMark bytes or more takes n + 5.
void appendKeyText(std::string& keys, std::string_view text) {
    if (text.size() < longTextMark) {
        keys.push_back(static_cast<char>(text.size()));
    } else {
        const auto size = static_cast<std::uint32_t>(text.size());
        keys.push_back(static_cast<char>(longTextMark));
        keys.append(reinterpret_cast<const char*>(&size), sizeof size);
    }
    keys.append(text);
}

}  // namespace

// The field of the record a key is compared with (the phone field for slots 0
// and 10 and the phone digits; field i for every other slot i).
int CriteriaSetIndex::fieldOfKey(int slot) {
    switch (slot) {
        case areaCodeSlot:
        case phoneDigitsKey:
        case localNumberKey:
            return phoneField;
        case firstNameKey:
        case initialKey:
            return firstNameField;
        case soundsLikeKey:
            return surnameField;
        default:
            return slot;
    }
}

// The tables have their smallest size from the start, so that lookUp can mask and probe even
// before a set is added.
CriteriaSetIndex::CriteriaSetIndex()
    : entries_(smallestTable), filter_(smallestTable / entriesPerFilterWord), surnameFilter_(surnameFilterWords) {}

bool CriteriaSetIndex::indexable(const LooseCriterion& criterion) { return keyOfLoose(criterion) >= 0; }

void CriteriaSetIndex::add(const SearchCriteria& set) {
    // The first set's letters fold the keys of later sets and the texts of the records too.
    if (setCount_ == 0) {
        letters_ = set.letters;
    }
    std::array<std::string_view, keyCount> keys{};
    for (int slot = 0; slot < criterionSlotCount; ++slot) {
        keys[static_cast<std::size_t>(slot)] = set.slots[static_cast<std::size_t>(slot)];
    }
    std::string givenName;
    for (const LooseCriterion& loose : set.loose) {
        const int key = keyOfLoose(loose);
        if (key == firstNameKey || key == initialKey) {
            const char initial = initialOf(loose.text, letters_);
            givenName = initial != '\0' ? std::string(1, initial) : givenNameKey(loose.text, letters_);
            keys[static_cast<std::size_t>(initial != '\0' ? initialKey : firstNameKey)] = givenName;
        } else if (key >= 0) {
            keys[static_cast<std::size_t>(key)] = key == soundsLikeKey ? loose.key : loose.text;
        }
        if (key == soundsLikeKey) {
            soundCodes_.insert(loose.key);
        }
        if (key == soundsLikeKey && !coder_) {
            coder_ = loose.coder;
        }
    }
    // These must live until the end of the call, since keys holds only views. Folding is needed
    // here because holds lowers just the record's letters: a key "Smith" would not equal even a
    // record's "Smith".
    std::array<std::string, keyCount> foldedKeys;
    for (int slot = 0; slot < keyCount; ++slot) {
        if (foldedSlot(slot)) {
            foldedKeys[static_cast<std::size_t>(slot)] = letters_.folded(keys[static_cast<std::size_t>(slot)]);
            keys[static_cast<std::size_t>(slot)] = foldedKeys[static_cast<std::size_t>(slot)];
        }
    }
    // The blank tells recordTexts whether a prefix can matter to a record that has a surname; the
    // filter bits are the ones maySurname asks for.
    if (!keys[surnameSlot].empty()) {
        surnameWithBlank_ = surnameWithBlank_ || keys[surnameSlot].find(' ') != std::string_view::npos;
        const std::uint64_t hash = surnameHash(keys[surnameSlot]);
        surnameFilter_[(hash >> 32) % surnameFilterWords] |= filterBits(hash);
    }
    // Bit n stands for a text in slot n: texts in slots 3 and 5 give 8 + 32 = 40. A set without
    // texts has mask 0, and its group, with no slots to compare, is met by each record.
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
    // A group's place in groups_ goes into hashes and entries, so groups may be appended but not
    // moved or removed.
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
                if (foldedSlot(slot)) {
                    // The bit is the position within the group, not the slot: if slots 3 and 5 are
                    // used and 5 is folded, bit 1 is set.
                    added.foldedMask = static_cast<std::uint16_t>(added.foldedMask | (1u << added.slotCount));
                }
                added.slots[static_cast<std::size_t>(added.slotCount++)] = static_cast<std::uint8_t>(slot);
                fieldsNeeded_ = std::max(fieldsNeeded_, CriteriaSetIndex::fieldOfKey(slot) + 1);
                const int at = added.slotCount - 1;
                switch (slot) {
                    case surnameSlot:
                        added.surnameAt = at;
                        break;
                    case soundsLikeKey:
                        added.soundsAt = at;
                        break;
                    case firstNameKey:
                        added.givenNameAt = at;
                        break;
                    case initialKey:
                        added.initialAt = at;
                        break;
                    default:
                        break;
                }
            }
        }
        groups_.push_back(added);
    }
    const Group& into = groups_[group];
    Texts texts;
    for (int i = 0; i < into.slotCount; ++i) {
        const std::string_view key = keys[into.slots[static_cast<std::size_t>(i)]];
        texts.set(i, key, keyTextHash(key, (into.foldedMask & (1u << i)) != 0, key.data() + key.size()));
    }

    // Numbering from 1 leaves 0 free to mark an unused entry and the end of a chain.
    ++setCount_;
    nextSet_.push_back(0);
    const std::uint64_t hash = hashOf(group, texts);
    if (const Entry* found = lookUp(group, texts, hash)) {
        Entry& entry = entries_[static_cast<std::size_t>(found - entries_.data())];
        // Appending at the tail keeps the chain in increasing order, which findSets relies on when
        // it skips the sort.
        nextSet_[entry.lastSet - 1] = setCount_;
        entry.lastSet = setCount_;
        return;
    }
    // Keeps the table at most half full: 32 keys fit in 64 entries, and the 33rd, with 2 * 33 =
    // 66, doubles it first.
    if (2 * (usedEntries_ + 1) > entries_.size()) {
        grow();
    }
    // The entry takes the present end of keys_ as its offset, so its texts must be appended after
    // this and not before.
    place({hash, static_cast<std::uint32_t>(keys_.size()), static_cast<std::uint32_t>(group), setCount_, setCount_});
    ++usedEntries_;
    for (int i = 0; i < into.slotCount; ++i) {
        appendKeyText(keys_, texts.at(i));
    }
}

// Does not look for an equal key, so the caller must know that it is new and that an entry is
// free.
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
    // The filter needs its new size before place sets bits, as the word a hash falls in depends on
    // it. The stored hashes suffice to place the entries again, and their offsets into keys_ stay
    // valid.
    filter_.assign(entries_.size() / entriesPerFilterWord, 0);
    for (const Entry& entry : old) {
        if (entry.firstSet != 0) {
            place(entry);
        }
    }
}

}  // namespace quorvale
