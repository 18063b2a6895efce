// What a screen reader learns of the window, through Qt's accessibility
// interfaces: each control's name, the list's headers and cells, and the
// status panel's changes.

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableView>
#include <QtTest>

#include "GuiFixture.h"

using namespace quorvale;
using namespace quorvale::testing;

namespace {

QString nameOf(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface != nullptr ? iface->text(QAccessible::Name) : QStringLiteral("(no interface)");
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The interfaces are only built while a reader is active.
        QAccessible::setActive(true);
    }
    void init() {
        directory_ = std::make_unique<ProgramDirectory>(subscribers(30, {"Smith", "Jones"}));
        program_ = std::make_unique<Program>(directory_->path(), ProgramOptions{.scanWindowSize = 256, .refreshInterval = std::chrono::nanoseconds(0)});
        program_->startUp();
    }
    void cleanup() {
        program_.reset();
        directory_.reset();
    }

    void everyControlHasAName_data() {
        QTest::addColumn<int>("controlId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::newRow("town") << int(townPickerId) << "Town" << int(QAccessible::ComboBox);
        QTest::newRow("area code") << int(areaCodeEditId) << "Phone area code" << int(QAccessible::EditableText);
        QTest::newRow("number") << int(numberEditId) << "Phone number" << int(QAccessible::EditableText);
        QTest::newRow("street") << int(streetPickerId) << "Street" << int(QAccessible::ComboBox);
        QTest::newRow("postal code") << int(postalCodeEditId) << "Postal code" << int(QAccessible::EditableText);
        QTest::newRow("surname") << int(surnameEditId) << "Surname" << int(QAccessible::EditableText);
        QTest::newRow("keep results") << int(keepResultsBoxId) << "Keep results" << int(QAccessible::CheckBox);
        QTest::newRow("find") << int(findButtonId) << "Find" << int(QAccessible::Button);
        QTest::newRow("list") << int(resultListId) << "Results" << int(QAccessible::Table);
        QTest::newRow("progress") << int(progressBarId) << "Search progress" << int(QAccessible::ProgressBar);
        QTest::newRow("status") << int(statusTextId) << "Not searching" << int(QAccessible::StaticText);
    }
    void everyControlHasAName() {
        QFETCH(int, controlId);
        QFETCH(QString, name);
        QFETCH(int, role);
        QWidget* control = program_->window().control(controlId);
        QVERIFY(control != nullptr);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
        QVERIFY(iface != nullptr);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(int(iface->role()), role);
    }

    // A picker's name stays its label's; the picked entry is its value.
    void pickersKeepTheirNameWhenAnEntryIsPicked() {
        QComboBox& towns = program_->window().townPicker();
        towns.setCurrentIndex(towns.findText("zeta"));
        QCOMPARE(nameOf(&towns), QStringLiteral("Town"));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&towns);
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("zeta"));
    }

    void headersCarryTheirTitlesAndCellsTheirText() {
        program_->window().surnameEdit().setText(QStringLiteral("Smith"));
        program_->dispatchCommand(findButtonId);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&program_->window().resultView());
        QAccessibleTableInterface* table = list->tableInterface();
        QVERIFY(table != nullptr);
        QCOMPARE(table->columnCount(), int(resultCellCount));
        QCOMPARE(table->rowCount(), 15);
        const QStringList titles = configuredTitles();
        const QStringList firstRow = {"020-100000", "Anna  Smith", "zeta", "Station Road", "-", "1000AB"};
        for (int column = 0; column < firstRow.size(); ++column) {
            QAccessibleInterface* cell = table->cellAt(0, column);
            QVERIFY(cell != nullptr);
            QCOMPARE(cell->text(QAccessible::Name), firstRow[column]);
            const QList<QAccessibleInterface*> headers = cell->tableCellInterface()->columnHeaderCells();
            // Qt 6.4 makes these without keeping them: in the cache they are
            // freed with it instead of leaking.
            for (QAccessibleInterface* header : headers) {
                QAccessible::registerAccessibleInterface(header);
            }
            QCOMPARE(headers.size(), 1);
            QCOMPARE(headers[0]->text(QAccessible::Name), titles[column]);
            QCOMPARE(headers[0]->role(), QAccessible::ColumnHeader);
        }
        QCOMPARE(table->cellAt(14, 0)->text(QAccessible::Name), QStringLiteral("020-100028"));
    }

    // The status panel's name is the text it shows at every turn of a search.
    // (The change events that carry it to a reader need an accessibility
    // bus: tests/atspi_check.py follows them.)
    void statusNameFollowsItsText() {
        QLabel& status = program_->window().statusText();
        program_->window().surnameEdit().setText(QStringLiteral("Smith"));
        std::vector<QString> named;
        EveryTurn watch(*program_, [&](int) {
            QCOMPARE(nameOf(&status), status.text());
            named.push_back(nameOf(&status));
        });
        program_->dispatchCommand(findButtonId);
        QVERIFY(named.size() > 2);
        QCOMPARE(named.front(), QStringLiteral("0 records matching your search criteria"));
        QCOMPARE(nameOf(&status), QStringLiteral("15 records matching your search criteria"));
    }

private:
    std::unique_ptr<ProgramDirectory> directory_;
    std::unique_ptr<Program> program_;
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
