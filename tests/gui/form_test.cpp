// The search form: the town and street pickers, the postal-code filter and
// the digits-only phone edits, through the real widgets.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include "GuiFixture.h"

using namespace quorvale;
using namespace quorvale::testing;

namespace {

QStringList entries(const QComboBox& box) {
    QStringList texts;
    for (int index = 0; index < box.count(); ++index) {
        texts << box.itemText(index);
    }
    return texts;
}

int entryOf(const QComboBox& box, const QString& text) {
    const int index = box.findText(text);
    if (index < 0) {
        qFatal("no entry %s", qPrintable(text));
    }
    return index;
}

}  // namespace

class FormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        directory_ = std::make_unique<ProgramDirectory>();
        program_ = std::make_unique<Program>(directory_->path());
        program_->startUp();
    }
    void cleanup() {
        program_.reset();
        directory_.reset();
    }

    void townsAreSortedWithoutCaseAndTheFirstSevenLinesNotOffered() {
        const QComboBox& towns = program_->window().townPicker();
        QCOMPARE(entries(towns), QStringList({"(Search in all towns)", "Alpha", "beta", "delta", "Gamma", "zeta"}));
        QCOMPARE(towns.currentIndex(), 0);
        QCOMPARE(towns.itemData(0).toInt(), 0);
        QCOMPARE(towns.itemData(entryOf(towns, "zeta")).toInt(), 10);
        QCOMPARE(towns.itemData(entryOf(towns, "Gamma")).toInt(), 13);
        // The hidden header lines still name their towns in the table.
        QCOMPARE(program_->state().towns->record(3)->name, std::string("Hidden Three"));
    }

    void pickingATownListsItsStreetsInListOrder() {
        QComboBox& towns = program_->window().townPicker();
        QComboBox& streets = program_->window().streetPicker();
        towns.setCurrentIndex(entryOf(towns, "zeta"));
        QCOMPARE(entries(streets),
                 QStringList({"(Search in all streets)", "Station Road", "Abbey Lane", "Mill Street"}));
        QCOMPARE(streets.currentIndex(), 0);

        streets.setCurrentIndex(2);
        towns.setCurrentIndex(entryOf(towns, "Alpha"));
        QCOMPARE(entries(streets), QStringList({"(Search in all streets)", "High Street"}));
        QCOMPARE(streets.currentIndex(), 0);

        towns.setCurrentIndex(entryOf(towns, "beta"));  // a town without streets
        QCOMPARE(entries(streets), QStringList({"(Search in all streets)"}));

        towns.setCurrentIndex(entryOf(towns, "zeta"));
        towns.setCurrentIndex(0);
        QCOMPARE(entries(streets), QStringList({"(Search in all streets)"}));
    }

    void theKeyboardPicksATownToo() {
        QComboBox& towns = program_->window().townPicker();
        towns.setCurrentIndex(entryOf(towns, "Gamma"));
        QTest::keyClick(&towns, Qt::Key_Down);
        QCOMPARE(towns.currentText(), QStringLiteral("zeta"));
        QCOMPARE(program_->window().streetPicker().count(), 4);
    }

    void postalCodeRefusesTypedSpacesAndASeventhCharacter() {
        QLineEdit& postalCode = program_->window().postalCodeEdit();
        QTest::keyClicks(&postalCode, "ab 1 2");
        QCOMPARE(postalCode.text(), QStringLiteral("AB12"));
        QTest::keyClicks(&postalCode, "cdef");
        QCOMPARE(postalCode.text(), QStringLiteral("AB12CD"));
    }

    void pastedPostalCodeKeepsItsSpacesButTheLimitAndUpperCase() {
        QLineEdit& postalCode = program_->window().postalCodeEdit();
        QGuiApplication::clipboard()->setText(QStringLiteral("1a b2cd9"));
        postalCode.paste();
        QCOMPARE(postalCode.text(), QStringLiteral("1A B2C"));
    }

    // Upper case only where the data code page has the capital: Greek "Μ"
    // for "µ" is not in windows-1252, and Find would refuse it.
    void postalCodeUpperCaseKeepsToTheCodePage_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ASCII letters") << QStringLiteral("ab") << QStringLiteral("AB");
        QTest::newRow("micro sign stays") << QStringLiteral("1µ") << QStringLiteral("1µ");
        QTest::newRow("a-umlaut") << QStringLiteral("ä") << QStringLiteral("Ä");
        QTest::newRow("y-diaeresis to its capital at 0x9F") << QStringLiteral("ÿ") << QStringLiteral("Ÿ");
        QTest::newRow("sharp s has no capital") << QStringLiteral("ß") << QStringLiteral("ß");
    }
    void postalCodeUpperCaseKeepsToTheCodePage() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QLineEdit& postalCode = program_->window().postalCodeEdit();
        for (const QChar character : typed) {
            QTest::sendKeyEvent(QTest::Click, &postalCode, Qt::Key_unknown, QString(character), Qt::NoModifier);
        }
        QCOMPARE(postalCode.text(), shown);
        std::string bytes;
        QVERIFY(program_->dataText().encode(postalCode.text(), bytes));
    }

    void phoneEditsTakeDigitsOnly_data() {
        QTest::addColumn<bool>("areaCode");
        QTest::newRow("area code") << true;
        QTest::newRow("number") << false;
    }
    void phoneEditsTakeDigitsOnly() {
        QFETCH(bool, areaCode);
        QLineEdit& edit = areaCode ? program_->window().areaCodeEdit() : program_->window().numberEdit();
        QTest::keyClicks(&edit, "0a2 -x0+9");
        QCOMPARE(edit.text(), QStringLiteral("0209"));
        QGuiApplication::clipboard()->setText(QStringLiteral("12-34"));
        edit.paste();
        QCOMPARE(edit.text(), QStringLiteral("0209"));
    }

    void surnameIsTakenAsTyped() {
        QLineEdit& surname = program_->window().surnameEdit();
        QTest::keyClicks(&surname, " de Vries ");
        QCOMPARE(surname.text(), QStringLiteral(" de Vries "));
    }

private:
    std::unique_ptr<ProgramDirectory> directory_;
    std::unique_ptr<Program> program_;
};

QTEST_MAIN(FormTest)
#include "form_test.moc"
