#pragma once
// The search form's edits that do more than hold text: the postal code,
// upper case and at most six characters besides its blanks, and the area
// code, which takes a phone number written whole and splits it as
// quorvale-find's --phone reads it (search/PhoneNumber.h).

#include <cstddef>
#include <string>

#include <QObject>
#include <QString>
#include <QValidator>

class QLineEdit;
class QWidget;

namespace quorvale {

class DataText;

// The characters of a postal code, blanks not counted: a pasted "3854 VJ"
// keeps every letter.
inline constexpr int postalCodeLimit = 6;
// The digits the area code takes key by key while it holds no separator:
// the longest area codes with their trunk 0 (Germany's 03xxxx) have six.
inline constexpr int areaCodeTypingLimit = 6;

// Letters show in upper case as they are typed or pasted, where the data
// code page has the upper-case letter ("µ" stays "µ" in windows-1252, which
// has no Greek capital mu, so that a legal character stays searchable). What
// an insertion brings beyond postalCodeLimit characters besides blanks is cut
// from its end: a seventh character typed changes nothing.
class PostalCodeValidator : public QValidator {
public:
    PostalCodeValidator(const DataText& dataText, QObject* parent) : QValidator(parent), dataText_(dataText) {}
    State validate(QString& input, int& position) const override;

private:
    const DataText& dataText_;
};

// The area-code edit and the number edit beside it. The area code takes
// digits and the separators of a phone number (blanks, - / . ( ), the dashes,
// the minus sign, one + first). Typed key by key, it holds at most
// areaCodeTypingLimit digits while it holds no separator. A number pasted
// with its separators ("(0186) 996 690", "+31 186 996690") is split at once
// into area code and number, one typed whole when the form is read (settle);
// a local number goes to the number edit. What cannot be split stays as it
// is and is searched for as --phone searches it.
class AreaCodeField : public QObject {
public:
    // `countryCode`: the directory's, for numbers written with + or 00; empty: none.
    AreaCodeField(QLineEdit& areaCode, QLineEdit& number, std::string countryCode);

    // Splits a number written whole, as a paste is split.
    void settle();
    // Whether the area code holds a number to search for as --phone does:
    // more digits than fit, or a number that could not be split.
    bool holdsWholeNumber() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edited(const QString& text);

    QLineEdit& areaCode_;
    QLineEdit& number_;
    std::string countryCode_;
    QString before_;
};

// Gives the focus that `from` takes to `field`, and leaves `from` out of the
// tab chain, as a focus proxy would not.
void forwardFocus(QWidget& from, QWidget& field);

}  // namespace quorvale
