/*
 * Turns the form's controls into search criteria and words the message when that fails. A first
 * pass stores each control's text under its table row, edits encoded in the data code page except
 * phone numbers. A second pass makes loose criteria from the rows that fill no slot, and
 * collectCriteria then handles the slot rows. The caller hands in empty criteria, and a fault on
 * the way leaves them without any criterion.
 */
#include "app/SearchForm.h"

#include <algorithm>
#include <string_view>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "app/MainWindow.h"
#include "app/Pickers.h"
#include "app/SurnameMatch.h"
#include "base/TypedText.h"
#include "search/CriterionTable.h"
#include "search/PhoneNumber.h"
#include "ui/DataText.h"

namespace quorvale {

namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A control as a message names it: its label, the surname with its match.
QString controlName(const MainWindow& window, const CriterionControl& control) {
    // In a Qt label the "&" marks the shortcut key and is not part of the name.
    QString name = control.label->text().remove(QLatin1Char('&'));
    if (control.widget == &window.surnameEdit() && window.surnameMatch().row != surnameMatches.front().row) {
        name += QStringLiteral(" (") + fromUtf8(window.surnameMatch().text) + QLatin1Char(')');
    }
    return name;
}

// A picker's encoded criterion text: the picked town's number, or the street
// index of the picked street; none for the first entry.
std::optional<std::string> pickedText(const QComboBox& picker, CriterionValue value) {
    if (value == CriterionValue::townNumber) {
        return townNumberText(pickedTownNumber(picker));
    }
    // A picker without a current entry has index -1, which is taken as position 0, the first
    // entry.
    return streetPositionText(std::max(0, picker.currentIndex()));
}

QString lackingMessage(const QString& name, const std::string& typed, const DataText& dataText) {
    // No record can hold such a character: searching for something else
    // instead would be a wrong result.
    const std::optional<char32_t> lacking = dataText.firstLacking(typed);
    // Names just the first lacking character. The "?" stands in when firstLacking finds none.
    return QStringLiteral(
               "The %1 field holds the character %2, which the directory's code page (%3) does not have, "
               "so no entry can match it.")
        .arg(name, QString::fromStdString(lacking ? describeCharacter(*lacking) : "?"), dataText.name());
}

QString faultMessage(const QString& name, const LooseFault& fault) {
    // This fault is cured in the settings rather than in the field, so it gets a sentence of its
    // own.
    if (fault.reason == noCountryCodeFault) {
        return name + QStringLiteral(
                          " is international (+ or 00 first): the directory's country code is not set "
                          "(phone/country-code in config.xml).");
    }
    return name + fromUtf8(fault.joint) + QString::fromStdString(fault.reason) + QLatin1Char('.');
}

}  // namespace

std::optional<QString> readSearchForm(MainWindow& window, const DataText& dataText, const std::string& countryCode,
                                      SearchCriteria& criteria) {
    // Has to come before the controls are read: it splits a phone number typed whole, which
    // changes what the edits hold.
    window.settleAreaCode();
    const CodePage* codePage = dataText.codePage();
    // Set first because the loose criteria below are made with these letters. An unknown code page
    // is no fault yet; only a filled loose row is refused for it.
    criteria.letters = codePage != nullptr ? LetterCase(*codePage) : LetterCase();
    CriterionTexts texts;
    // Indexed by table row. A row without a control keeps a null pointer, but it has no text
    // either, so the second pass skips it before using the pointer.
    std::array<const CriterionControl*, criterionCount> controls{};
    for (const CriterionControl& control : window.criterionControls()) {
        const std::size_t row = control.row();
        controls[row] = &control;
        if (const auto* edit = qobject_cast<const QLineEdit*>(control.widget)) {
            const std::string typed = typedText(edit->text().toStdString());
            // A phone number is read as typed; its digits are the same in every code page.
            if (criterionTable[row].value == CriterionValue::phoneNumber) {
                texts[row] = typed;
            } else if (!dataText.encode(QString::fromStdString(typed), texts[row].emplace())) {
                // No criterion has been added at this point, so there is nothing to clear.
                return lackingMessage(control.label->text().remove(QLatin1Char('&')), typed, dataText);
            }
        } else if (const auto* picker = qobject_cast<const QComboBox*>(control.widget)) {
            texts[row] = pickedText(*picker, criterionTable[row].value);
        }
    }
    for (std::size_t row = 0; row < criterionCount; ++row) {
        // An empty edit gives no criterion, whatever its match.
        if (criterionTable[row].target.fillsSlot || !texts[row] || texts[row]->empty()) {
            continue;
        }
        const QString name = controlName(window, *controls[row]);
        if (codePage == nullptr) {
            clearCriteria(criteria);
            return name + QStringLiteral(": the directory's code page (%1) is not known here.").arg(dataText.name());
        }
        const LooseContext context{*codePage, criteria.letters, window.surnameMatch().distance, countryCode};
        LooseCriterion criterion;
        if (const std::optional<LooseFault> fault =
                makeLooseCriterion(criterionTable[row], *texts[row], context, criterion)) {
            // Drops the loose criteria already made from earlier rows, so that a refused form
            // leaves none behind.
            clearCriteria(criteria);
            return faultMessage(name, *fault);
        }
        criteria.addLoose(std::move(criterion));
    }
    // collectCriteria has to stay the first operand, as it also fills the slots. With the operands
    // swapped, a form with a loose surname and a picked town would skip the call and search in all
    // towns.
    if (!collectCriteria(texts, criteria) && criteria.loose.empty()) {
        return QString::fromLatin1(noCriterionMessage.data(), static_cast<qsizetype>(noCriterionMessage.size()));
    }
    return std::nullopt;
}

// Takes the texts as the controls show them, not as encoded. startSearch() calls this after
// readSearchForm(), so a phone number typed whole is already split here.
QString formCriteriaText(const MainWindow& window) {
    QStringList criteria;
    for (const CriterionControl& control : window.criterionControls()) {
        QString value;
        if (const auto* edit = qobject_cast<const QLineEdit*>(control.widget)) {
            value = edit->text();
        } else if (const auto* picker = qobject_cast<const QComboBox*>(control.widget)) {
            // The first entry picks none.
            value = picker->currentIndex() > 0 ? picker->currentText() : QString();
        }
        if (!value.isEmpty()) {
            criteria << controlName(window, control) + QStringLiteral(": ") + value;
        }
    }
    return criteria.join(QStringLiteral("; "));
}

}  // namespace quorvale
