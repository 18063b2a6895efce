/*
 * Finds the criteria sets that a record meets by hashing its texts instead of testing set after
 * set. BulkMatcher::examine walks the records of a block and splits their leading fields; findSets
 * then goes through the groups, has recordTexts make the record's text for each key, and asks a
 * filter before it probes the table. Where a key has several texts in the record, each combination
 * is tried. Scratch carries texts and hashes from group to group within one record, so its marks
 * are reset before the first group.
 */
#include "search/BulkMatcher.h"

// The record's side of the bulk search: the texts a record has for each
// group's keys, their look-ups, and the walk over a block's records.

#include <algorithm>
#include <cstring>

#include "base/AsciiCase.h"
#include "search/KeyHashing.h"
#include "search/NameText.h"

namespace quorvale {

// Beside findSets, their one caller on a record's path, so that they are inlined there.
bool CriteriaSetIndex::holds(const Entry& entry, const Texts& texts) const {
    // The entry's key lies in keys_ as its texts one after another, in the order of the group's
    // slots, each behind its size, so this walk must match appendKeyText step for step. It settles
    // what equal hashes leave open.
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
        // A folded key is compared with a view of ASCII text or a folded text.
        const bool same = (of.foldedMask & (1u << i)) != 0
                              ? std::equal(text.begin(), text.end(), key,
                                           [](char c, char folded) { return asciiLower(c) == folded; })
                              : std::memcmp(key, text.data(), size) == 0;
        if (!same) {
            return false;
        }
        key += size;
    }
    return true;
}

// Both add and findSets hash through here, so the stored and the looked-up hash agree as long as
// the texts come in slot order. The group's number goes in too, which sets apart equal texts of
// different groups.
std::uint64_t CriteriaSetIndex::hashOf(std::size_t group, const Texts& texts) const {
    const int count = groups_[group].slotCount;
    if (count == 1) {
        return texts.hash[0] ^ (group * 0x9e3779b97f4a7c15ULL);  // a text's own hash is mixed already
    }
    std::uint64_t hash = group;
    for (int i = 0; i < count; ++i) {
        hash = mixWord(hash, texts.hash[i]);
    }
    return finalMix(hash);
}

// False is certain, true only likely: add sets these bits for each set's surname, but other
// surnames may have set them as well.
bool CriteriaSetIndex::maySurname(std::uint64_t hash) const {
    const std::uint64_t bits = filterBits(hash);
    return (surnameFilter_[(hash >> 32) % surnameFilterWords] & bits) == bits;
}

// The upper half of the hash picks the filter word, the low bits the table entry. The mask needs a
// size that is a power of two: 64 entries have 8 words, so it is 7.
bool CriteriaSetIndex::mayHold(std::uint64_t hash) const {
    const std::uint64_t bits = filterBits(hash);
    return (filter_[(hash >> 32) & (filter_.size() - 1)] & bits) == bits;
}

// Probes from the hash's own place up to a free entry, wrapping at the end: with 64 entries, 63 is
// followed by 0. The loop ends because add keeps at least half the table free; firstSet is 0 only
// there, as sets are numbered from 1.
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

// Makes the codes the surname can be found by, its own and that of prefix and surname joined by a
// blank, and returns false if no set can match by sound. It needs coder_, which add takes from a
// sounds-like criterion.
bool CriteriaSetIndex::soundOf(const SubscriberRecord& fields, bool fold, Scratch& scratch) const {
    if (soundingSurnames_ && !soundingSurnames_->holdsField(fields.fields[surnameField])) {
        return false;  // no set's sound is this surname's, alone or after its prefix
    }
    scratch.code = coder_->code(fields.fields[surnameField]);
    scratch.joinedCode.clear();
    const std::string_view prefix = plainName(fieldBehind(fields, prefixField), scratch.plain);
    if (!prefix.empty()) {
        scratch.joinedCode = coder_->code(std::string(prefix) + " " + std::string(fields.fields[surnameField]));
    }
    // Afterwards code is filled if either was, and joinedCode only if it differs, since two equal
    // codes would find the same sets twice. If only the joined code exists, it moves into code.
    if (scratch.code.empty() || scratch.code == scratch.joinedCode) {
        scratch.code.swap(scratch.joinedCode);
        scratch.joinedCode.clear();
    }
    if (scratch.code.empty()) {
        return false;  // a name without a code sounds like nothing
    }
    const auto hashOf = [&](const std::string& code) { return keyTextHash(code, fold, code.data() + code.size()); };
    scratch.codeHash = hashOf(scratch.code);
    scratch.joinedCodeHash = hashOf(scratch.joinedCode);
    return true;
}

