#pragma once
// The loose criteria as the command line makes them, built directly for
// the tests of the scan and of the names: windows-1252 data, a pattern
// folded as its input folds it.

#include <memory>
#include <string>

#include "base/CodePage.h"
#include "core/ResultRows.h"
#include "search/BaseLetters.h"
#include "search/ColognePhonetics.h"
#include "search/NamePattern.h"
#include "search/SearchCriteria.h"

namespace quorvale::testing {

inline const LetterCase& letters1252() {
    static const LetterCase letters(windows1252());
    return letters;
}

inline LooseCriterion loose(LooseRule rule, SubscriberField field, const char* text) {
    LooseCriterion c;
    c.rule = rule;
    c.field = field;
    c.text = text;
    return c;
}

inline LooseCriterion pattern(SubscriberField field, const char* text) {
    LooseCriterion c = loose(LooseRule::wholePattern, field, text);
    std::string fault;
    c.pattern = NamePattern::parse(letters1252().folded(text), fault);
    return c;
}

inline LooseCriterion near(const char* text, int distance) {
    LooseCriterion c = loose(LooseRule::withinDistance, surnameField, text);
    c.distance = distance;
    c.baseLetters = sharedForCodePage<BaseLetters>(windows1252());
    c.key = c.baseLetters->of(letters1252().folded(text));
    return c;
}

inline LooseCriterion soundsLike(const char* text) {
    LooseCriterion c = loose(LooseRule::sameCologneCode, surnameField, text);
    c.coder = std::make_shared<const PhoneticCoder>(windows1252());
    c.key = c.coder->code(text);
    return c;
}

inline LooseCriterion firstName(const char* text) {
    return loose(LooseRule::givenNamesOrInitial, firstNameField, text);
}

inline LooseCriterion phone(const char* digits) { return loose(LooseRule::samePhoneDigits, phoneField, digits); }

}  // namespace quorvale::testing
