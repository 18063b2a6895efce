#pragma once
// The bulk matcher: many criteria sets answered in one pass over the records.
// The sets are indexed by the criteria they fill: each combination of filled
// keys is a group, and a set is found through one hash look-up of its group's
// texts. The keys are the eleven slots (the surname and the postal code as
// the single search compares them: plain, without blanks, every letter's
// case folded) and five loose criteria: the phone number's digits (field 0
// without its first "-") or a local number's (behind it), the first name (a run of its words) or its
// initial, and the surname's Cologne phonetics code. A record is split once,
// as far as the groups' fields go, and looked up once per group and per mix
// of the texts it has for the group's keys (the surname alone and after its
// prefix, each run of the first name's words, each initial), so that what it
// costs does not grow with the number of sets. A set matches a record exactly when matchRecord would say so
// for that set alone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "search/BlockMatcher.h"
#include "search/NameSearch.h"
#include "search/SearchCriteria.h"
#include "search/SubscriberRecord.h"

namespace quorvale {

// The sets, numbered from 1 in the order they were added. Read-only once built,
// so that several matchers may share it.
class CriteriaSetIndex {
public:
    CriteriaSetIndex();

    // Adds the next set. A set without a filled slot meets every record, as
    // it would in matchRecord. Its loose criteria must be indexable ones
    // (indexable() says so); the queries file takes no other.
    void add(const SearchCriteria& set);
    static bool indexable(const LooseCriterion& criterion);

    // What a record's look-ups need beside its fields; one per matcher.
    struct Scratch {
        std::string phoneDigits;
        std::string code;
        std::string plain;
        // The texts of a record that several groups may share, made once:
        // bit i of `madeFor` set once key i's are.
        std::uint32_t madeFor = 0;
        bool surnameNamed = false;  // a set names the surname or "prefix surname"
        std::string surname;
        std::string_view surnameText;  // the surname as looked up: a view of the field, or `surname`
        bool surnameMade = false;
        std::uint64_t surnameHash = 0;  // keyTextHash of surnameText
        std::string joinedSurname;      // "prefix surname", empty without a prefix
        std::uint64_t joinedSurnameHash = 0;
        std::size_t surnameTexts = 0;  // 2: surnameText and joinedSurname; 1: surnameText
        bool sounds = false;           // the surname, alone or after its prefix, has a code a set may name
        std::uint64_t codeHash = 0;
        std::uint64_t joinedCodeHash = 0;
        std::string joinedCode;                        // its code when another than the surname's
        std::vector<std::string> givenNames;           // the runs of the first name's words where they are made
        std::vector<std::string_view> givenNameWords;  // of a plain first name, views of the field or foldedName
        bool plainWords = false;                       // givenNameWords holds them
        std::string foldedName;                        // a plain first name with letters of eight bits, folded
        bool wordsFolded = false;                      // givenNameWords are views of foldedName
        std::vector<std::string_view> givenNameRuns;   // the texts a first name is looked up by
        std::vector<std::uint64_t> givenNameRunHashes;
        std::vector<std::uint64_t> initialHashes;
        bool givenNamesMade = false;  // in givenNames, else views of the field
        std::string initials;
        std::string postalCode;
    };
    std::uint32_t setCount() const { return setCount_; }

    // The Cologne codes the sets test, and the coder they were made with
    // (none when no set tests a sound).
    const std::unordered_set<std::string>& soundCodes() const { return soundCodes_; }
    const std::shared_ptr<const PhoneticCoder>& coder() const { return coder_; }
    // The surname fields of the file, picked from the directory's names,
    // one of which every record that sounds like a set's name has: the code
    // of any other is not made. Set before the index is used.
    void takeSoundingSurnames(std::shared_ptr<const NameSearch> surnames) { soundingSurnames_ = std::move(surnames); }

    // The numbers of the sets that the record meets, in increasing order, into
    // `sets`. `fields` must hold the record's fields 0 to fieldsNeeded() - 1
    // (splitLeadingFields, or splitRecord);
    // the bytes behind them up to `readableEnd` may be read (a block's end).
    void findSets(const SubscriberRecord& fields, const char* readableEnd, std::vector<std::uint32_t>& sets,
                  Scratch& scratch) const;

    // How many leading fields the look-ups read; the prefix, behind them, is
    // cut only when it is needed.
    int fieldsNeeded() const { return fieldsNeeded_; }

    // The field of the record a key is compared with (field 0 for slots 0 and
    // 10 and the phone digits).
    static int fieldOfKey(int key);

