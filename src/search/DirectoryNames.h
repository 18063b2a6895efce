#pragma once
// The distinct names of a subscriber file: its surname fields, its prefix
// and surname pairs (the prefix holding a word), its first-name fields, each
// as the record holds it (bytes of the file, blanks and case as written) with
// how many records carry it. Collected by a scan that walks every record
// (NameCollector), kept beside the file (scan/NamesCache.h), and read by the
// looser lookups to pick the names that can meet them (NamePicker) before
// the file is searched for those names alone (NameSearch.h).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "search/NameCounts.h"
#include "search/SearchCriteria.h"

namespace quorvale {

// The parts of a list, each what some lookups read: the surnames with the
// prefix and surname pairs, and the first names.
using NameParts = std::uint32_t;
inline constexpr NameParts surnamePart = 1;
inline constexpr NameParts firstNamePart = 2;
inline constexpr NameParts everyNamePart = surnamePart | firstNamePart;

// Takes the names of a list one after the other.
class NameVisitor {
public:
    virtual ~NameVisitor() = default;
    virtual void records(std::uint64_t count) = 0;
    virtual void surname(std::string_view text, std::uint64_t count) = 0;
    virtual void prefixed(std::string_view prefix, std::string_view surname, std::uint64_t count) = 0;
    virtual void firstName(std::string_view text, std::uint64_t count) = 0;
    // The first names come last; a visitor without a use for them is spared them.
    virtual bool wantsFirstNames() const { return true; }
    virtual bool wantsSurnames() const { return true; }
};

// The parts of a list that `visitor` reads.
NameParts partsWanted(const NameVisitor& visitor);

struct CountedName {
    std::string text;
    std::uint64_t count = 0;
    bool operator==(const CountedName&) const = default;
};

struct PrefixedName {
    std::string prefix;
    std::string surname;
    std::uint64_t count = 0;
    bool operator==(const PrefixedName&) const = default;
};

// A list in memory, each part sorted by its texts.
struct DirectoryNames : NameVisitor {
    std::uint64_t recordCount = 0;  // the records the names were taken from
    std::vector<CountedName> surnames;
    std::vector<PrefixedName> prefixedNames;
    std::vector<CountedName> firstNames;

    void records(std::uint64_t count) override { recordCount = count; }
    void surname(std::string_view text, std::uint64_t count) override;
    void prefixed(std::string_view prefix, std::string_view surname, std::uint64_t count) override;
    void firstName(std::string_view text, std::uint64_t count) override;
    // Sorts what the visits gave.
    void sort();
    // Hands every name to `visitor`, as a list read from the cache does.
    void visit(NameVisitor& visitor) const;
    bool operator==(const DirectoryNames& other) const;
};

// Counts the names of the records it is given, in shards of its own: one
// per thread, whose shards are counted together in the end. A record's fields are found as the record
// test finds them. It counts the names of `parts` alone.
class NameCollector {
public:
    explicit NameCollector(NameParts parts = everyNamePart);
    ~NameCollector();

    // A record, its line end removed (its text is copied where it is kept).
    void add(std::string_view record);
    // Every record given is counted in the tables, which visit reads.
    void flush();
    // Takes the names of every one of `others` into this, a share of the
    // names on each of some threads; the others are of no use after it.
    void mergeAll(const std::vector<NameCollector*>& others);
    NameParts parts() const { return parts_; }
    // Every name with its count, in no order; what was added since the last
    // flush is not seen.
    void visit(NameVisitor& visitor) const;
    // The same shared out among several visitors, each on a thread of its
    // own, every name to one of them; each is told the records, and is given
    // its surnames, then its prefix pairs, then its first names.
    void visit(std::span<NameVisitor* const> visitors) const;

private:
    enum Kind : std::size_t { surnames = 0, prefixed = 1, firstNames = 2, kinds = 3 };
    void add(Kind kind, std::string_view text, const NameCountFront::Prepared& prepared);
    void flushFronts();

    NameParts parts_;
    std::uint64_t records_ = 0;
    // surnames, prefix and surname pairs (joined by a NUL), first names
    std::array<NameShards, kinds> shards_;
    std::vector<NameCountFront> fronts_;  // one for each kind
    std::string pair_;                    // a record's prefix and surname joined
};

// Collectors lent to the workers of a scan on threads, each to one at a
// time, so that there are about as many as threads, not as ranges; merged
// into `all` at the scan's end (merge).
class NameCollectorPool {
public:
    explicit NameCollectorPool(NameCollector& all) : all_(all) {}
    NameCollector* take();
    void giveBack(NameCollector* collector);
    // Every collector's names into `all`, once every one was given back.
    void merge();

private:
    NameCollector& all_;
    std::mutex lock_;
    std::vector<std::unique_ptr<NameCollector>> made_;
    std::vector<NameCollector*> free_;
};

// Whether the criterion is one the list can answer: a loose criterion on the
// surname (pattern, near spelling, sound) or the first name (the names, a
// pattern).
bool pickedFromNames(const LooseCriterion& criterion);

// The names a picker took, sorted, each once; `decisive` those of `texts`
// that meet the criterion as the field alone, whatever the record's other
// fields (a surname that does so meets it after every prefix too).
struct PickedNames {
    std::vector<std::string> texts;
    std::vector<std::string> decisive;
};

// The field texts of a list that may meet one such criterion, each once: the
// record test's own verdict on the field, for the surname with each prefix
// the list pairs it with. Nothing once there are more than mostPickedNames
// (a search for so many would not pay), or when the empty field is one.
class NamePicker : public NameVisitor {
public:
    static constexpr std::size_t mostPickedNames = 65536;

    NamePicker(const LooseCriterion& criterion, const LetterCase& letters)
        : criterion_(criterion), letters_(letters) {}

    void records(std::uint64_t) override {}
    void surname(std::string_view text, std::uint64_t count) override;
    void prefixed(std::string_view prefix, std::string_view surname, std::uint64_t count) override;
    void firstName(std::string_view text, std::uint64_t count) override;

    std::optional<PickedNames> picked() const;
    bool forFirstNames() const { return criterion_.field == firstNameField; }
    // Takes what another picker of the same criterion picked from other names.
    void merge(const NamePicker& other);
    // The records the names picked so far carry.
    std::uint64_t pickedRecords() const { return records_; }

private:
    void take(std::string_view text, std::uint64_t count, bool decisive);

    const LooseCriterion& criterion_;
    const LetterCase& letters_;
    bool tooMany_ = false;
    std::uint64_t records_ = 0;  // carried by the names picked, a surname after several prefixes more than once
    std::vector<std::string> picked_;
    std::vector<std::string> decisive_;  // of picked_
};

// The surname fields of a list that sound like one of `codes` (as the
// sounds-like criterion has it: the surname's code, or the code of the
// prefix, a blank and the surname), each once, for the bulk search.
class SoundPicker : public NameVisitor {
public:
    SoundPicker(const PhoneticCoder& coder, const std::unordered_set<std::string>& codes)
        : coder_(coder), codes_(codes) {}
    void records(std::uint64_t) override {}
    void surname(std::string_view text, std::uint64_t count) override;
    void prefixed(std::string_view prefix, std::string_view surname, std::uint64_t count) override;
    void firstName(std::string_view, std::uint64_t) override {}
    bool wantsFirstNames() const override { return false; }
    std::vector<std::string> picked() const;

private:
    const PhoneticCoder& coder_;
    const std::unordered_set<std::string>& codes_;
    std::vector<std::string> picked_;
    std::string joined_;  // "prefix surname", its buffer kept
};

}  // namespace quorvale