// Sets the first text of each key of the group and returns false as soon as a key rules the group
// out. Further texts of a key stay in scratch for findSets to try. What is kept under a madeFor
// bit also serves later groups, which works because folding depends on the slot, not on the group.
bool CriteriaSetIndex::recordTexts(const Group& group, const SubscriberRecord& fields, const char* readableEnd,
                                   Texts& texts, Scratch& scratch) const {
    std::string_view area;
    std::string_view number;
    // From "030-1234" the area is "030" and the number "1234", and the digits key below becomes
    // "0301234". Without a dash the record matches no group that tests the phone.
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
        const bool fold = (group.foldedMask & (1u << i)) != 0;
        // A view of the block, or a text made apart with nothing to read behind it.
        const auto hashOfText = [&](std::string_view text, bool made) {
            return keyTextHash(text, fold, made ? text.data() + text.size() : readableEnd);
        };
        const auto setText = [&](std::string_view text, bool made) { texts.set(i, text, hashOfText(text, made)); };
        switch (slot) {
            case numberSlot:
                setText(number, false);
                break;
            case areaCodeSlot:
                setText(area, false);
                break;
            case localNumberKey:
                setText(number, false);
                break;
            case phoneDigitsKey:
                scratch.phoneDigits.assign(area).append(number);
                setText(scratch.phoneDigits, true);
                break;
            case soundsLikeKey: {
                // A failure is kept in scratch.sounds as well, so soundOf runs once a record
                // whatever its answer.
                if ((scratch.madeFor & (1u << soundsLikeKey)) == 0) {
                    scratch.madeFor |= 1u << soundsLikeKey;
                    scratch.sounds = soundOf(fields, fold, scratch);
                }
                if (!scratch.sounds) {
                    return false;
                }
                texts.set(i, scratch.code, scratch.codeHash);
                break;
            }
            case surnameSlot: {
                if ((scratch.madeFor & (1u << surnameSlot)) != 0) {
                    if (!scratch.surnameNamed) {
                        return false;
                    }
                    texts.set(i, scratch.surnameText, scratch.surnameHash);
                    break;
                }
                scratch.madeFor |= 1u << surnameSlot;
                // Most surnames are one word of ASCII: their own bytes, compared with A to Z folded.
                const std::string_view surname = fields.fields[surnameField];
                const bool asIs = isPlainAscii(surname, readableEnd);
                if (!asIs) {
                    letters_.fold(plainName(surname, scratch.plain), scratch.surname);
                }
                scratch.surnameText = asIs ? surname : std::string_view(scratch.surname);
                scratch.surnameMade = !asIs;
                // "prefix surname" is some set's only when a set's surname holds a
                // blank, or when the record has no surname of its own.
                const std::string_view prefixText = surnameWithBlank_ || scratch.surnameText.empty()
                                                        ? fieldBehind(fields, prefixField)
                                                        : std::string_view();
                const std::string_view prefix =
                    prefixText.empty() ? prefixText : plainName(prefixText, scratch.plain);
                scratch.joinedSurname.clear();
                if (!prefix.empty()) {
                    letters_.fold(prefix, scratch.joinedSurname);
                    // Prefix "van" and surname "Dyk" give "van dyk"; without a surname the text is
                    // the prefix alone, with no blank behind it.
                    if (!scratch.surnameText.empty()) {
                        scratch.joinedSurname.append(" ");
                        for (const char c : scratch.surnameText) {
                            scratch.joinedSurname.push_back(letters_.lower(c));
                        }
                    }
                }
                // The texts no set names are not looked up.
                scratch.surnameHash = hashOfText(scratch.surnameText, scratch.surnameMade);
                const bool surnameNamed = maySurname(scratch.surnameHash);
                bool joinedNamed = false;
                if (!scratch.joinedSurname.empty()) {
                    scratch.joinedSurnameHash = hashOfText(scratch.joinedSurname, true);
                    joinedNamed = maySurname(scratch.joinedSurnameHash);
                }
                scratch.surnameNamed = surnameNamed || joinedNamed;
                if (!scratch.surnameNamed) {
                    return false;  // no set names it
                }
                // There are two texts only if the filter lets both pass. If just the joined one
                // passes, it moves into the first place below, so that with a count of 1 the first
                // text is the one to look up.
                scratch.surnameTexts = surnameNamed && joinedNamed ? 2 : 1;
                if (!surnameNamed) {
                    scratch.surnameText = scratch.joinedSurname;
                    scratch.surnameHash = scratch.joinedSurnameHash;
                }
                texts.set(i, scratch.surnameText, scratch.surnameHash);
                break;
            }
            case postalCodeSlot: {
                const std::string_view code = fields.fields[postalCodeField];
                if (isPlainAscii(code, readableEnd)) {
                    setText(code, false);
                    break;
                }
                // On this path blanks are dropped and letters lowered: "AB 12" becomes "ab12".
                scratch.postalCode.clear();
                for (const char c : code) {
                    if (c != ' ') {
                        scratch.postalCode.push_back(letters_.lower(c));
                    }
                }
                setText(scratch.postalCode, true);
                break;
            }
            case firstNameKey: {
                if ((scratch.madeFor & (1u << firstNameKey)) == 0) {
                    scratch.madeFor |= 1u << firstNameKey;
                    givenNameRuns(fields.fields[firstNameField], readableEnd, scratch);
                }
                if (scratch.givenNameRuns.empty()) {
                    return false;  // no word to be
                }
                // Only the first run goes in here; findSets puts in the others in turn.
                texts.set(i, scratch.givenNameRuns.front(), scratch.givenNameRunHashes.front());
                break;
            }
            case initialKey: {
                if ((scratch.madeFor & (1u << initialKey)) == 0) {
                    scratch.madeFor |= 1u << initialKey;
                    givenNameInitials(fields.fields[firstNameField], readableEnd, scratch);
                }
                if (scratch.initials.empty()) {
                    return false;
                }
                texts.set(i, std::string_view(scratch.initials).substr(0, 1), scratch.initialHashes.front());
                break;
            }
            default:
                setText(fields.fields[static_cast<std::size_t>(fieldOfKey(slot))], false);
                break;
        }
    }
    return true;
}

