// The order quorvale-find lists the towns in is the window's town picker's:
// the core's case folding against Qt's, and the same town file through both
// pickers in several code pages.

#include <QComboBox>
#include <QtTest>

#include <string>
#include <vector>

#include "app/Pickers.h"
#include "base/CodePage.h"
#include "directory/PickerOrder.h"
#include "directory/TownTable.h"
#include "ui/DataText.h"

using namespace quorvale;

class PickerOrderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void foldsEveryCharacterAsQtDoes() {
        int differences = 0;
        for (char32_t code = 0; code <= 0xFFFF; ++code) {
            if (code >= 0xD800 && code < 0xE000) {
                continue;
            }
            const auto character = static_cast<char16_t>(code);
            const char16_t qt = QChar(character).toCaseFolded().unicode();
            if (foldCase(character) != qt && ++differences <= 10) {
                qWarning("U+%04X folds to U+%04X, Qt's fold is U+%04X", unsigned(code), unsigned(foldCase(character)),
                         unsigned(qt));
            }
        }
        QCOMPARE(differences, 0);
    }

    void offersTheTownsInThePickersOrder_data() {
        QTest::addColumn<QString>("codePage");
        for (const char* name : {"windows-1252", "windows-1250", "windows-1251", "windows-1253", "windows-1254",
                                 "ISO-8859-7", "KOI8-R"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }

    void offersTheTownsInThePickersOrder() {
        QFETCH(QString, codePage);
        const std::string codePageName = codePage.toStdString();
        const std::optional<CodePage> page = CodePage::named(codePageName);
        QVERIFY(page.has_value());
        // Every byte above the control characters at the front and inside a
        // name, in both cases of the ASCII letters that follow, so that
        // equal and nearly equal names meet.
        std::vector<std::string> names;
        for (int byte = 0x20; byte <= 0xFF; ++byte) {
            if (byte == ';' || byte == 0x7F) {
                continue;
            }
            const char c = static_cast<char>(byte);
            names.push_back(std::string(1, c) + "ab");
            names.push_back(std::string("a") + c + "B");
            names.push_back(std::string("A") + c + "b");
        }
        DataText dataText(codePageName);
        QComboBox box;
        SortedTownPicker windowPicker(box, dataText);
        TownOffers offers(*page);
        for (std::size_t i = 0; i < names.size(); ++i) {
            windowPicker.addTown(names[i], static_cast<int>(i) + 1);
            offers.addTown(names[i], static_cast<int>(i) + 1);
        }
        QCOMPARE(static_cast<std::size_t>(box.count()), offers.offers().size());
        for (int index = 0; index < box.count(); ++index) {
            const TownOffer& offer = offers.offers()[static_cast<std::size_t>(index)];
            QCOMPARE(offer.number, box.itemData(index).toInt());
        }
    }
};

QTEST_MAIN(PickerOrderTest)
#include "picker_order_test.moc"
