#include "search/SubscriberRecord.h"

#include <algorithm>
#include <cstring>

#include "base/DecimalText.h"
#include "search/NameText.h"
#include "search/NearSpelling.h"
#include "search/PhoneNumber.h"
#include "search/RecordFields.h"

namespace quorvale {

namespace {

// Field texts are short and mostly differ in their first byte.
bool sameBytes(std::string_view a, std::string_view b) {
    // The empty test comes before a[0] is read; as the sizes are equal, b[0] then exists too.
    return a.size() == b.size() && (a.empty() || (a[0] == b[0] && std::memcmp(a.data(), b.data(), a.size()) == 0));
}

// Field 0 is "area code-number": the area code is the text before the first
// "-", the number everything behind it, further "-" included. Both parts are
// compared in full.
bool phoneMatches(std::string_view field, const std::string& number, const std::string& areaCode) {
    // Without this early answer, a field that has no "-" would fail even when neither part is
    // searched for.
    if (number.empty() && areaCode.empty()) {
        return true;
    }
    const std::size_t dash = field.find('-');
    if (dash == std::string_view::npos) {
        return false;
    }
    // "0221-12-3" is compared as area code "0221" and number "12-3". An empty criterion leaves its
    // part untested.
    return (areaCode.empty() || sameBytes(field.substr(0, dash), areaCode)) &&
           (number.empty() || sameBytes(field.substr(dash + 1), number));
}

bool fieldMatches(int index, std::string_view field, const SearchCriteria& criteria) {
    const std::string& slot = criteria.slots[static_cast<std::size_t>(index)];
    switch (fieldRules[static_cast<std::size_t>(index)]) {
        case FieldRule::none:
            return true;
        case FieldRule::exact:
            return slot.empty() || sameBytes(field, slot);
        case FieldRule::surname:
            return slot.empty() || surnameFit(slot, field, criteria.letters) != SurnameFit::none;
        case FieldRule::postalCode:
            return slot.empty() || isPostalCode(field, slot, criteria.letters);
        case FieldRule::phoneParts:
            return phoneMatches(field, slot, criteria.slots[areaCodeSlot]);
    }
    return false;
}

// Whether field `index` has a criterion of its slot: one that has none
// passes without a call.
bool slotTests(int index, const SearchCriteria& criteria) {
    const auto at = static_cast<std::size_t>(index);
    return !criteria.slots[at].empty() ||
           (fieldRules[at] == FieldRule::phoneParts && !criteria.slots[areaCodeSlot].empty());
}

thread_local std::string plainScratch;
thread_local std::string foldedScratch;

// Whether the name's first letter, behind any blanks, may begin a text the
// pattern matches: most records that a pattern's needle finds fail on it,
// told here before a plain and folded text is made.
bool mayBeginPattern(const NamePattern& pattern, std::string_view name, const LetterCase& letters) {
    const std::string& literal = pattern.literalPrefix();
    if (literal.empty()) {
        return true;
    }
    const auto first = std::find_if_not(name.begin(), name.end(), isNameBlank);
    return first != name.end() && letters.lower(*first) == letters.lower(literal.front());
}

// A loose criterion on a field other than the surname.
bool looseMatches(const LooseCriterion& criterion, std::string_view field, const LetterCase& letters) {
    switch (criterion.rule) {
        case LooseRule::givenNamesOrInitial:
            return isGivenName(criterion.text, field, letters);
        case LooseRule::wholePattern:
            if (criterion.pattern->isLiteralRun()) {
                return criterion.pattern->fieldMatches(field, letters);
            }
            if (!mayBeginPattern(*criterion.pattern, field, letters)) {
                return false;
            }
            letters.fold(plainName(field, plainScratch), foldedScratch);
            return criterion.pattern->matches(foldedScratch);
        case LooseRule::withinDistance:
        case LooseRule::sameCologneCode:
            return false;  // surname criteria only
        case LooseRule::samePhoneDigits:
            return phoneFieldHolds(field, criterion.text);
    }
    return false;
}

thread_local std::string baseScratch;

// Most names are their own base letters: they are compared as they are.
bool isNearSpelling(const LooseCriterion& criterion, std::string_view text) {
    const BaseLetters& base = *criterion.baseLetters;
    if (!base.keepsAll(text)) {
        base.convert(text, baseScratch);
        text = baseScratch;
    }
    return nearDistance(text, criterion.key, criterion.distance) <= criterion.distance;
}

// A loose surname criterion on one of the texts a surname criterion
// compares, plain and folded.
bool surnameTextMatches(const LooseCriterion& criterion, std::string_view text) {
    switch (criterion.rule) {
        case LooseRule::givenNamesOrInitial:
            return false;  // first names only
        case LooseRule::wholePattern:
            return criterion.pattern->matches(text);
        case LooseRule::withinDistance:
            return isNearSpelling(criterion, text);
        case LooseRule::sameCologneCode:
            return criterion.coder->hasCode(text, criterion.key);
        case LooseRule::samePhoneDigits:
            return false;
    }
    return false;
}

thread_local std::string joinedScratch;

// A sound is the same whatever the blanks and the case: the fields are coded as they are.
bool soundsLike(const LooseCriterion& criterion, std::string_view surname, std::string_view prefix) {
    if (criterion.coder->hasCode(surname, criterion.key)) {
        return true;
    }
    if (!hasNameWord(prefix)) {
        return false;
    }
    joinedScratch.assign(prefix).append(" ").append(surname);
    return criterion.coder->hasCode(joinedScratch, criterion.key);
}

bool looseSurnameMatches(const LooseCriterion& loose, std::string_view surname, std::string_view prefix,
                         const LetterCase& letters) {
    if (loose.rule == LooseRule::sameCologneCode) {
        return soundsLike(loose, surname, prefix);
    }
    if (loose.rule == LooseRule::withinDistance &&
        !loose.baseLetters->mayBeNear(surname, prefix, loose.key.size(), loose.distance)) {
        return false;
    }
    if (loose.rule == LooseRule::wholePattern && loose.pattern->isLiteralRun()) {
        return loose.pattern->surnameMatches(surname, prefix, letters);
    }
    if (loose.rule == LooseRule::wholePattern && !mayBeginPattern(*loose.pattern, surname, letters) &&
        !mayBeginPattern(*loose.pattern, prefix, letters)) {
        return false;  // neither the surname nor "prefix surname" begins so
    }
    return anySurnameText(surname, prefix, letters,
                          [&](std::string_view text) { return surnameTextMatches(loose, text); });
}

// The loose criteria on the surname, which read the prefix field too.
bool looseSurnamePasses(std::string_view surname, std::string_view prefix, const SearchCriteria& criteria) {
    for (const LooseCriterion& loose : criteria.loose) {
        if (loose.field == surnameField && !looseSurnameMatches(loose, surname, prefix, criteria.letters)) {
            return false;
        }
    }
    return true;
}

}  // namespace

int testedFieldEnd(const SearchCriteria& criteria) {
    if (!criteria.slots[surnameSlot].empty()) {
        return subscriberFieldCount;
    }
    int end = 1;
    for (int i = 0; i < subscriberFieldCount; ++i) {
        end = slotTests(i, criteria) ? i + 1 : end;
    }
    for (const LooseCriterion& loose : criteria.loose) {
        end = std::max(end, loose.field == surnameField ? subscriberFieldCount : static_cast<int>(loose.field) + 1);
    }
    return end;
}

bool matchRecord(std::string_view record, const SearchCriteria& criteria, SubscriberRecord& fields, int splitTo) {
    FieldCutter cutter(record);
    fields.end = record.data() + record.size();
    const LooseCriterion* loose = criteria.loose.data();
    const LooseCriterion* const looseEnd = loose + criteria.loose.size();
    const std::string& surname = criteria.slots[surnameSlot];
    SurnameFit fit = SurnameFit::whole;  // what the surname field tells of the surname slot
    bool looseSurname = false;
    const int fieldEnd = std::min(splitTo, subscriberFieldCount);
    for (int i = 0; i < fieldEnd; ++i) {
        const std::string_view field = cutter.next();
        fields.fields[static_cast<std::size_t>(i)] = field;
        fields.splitCount = i + 1;
        if (i == surnameField && !surname.empty()) {
            fit = surnameFit(surname, field, criteria.letters);
            if (fit == SurnameFit::none) {
                return false;
            }
        } else if (slotTests(i, criteria) && !fieldMatches(i, field, criteria)) {
            return false;
        }
        for (; loose != looseEnd && loose->field == i; ++loose) {
            if (i == surnameField) {
                looseSurname = true;
            } else if (!looseMatches(*loose, field, criteria.letters)) {
                return false;
            }
        }
    }
    const auto& f = fields.fields;
    if (fit == SurnameFit::afterPrefix && !prefixFits(surname, f[surnameField], f[prefixField], criteria.letters)) {
        return false;
    }
    return !looseSurname || looseSurnamePasses(f[surnameField], f[prefixField], criteria);
}

std::string_view fieldAt(std::string_view record, int index) {
    const char* position = record.data();
    const char* const end = position + record.size();
    int separators = index;  // still to pass
#ifdef __SSE2__
    // Bit by bit: without a popcount instruction in the base instruction set,
    // counting the mask's bits costs more than clearing the few there are.
    while (separators > 0 && end - position >= 16) {
        unsigned mask = separatorBits(position);
        const char* const chunk = position;
        position += 16;
        for (; mask != 0; mask &= mask - 1) {
            if (--separators == 0) {
                position = chunk + __builtin_ctz(mask) + 1;
                break;
            }
        }
    }
#endif
    for (; separators > 0 && position < end; ++position) {
        separators -= *position == ';' ? 1 : 0;
    }
    if (separators > 0) {
        return {end, 0};
    }
    return {position, static_cast<std::size_t>(findSeparator(position, end) - position)};
}

bool surnamePasses(std::string_view record, const SearchCriteria& criteria) {
    const std::string_view surname = fieldAt(record, surnameField);
    const std::string& slot = criteria.slots[surnameSlot];
    const SurnameFit fit = slot.empty() ? SurnameFit::whole : surnameFit(slot, surname, criteria.letters);
    if (fit == SurnameFit::none) {
        return false;
    }
    // A literal run that the surname field matches needs no prefix: most
    // records a pattern's needle finds are told so.
    const bool loose = !std::all_of(criteria.loose.begin(), criteria.loose.end(), [&](const LooseCriterion& c) {
        return c.field != surnameField || (c.rule == LooseRule::wholePattern && c.pattern->isLiteralRun() &&
                                           c.pattern->fieldMatches(surname, criteria.letters));
    });
    if (fit == SurnameFit::whole && !loose) {
        return true;
    }
    const std::string_view prefix = fieldAfter(surname, prefixField - surnameField, record.data() + record.size());
    return (fit == SurnameFit::whole || prefixFits(slot, surname, prefix, criteria.letters)) &&
           (!loose || looseSurnamePasses(surname, prefix, criteria));
}

bool loosePasses(const LooseCriterion& criterion, std::string_view field, std::string_view prefix,
                 const LetterCase& letters) {
    if (criterion.field == surnameField) {
        return looseSurnameMatches(criterion, field, prefix, letters);
    }
    return looseMatches(criterion, field, letters);
}

bool fieldPasses(int index, std::string_view field, const SearchCriteria& criteria) {
    if (!fieldMatches(index, field, criteria)) {
        return false;
    }
    for (const LooseCriterion& loose : criteria.loose) {
        if (loose.field == index && index != surnameField && !looseMatches(loose, field, criteria.letters)) {
            return false;
        }
    }
    return true;
}

void splitLeadingFields(std::string_view record, int count, SubscriberRecord& fields) {
    FieldCutter cutter(record);
    for (int i = 0; i < count; ++i) {
        fields.fields[static_cast<std::size_t>(i)] = cutter.next();
    }
    fields.splitCount = count;
    fields.end = record.data() + record.size();
}

std::string_view fieldBehind(const SubscriberRecord& fields, int index) {
    if (index < fields.splitCount) {
        return fields.fields[static_cast<std::size_t>(index)];
    }
    return fieldAfter(fields.fields[static_cast<std::size_t>(fields.splitCount - 1)], index - fields.splitCount + 1,
                      fields.end);
}

void splitRecord(std::string_view record, SubscriberRecord& fields) {
    // With empty slots and no loose criteria every test passes, so matchRecord runs through to the
    // last field.
    static const SearchCriteria noCriteria;
    matchRecord(record, noCriteria, fields);
}

const ResultRow& ResultRowBuilder::compose(const SubscriberRecord& record) {
    const auto& f = record.fields;
    // The town's record is far away in memory: ask for it first and make the
    // cells that need no lookup meanwhile.
    const TownRecord* town = towns_.record(readDecimal(f[townField]));
    __builtin_prefetch(town);

    row_.cells[phoneCell] = f[phoneField].substr(0, phoneCellLimit);

    const std::string_view surname = f[surnameField];
    const std::string_view firstName = f[firstNameField];
    if (firstName.empty()) {
        row_.cells[nameCell] = surname.substr(0, nameCellLimit);
    } else {
        nameCell_.assign(firstName);
        nameCell_.push_back(' ');
        nameCell_.append(f[secondNameField]);
        nameCell_.push_back(' ');
        nameCell_.append(surname);
        if (nameCell_.size() > nameCellLimit) {
            nameCell_.resize(nameCellLimit);
        }
        row_.cells[nameCell] = nameCell_;
    }

    const std::string_view houseNumber = f[houseNumberField];
    if (!houseNumber.empty() && houseNumber.front() == '0') {
        houseNumberCell_.assign(1, '-');
        houseNumberCell_.append(houseNumber.substr(1));
        row_.cells[houseNumberCell] = houseNumberCell_;
    } else {
        row_.cells[houseNumberCell] = houseNumber;
    }
    row_.cells[postalCodeCell] = f[postalCodeField];

    // A town number outside the table names no town and no street.
    row_.cells[townCell] = {};
    row_.cells[streetCell] = {};
    row_.hasStreet = false;
    if (town != nullptr) {
        row_.cells[townCell] = town->name;
        const std::int64_t street = readDecimal(f[streetField]);
        if (street >= 0 && street < town->streets.count()) {
            const int index = static_cast<int>(street);
            row_.cells[streetCell] = {town->streets.itemAt(index), town->streets.lengthAt(index)};
            row_.hasStreet = true;
        }
    }
    return row_;
}

}  // namespace quorvale