    // The slots, then the loose keys.
    static constexpr int phoneDigitsKey = criterionSlotCount;
    static constexpr int firstNameKey = criterionSlotCount + 1;
    static constexpr int soundsLikeKey = criterionSlotCount + 2;
    static constexpr int initialKey = criterionSlotCount + 3;      // a first name given as an initial
    static constexpr int localNumberKey = criterionSlotCount + 4;  // a phone number given without its area code
    static constexpr int keyCount = criterionSlotCount + 5;

private:
    static constexpr std::size_t surnameFilterWords = 4096;  // 32 KiB
    struct Group {
        std::uint16_t slotMask = 0;  // bit i: key i is filled
        bool testsPhone = false;     // slot 0 or 10 or the phone digits: field 0 needs its "-"
        int slotCount = 0;
        std::array<std::uint8_t, keyCount> slots{};  // the filled keys, in key order
        std::uint16_t foldedMask = 0;                // bit i: text i is compared with its case folded
        // Where the keys whose record has several texts are among them, or -1.
        int surnameAt = -1;
        int soundsAt = -1;
        int givenNameAt = -1;
        int initialAt = -1;
    };
    struct Entry {
        std::uint64_t hash = 0;
        std::uint32_t keyOffset = 0;  // where the key begins in keys_
        std::uint32_t group = 0;
        std::uint32_t firstSet = 0;  // 0: the entry is free
        std::uint32_t lastSet = 0;
    };
    // The texts a group compares, one per filled slot, in slot order. Left
    // uninitialised: a record fills only what its groups need.
    // A text is a view of the block, behind which bytes may be read, or made
    // for the look-up.
    struct Texts {
        std::string_view at(int i) const { return {data[i], size[i]}; }
        void set(int i, std::string_view text, std::uint64_t textHash) {
            data[i] = text.data();
            size[i] = text.size();
            hash[i] = textHash;
        }
        const char* data[keyCount];
        std::size_t size[keyCount];
        std::uint64_t hash[keyCount];  // keyTextHash of each
    };

    // False when the group tests field 0 and the record's has no "-".
    // False too when the group tests the sound and the surname has no code.
    bool recordTexts(const Group& group, const SubscriberRecord& fields, const char* readableEnd, Texts& texts,
                     Scratch& scratch) const;
    // The sound key's texts of a record, its code and that of "prefix
    // surname", with their hashes, into `scratch`; false when no set can
    // sound like it. Made once a record, whatever the groups that test it.
    bool soundOf(const SubscriberRecord& fields, bool fold, Scratch& scratch) const;
    // The first name's words, its runs and its initials, made once a record.
    static constexpr std::uint32_t wordsMade = 1u << keyCount;  // a bit of Scratch::madeFor
    void givenNameWords(std::string_view name, const char* readableEnd, Scratch& scratch) const;
    void givenNameRuns(std::string_view name, const char* readableEnd, Scratch& scratch) const;
    void givenNameInitials(std::string_view name, const char* readableEnd, Scratch& scratch) const;
    // The group's hash of its texts, made of their own.
    std::uint64_t hashOf(std::size_t group, const Texts& texts) const;
    // Whether an entry's key holds these texts.
    bool holds(const Entry& entry, const Texts& texts) const;
    const Entry* lookUp(std::size_t group, const Texts& texts, std::uint64_t hash) const;
    bool mayHold(std::uint64_t hash) const;
    bool maySurname(std::uint64_t surnameHash) const;
    void place(const Entry& entry);
    void grow();

    std::vector<Group> groups_;
    std::vector<Entry> entries_;
    std::size_t usedEntries_ = 0;
    // Every entry's key: per text its length (one byte below 255, else 255 and
    // four bytes), then its bytes, the surname with A to Z folded.
    std::string keys_;
    std::vector<std::uint32_t> nextSet_;  // per set, the next set of the same key, 0 for none
    std::vector<std::uint64_t> filter_;   // a blocked Bloom filter of the keys' hashes
    // A Bloom filter of the surnames alone: a record whose surname texts no
    // set names is looked up in no group of the surname.
    std::vector<std::uint64_t> surnameFilter_;
    bool surnameWithBlank_ = false;  // some set's surname holds a blank: a prefix may make it
    std::uint32_t setCount_ = 0;
    int fieldsNeeded_ = 0;
    std::shared_ptr<const PhoneticCoder> coder_;  // of the first set that tests the sound
    std::unordered_set<std::string> soundCodes_;
    std::shared_ptr<const NameSearch> soundingSurnames_;
    LetterCase letters_;  // of the first set
};

class BulkHandler {
public:
    virtual ~BulkHandler() = default;
    // `fields` holds all ten fields of a record that meets set `setNumber`
    // (only those the look-ups cut when wantsFields() is false);
    // called once per set met, sets in increasing order.
    virtual void matched(const SubscriberRecord& fields, std::uint32_t setNumber) = 0;
    // False when matched() reads no field, as a count does: a record found is not split further.
    virtual bool wantsFields() const { return true; }
};

// Examines byte ranges of records against every set of an index, as
// BlockMatcher examines them against one set of criteria.
class BulkMatcher {
public:
    explicit BulkMatcher(const CriteriaSetIndex& index) : index_(index) {}

    // Examines the complete records of text[start, length), a record beginning
    // at `start`, and hands each set that a record meets to `handler`,
    // records in order. Returns where the first incomplete record begins,
    // `length` when there is none.
    std::size_t examine(const char* text, std::size_t start, std::size_t length, bool atEnd, BulkHandler& handler);

private:
    const CriteriaSetIndex& index_;
    SubscriberRecord fields_;
    std::vector<std::uint32_t> sets_;
    std::vector<std::uint64_t> lineFeeds_;
    CriteriaSetIndex::Scratch scratch_;
};

}  // namespace quorvale
