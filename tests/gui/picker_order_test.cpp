// The order quorvale-find lists the towns in is the window's town picker's:
// the core's case folding against Qt's, and the same town file through both
// pickers in several code pages.

#include <QAbstractItemModel>
#include <QComboBox>
#include <QSignalSpy>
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
        windowPicker.flush();
        QCOMPARE(static_cast<std::size_t>(box.count()), offers.offers().size());
        for (int index = 0; index < box.count(); ++index) {
            const TownOffer& offer = offers.offers()[static_cast<std::size_t>(index)];
            QCOMPARE(offer.number, box.itemData(index).toInt());
        }
    }

    // The towns reach the box in one insertion, behind the first entry,
    // which stays current: an insertion per town moved the current entry at
    // each town sorted before it, and every move went to a screen reader as
    // a value change (thousands at start-up). Equal names keep their order.
    void theTownsReachTheBoxInOneInsertion_data() {
        QTest::addColumn<int>("towns");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("5000") << 5000;
    }
    void theTownsReachTheBoxInOneInsertion() {
        QFETCH(int, towns);
        DataText dataText("windows-1252");
        QComboBox box;
        QSignalSpy insertions(box.model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy currentChanges(&box, &QComboBox::currentIndexChanged);
        {
            SortedTownPicker picker(box, dataText);
            for (int number = 1; number <= towns; ++number) {
                // Names that sort in the reverse of their offering, pairs of equal ones.
                picker.addTown("Town " + std::to_string(9999 - (number + 1) / 2), number);
            }
            QCOMPARE(box.count(), 0);
            picker.insertFirstEntry("(Search in all towns)");
        }
        QCOMPARE(box.count(), towns + 1);
        QCOMPARE(insertions.count(), towns == 0 ? 1 : 2);
        QCOMPARE(box.currentIndex(), 0);
        QCOMPARE(box.itemText(0), QStringLiteral("(Search in all towns)"));
        QCOMPARE(box.itemData(0).toInt(), 0);
        for (int index = 2; index < box.count(); ++index) {
            QVERIFY(QString::compare(box.itemText(index - 1), box.itemText(index), Qt::CaseInsensitive) <= 0);
        }
        if (towns >= 2) {
            // The last two offered share the first name; the earlier one first.
            QCOMPARE(box.itemText(1), QString::fromStdString("Town " + std::to_string(9999 - (towns + 1) / 2)));
            const int first = box.itemData(1).toInt();
            const int second = box.itemData(2).toInt();
            QCOMPARE(box.itemText(1), box.itemText(2));
            QVERIFY(first < second);
        }
        QCOMPARE(currentChanges.count(), 0);
    }
};

QTEST_MAIN(PickerOrderTest)
#include "picker_order_test.moc"