// Fills sets with the numbers of the sets this record meets, in increasing order, and drops what
// the vector held before. A group for which recordTexts returns false is passed over without a
// look-up.
void CriteriaSetIndex::findSets(const SubscriberRecord& fields, const char* readableEnd,
                                std::vector<std::uint32_t>& sets, Scratch& scratch) const {
    sets.clear();
    std::size_t groupsFound = 0;
    Texts texts;
    const auto lookUpSets = [&](std::size_t group) {
        const std::uint64_t hash = hashOf(group, texts);
        if (!mayHold(hash)) {
            return;
        }
        const Entry* entry = lookUp(group, texts, hash);
        if (entry == nullptr) {
            return;
        }
        ++groupsFound;
        // Sets with the same key form a chain through nextSet_, ended by 0. If sets 3 and 7 share
        // the key, firstSet is 3, nextSet_[2] is 7 and nextSet_[6] is 0.
        for (std::uint32_t set = entry->firstSet; set != 0; set = nextSet_[set - 1]) {
            sets.push_back(set);
        }
    };
    // Without this, texts made for the record before would be taken for this one's.
    scratch.madeFor = 0;
    for (std::size_t group = 0; group < groups_.size(); ++group) {
        const Group& of = groups_[group];
        if (!recordTexts(of, fields, readableEnd, texts, scratch)) {
            continue;
        }
        if (of.surnameAt < 0 && of.soundsAt < 0 && of.givenNameAt < 0 && of.initialAt < 0) {
            lookUpSets(group);  // one text a key
            continue;
        }
        // A key may have several texts of the record: the surname is also
        // "prefix surname" (and so is the name whose sound is compared), a
        // first name each run of its words, an initial each word's. Each mix
        // is looked up once; the texts of a key differ, so a set is found once.
        struct Choices {
            int at;
            std::size_t count;
        };
        // The counts are read after recordTexts has filled scratch. One for a key the group lacks
        // may be out of date, but its negative position keeps it out of use.
        const std::array<Choices, 4> choices{{
            {of.surnameAt, scratch.surnameTexts},
            {of.soundsAt, scratch.joinedCode.empty() ? 1u : 2u},
            {of.givenNameAt, scratch.givenNameRuns.size()},
            {of.initialAt, scratch.initials.size()},
        }};
        // Text i of a key (the first surname and the first names may be views of the record).
        const auto choose = [&](std::size_t key, std::size_t i) {
            const int at = choices[key].at;
            switch (key) {
                case 0:
                    if (i == 0) {
                        texts.set(at, scratch.surnameText, scratch.surnameHash);
                    } else {
                        texts.set(at, scratch.joinedSurname, scratch.joinedSurnameHash);
                    }
                    break;
                case 1:
                    texts.set(at, i == 0 ? scratch.code : scratch.joinedCode,
                              i == 0 ? scratch.codeHash : scratch.joinedCodeHash);
                    break;
                case 2:
                    texts.set(at, scratch.givenNameRuns[i], scratch.givenNameRunHashes[i]);
                    break;
                default:
                    texts.set(at, std::string_view(scratch.initials).substr(i, 1), scratch.initialHashes[i]);
                    break;
            }
        };
        // These count like the wheels of a meter, the surname turning fastest. recordTexts has
        // already set text 0 of each key, so the first look-up needs no choose. Two surnames and
        // three runs give the pairs 0 0, 1 0, 0 1, 1 1, 0 2 and 1 2.
        std::array<std::size_t, 4> chosen{};
        for (;;) {
            lookUpSets(group);
            std::size_t key = 0;
            for (; key < choices.size(); ++key) {
                if (choices[key].at < 0) {
                    continue;
                }
                if (++chosen[key] < choices[key].count) {
                    choose(key, chosen[key]);
                    break;
                }
                // This key has run through its texts: it returns to its first, and the next key
                // moves on by one. When no key is left to move, all combinations have been tried.
                chosen[key] = 0;
                choose(key, 0);
            }
            if (key == choices.size()) {
                break;
            }
        }
    }
    // Each group's sets come in increasing order; a set is in one group only.
    if (groupsFound > 1) {
        // The count rises with each entry found, so two runs of a first name can make it 2 within
        // one group. Chains of 2, 9 and of 5 arrive as 2, 9, 5 and leave as 2, 5, 9.
        std::sort(sets.begin(), sets.end());
    }
}

