#include "app/FormEdits.h"

#include <algorithm>
#include <optional>

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include "base/TypedText.h"
#include "search/PhoneNumber.h"
#include "ui/DataText.h"

namespace quorvale {

namespace {

bool isDigit(QChar character) { return character >= QLatin1Char('0') && character <= QLatin1Char('9'); }

bool digitsOnly(const QString& text) { return std::all_of(text.begin(), text.end(), isDigit); }

// The characters a phone number is written with besides its digits; the
// en dash, the em dash, the minus sign and every white space (TypedText.h
// makes it a blank) too.
bool isPhoneSeparator(QChar character) {
    return QStringLiteral(" -/.()\u2013\u2014\u2212").contains(character) || character.isSpace();
}

class PhoneCharacters : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar character = input[i];
            if (!isDigit(character) && !isPhoneSeparator(character) && !(character == QLatin1Char('+') && i == 0)) {
                return Invalid;
            }
        }
        return Acceptable;
    }
};

// How many characters an edit from `before` to `after` put in at once.
qsizetype insertedLength(const QString& before, const QString& after) {
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) {
        ++prefix;
    }
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    return after.size() - prefix - suffix;
}

class FocusForward : public QObject {
public:
    FocusForward(QWidget& field, QObject* parent) : QObject(parent), field_(field) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            field_.setFocus(static_cast<QFocusEvent*>(event)->reason());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& field_;
};

}  // namespace

void forwardFocus(QWidget& from, QWidget& field) { from.installEventFilter(new FocusForward(field, &from)); }

QValidator::State PostalCodeValidator::validate(QString& input, int& position) const {
    for (QChar& character : input) {
        const QChar upper = character.toUpper();
        if (upper != character && dataText_.holds(upper)) {
            character = upper;
        }
    }
    qsizetype excess =
        std::count_if(input.begin(), input.end(), [](QChar c) { return !c.isSpace(); }) - postalCodeLimit;
    // The insertion ends at the caret: its last characters go.
    for (int at = position - 1; excess > 0 && at >= 0; --at) {
        if (!input[at].isSpace()) {
            input.remove(at, 1);
            --position;
            --excess;
        }
    }
    return Acceptable;
}

AreaCodeField::AreaCodeField(QLineEdit& areaCode, QLineEdit& number, std::string countryCode)
    : QObject(&areaCode), areaCode_(areaCode), number_(number), countryCode_(std::move(countryCode)) {
    areaCode_.setValidator(new PhoneCharacters(&areaCode_));
    areaCode_.installEventFilter(this);
    connect(&areaCode_, &QLineEdit::textEdited, this, &AreaCodeField::edited);
    // Whichever of the two signals comes first, `before_` is the text before
    // an edit when `edited` runs: an edit leaves the text modified, a change
    // made by the program does not.
    connect(&areaCode_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!areaCode_.isModified()) {
            before_ = text;
        }
    });
}

void AreaCodeField::settle() {
    const QString text = areaCode_.text();
    if (digitsOnly(text.trimmed())) {
        return;
    }
    const std::optional<PhoneParts> parts = splitPhoneNumber(typedText(text.toStdString()), countryCode_);
    if (!parts || parts->areaCode.size() > static_cast<std::size_t>(areaCodeTypingLimit)) {
        return;
    }
    areaCode_.setText(QString::fromStdString(parts->areaCode));
    number_.setText(QString::fromStdString(parts->number));
}

bool AreaCodeField::holdsWholeNumber() const {
    // Blanks around an area code do not make it a number written whole.
    const QString text = areaCode_.text().trimmed();
    return !digitsOnly(text) || text.size() > areaCodeTypingLimit;
}

void AreaCodeField::edited(const QString& text) {
    // A paste, a drop or a middle click puts in more than one character.
    const bool pasted = insertedLength(before_, text) > 1;
    before_ = text;
    if (pasted) {
        settle();
    }
}

bool AreaCodeField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &areaCode_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const QString text = areaCode_.text();
        const bool full = digitsOnly(text) && text.size() >= areaCodeTypingLimit && !areaCode_.hasSelectedText();
        if (full && key->text().size() == 1 && isDigit(key->text().front())) {
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quorvale
