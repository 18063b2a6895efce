#pragma once
// One record of the subscriber file, its test against the criteria, and the
// row of result cells a matching record becomes.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/ResultCells.h"
#include "directory/TownTable.h"
#include "search/FieldRules.h"
#include "search/SearchCriteria.h"

namespace quorvale {

inline constexpr std::size_t phoneCellLimit = 63;
inline constexpr std::size_t nameCellLimit = 127;

// The field texts of the record being examined, views into the block text.
// Only the fields up to the one that failed a test are split.
struct SubscriberRecord {
    std::array<std::string_view, subscriberFieldCount> fields;
    int splitCount = 0;
    const char* end = nullptr;  // the record's end
};

// Field `index` of a record split as far as `splitCount`: cut now when it
// lies behind (empty when the record ends before it).
std::string_view fieldBehind(const SubscriberRecord& fields, int index);

// The plain rule: splits `record` (its line end already removed) at ";" as far
// as the tests go and tests every filled slot. A matching record is split
// into its first `splitTo` fields, which must be at least
// testedFieldEnd(criteria) (the fields behind are not tested): a caller that
// only counts the matches spares the rest.
bool matchRecord(std::string_view record, const SearchCriteria& criteria, SubscriberRecord& fields,
                 int splitTo = subscriberFieldCount);

// How many leading fields matchRecord splits to test `criteria`: one past the
// last field with a criterion (a surname criterion reads the prefix, the
// last field).
int testedFieldEnd(const SearchCriteria& criteria);

// Field `index` of `record` (empty when the record ends before it), found
// without cutting the fields before it.
std::string_view fieldAt(std::string_view record, int index);

// Whether `field`, field `index` of a record, passes its slot and every loose
// criterion on it: what matchRecord tests on that field alone. The surname's
// criteria, which need the prefix too, are tested only as far as the
// surname field tells.
bool fieldPasses(int index, std::string_view field, const SearchCriteria& criteria);

// Whether `record` passes every criterion on the surname, which reads the
// prefix field too, found without cutting the fields before them.
bool surnamePasses(std::string_view record, const SearchCriteria& criteria);

// Whether `field` passes the loose criterion, as the record test has it: a
// surname criterion reads `prefix`, the record's prefix field, too.
bool loosePasses(const LooseCriterion& criterion, std::string_view field, std::string_view prefix,
                 const LetterCase& letters);

// The name fields of a record, found without cutting the fields before them.
struct NameFields {
    std::string_view surname;
    std::string_view firstName;
    std::string_view prefix;
};
NameFields nameFieldsOf(std::string_view record);

// Splits all ten fields, missing ones empty.
void splitRecord(std::string_view record, SubscriberRecord& fields);

// Splits fields 0 to count - 1 only, missing ones empty, and tests nothing.
void splitLeadingFields(std::string_view record, int count, SubscriberRecord& fields);

// The cells of a matching record, in ResultCell order.
// Views valid until the next compose or until the block text is consumed.
struct ResultRow {
    CellTexts cells;
    bool hasStreet = false;  // false: the street cell is not set
};

// Composes rows; owns the buffers that the composed cells need.
class ResultRowBuilder {
public:
    explicit ResultRowBuilder(const TownTable& towns) : towns_(towns) {}
    // `record` must have all ten fields split (splitRecord).
    const ResultRow& compose(const SubscriberRecord& record);

private:
    const TownTable& towns_;
    std::string nameCell_;
    std::string houseNumberCell_;
    ResultRow row_;
};

}  // namespace quorvale