// Calls the handler once for each record and set that match, and returns what walkRecords returns.
// The length is measured from text, not from start: the readable bytes end at text + length.
std::size_t BulkMatcher::examine(const char* text, std::size_t start, std::size_t length, bool atEnd,
                                 BulkHandler& handler) {
    class SetFinder : public RecordVisitor {
    public:
        SetFinder(BulkMatcher& matcher, const char* text, std::size_t length, BulkHandler& handler)
            : matcher_(matcher),
              text_(text),
              textEnd_(text + length),
              handler_(handler),
              wantsFields_(handler.wantsFields()) {}
        void visit(std::size_t start, std::size_t textEnd) override {
            const std::string_view record(text_ + start, textEnd - start);
            BulkMatcher& m = matcher_;
            // Only the leading fields that the sets' keys need are split at first; the whole
            // record is split after a match, and only if the handler wants it. findSets is given
            // the end of the block, not of the record, as its limit for reading.
            splitLeadingFields(record, m.index_.fieldsNeeded(), m.fields_);
            m.index_.findSets(m.fields_, textEnd_, m.sets_, m.scratch_);
            if (m.sets_.empty()) {
                return;
            }
            if (wantsFields_) {
                splitRecord(record, m.fields_);
            }
            for (const std::uint32_t set : m.sets_) {
                handler_.matched(m.fields_, set);
            }
        }

    private:
        BulkMatcher& matcher_;
        const char* text_;
        const char* textEnd_;
        BulkHandler& handler_;
        bool wantsFields_;
    };
    SetFinder finder(*this, text, length, handler);
    return walkRecords(text, start, length, atEnd, lineFeeds_, finder);
}

}  // namespace quorvale
