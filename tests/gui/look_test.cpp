// How the main window looks: the dialog font and its metrics, every text of
// the template whole in its control, the status panel's cut, the controls
// that keep the platform's colours, the focus at start and its mark, the
// menus' and message boxes' face, the logo's pixels, and the list's one-line
// cells.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "app/ControlIds.h"
#include "app/Pictures.h"
#include "GuiFixture.h"
#include "results/ResultList.h"
#include "ui/WindowColours.h"

using namespace quorvale;
using namespace quorvale::testing;

namespace {

const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

// The width a label's text may take: its contents less the indent.
int roomFor(const QLabel& label) { return label.contentsRect().width() - 2 * std::max(0, label.margin()); }

}  // namespace

class LookTest : public QObject, private ProgramFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        makeDirectory();
        startProgram();
    }
    void cleanup() { endProgram(); }

    // The template's 8-point font has dialog base units of 6 x 13 pixels:
    // the average width of the 52 letters and the line height come close.
    void dialogFontHasTheTemplatesMetrics() {
        const QFont font = window().statusText().font();
        QVERIFY2(QFontInfo(font).family() == QStringLiteral("Liberation Sans"),
                 qPrintable("the dialog font is " + QFontInfo(font).family() +
                            "; scripts/install-deps installs fonts-liberation2"));
        QCOMPARE(QFontInfo(font).pixelSize(), dialogFontPixelSize);
        const QFontMetrics metrics(font);
        const double averageWidth = metrics.horizontalAdvance(alphabet) / 52.0;
        QVERIFY2(averageWidth > 5.5 && averageWidth < 6.5, qPrintable(QString::number(averageWidth)));
        QVERIFY2(metrics.height() >= 11 && metrics.height() <= 13, qPrintable(QString::number(metrics.height())));
        // Every control of the dialog has it.
        for (QWidget* widget : window().centralWidget()->findChildren<QWidget*>()) {
            QCOMPARE(QFontInfo(widget->font()).family(), QStringLiteral("Liberation Sans"));
        }
    }

    void everyTextOfTheTemplateFitsItsControl() {
        for (const QLabel* label : window().centralWidget()->findChildren<QLabel*>()) {
            if (label->text().isEmpty() || label == &window().statusText()) {
                continue;
            }
            const QFontMetrics metrics(label->font());
            // Shown without the "&" of its shortcut.
            const QString shown = QString(label->text()).remove(QLatin1Char('&'));
            QVERIFY2(metrics.horizontalAdvance(shown) <= roomFor(*label), qPrintable(label->text()));
            QVERIFY2(metrics.height() <= label->contentsRect().height(), qPrintable(label->text()));
        }
        for (const QString& text : {QStringLiteral("Loading Town and Street tables..."),
                                    QStringLiteral("Not searching"), matchStatusText(9999999)}) {
            QVERIFY2(window().statusText().fontMetrics().horizontalAdvance(text) <= roomFor(window().statusText()),
                     qPrintable(text));
        }
        QPushButton& find = window().findButton();
        for (const QString& caption : {QStringLiteral("Find"), QStringLiteral("Cancel")}) {
            QVERIFY(find.fontMetrics().horizontalAdvance(caption) < find.width() - 8);
        }
        QComboBox& streets = window().streetPicker();
        QVERIFY(streets.fontMetrics().horizontalAdvance(streets.itemText(0)) < streets.width() - 24);
        QComboBox& match = window().surnameMatchPicker();
        for (int entry = 0; entry < match.count(); ++entry) {
            QVERIFY2(match.fontMetrics().horizontalAdvance(match.itemText(entry)) < match.width() - 24,
                     qPrintable(match.itemText(entry)));
        }
        // The check box shows its whole indicator.
        QCheckBox& keep = window().keepResultsBox();
        QStyleOptionButton option;
        option.initFrom(&keep);
        const QRect indicator = keep.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &keep);
        QVERIFY2(keep.rect().contains(indicator), qPrintable(QStringLiteral("%1x%2 at %3,%4")
                                                                 .arg(indicator.width())
                                                                 .arg(indicator.height())
                                                                 .arg(indicator.x())
                                                                 .arg(indicator.y())));
    }

    // Counts up to 9,999,999 show whole and centred; a text too long for the
    // panel starts at its left edge, so that only its end is cut.
    void statusTextIsCentredOrCutAtItsEnd_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fits");
        QTest::newRow("7-digit count") << matchStatusText(9999999) << true;
        QTest::newRow("6-digit count") << matchStatusText(999999) << true;
        QTest::newRow("Not searching") << QStringLiteral("Not searching") << true;
        QTest::newRow("longer than the panel")
            << QStringLiteral("The subscriber file could not be read to its end: input/output error") << false;
    }
    void statusTextIsCentredOrCutAtItsEnd() {
        QFETCH(QString, text);
        QFETCH(bool, fits);
        window().setStatusText(text);
        QLabel& status = window().statusText();
        QCOMPARE(status.text(), text);
        QCOMPARE(status.alignment(), fits ? Qt::Alignment(Qt::AlignCenter) : Qt::AlignLeft | Qt::AlignVCenter);
        // Painted: the first pixels inside the frame hold white text only
        // when the text starts there.
        const QImage image = status.grab().toImage();
        const QRect inside = status.contentsRect();
        bool inkAtTheFirstGlyph = false;
        for (int x = inside.left(); x < inside.left() + 8; ++x) {
            for (int y = inside.top(); y <= inside.bottom(); ++y) {
                inkAtTheFirstGlyph = inkAtTheFirstGlyph || QColor(image.pixel(x, y)).lightness() > 200;
            }
        }
        QCOMPARE(inkAtTheFirstGlyph, !fits);
    }

    void editsPickersButtonAndListKeepTheDefaultColours() {
        for (QWidget* widget : std::initializer_list<QWidget*>{
                 &window().townPicker(), &window().streetPicker(), &window().areaCodeEdit(), &window().numberEdit(),
                 &window().postalCodeEdit(), &window().surnameEdit(), &window().surnameMatchPicker(),
                 &window().firstNameEdit(), &window().findButton(), &window().resultView(),
                 window().resultView().horizontalHeader()}) {
            const QPalette standard = QApplication::palette(widget);
            for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base,
                                                   QPalette::Text, QPalette::Button, QPalette::ButtonText}) {
                QVERIFY2(widget->palette().color(role) == standard.color(role),
                         qPrintable(widget->objectName() + " role " + QString::number(role)));
            }
        }
        // The header right of the last column is painted in the list's
        // colours, not the dialog's green.
        QHeaderView& header = *window().resultView().horizontalHeader();
        const QImage image = header.grab().toImage();
        const int lastEdge = header.sectionViewportPosition(header.logicalIndex(5)) + header.sectionSize(5);
        QVERIFY(lastEdge + 5 < header.width());
        const QColor beyond(image.pixel(lastEdge + 5, header.height() / 2));
        QVERIFY2(beyond != dialogColour && beyond != staticColour, qPrintable(beyond.name()));
        QCOMPARE(beyond, header.palette().color(QPalette::Button));
    }

    void theTownHasTheFocusAtStart() {
        window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
        QCOMPARE(QApplication::focusWidget(), &window().townPicker());
    }

    // The menus and the message boxes are windows of their own: they take
    // the dialog's face all the same.
    void menusAndMessageBoxesUseTheDialogFont() {
        const QFont dialog = window().font();
        for (QAction* menu : window().menuBar()->actions()) {
            QCOMPARE(menu->menu()->font(), dialog);
        }
        QFont shown;
        QMetaObject::invokeMethod(
            this,
            [&shown] {
                QWidget* box = QApplication::activeModalWidget();
                QVERIFY(box != nullptr);
                shown = box->font();
                box->close();
            },
            Qt::QueuedConnection);
        StandardDialogs().showMessage(&window(), QStringLiteral("Quorvale"), QStringLiteral("A message"));
        QCOMPARE(shown, dialog);
    }

    // Drawn for the screen's device pixel ratio, the logo keeps its size in
    // the window and is sharp: twice the pixels at 2x.
    void theLogoIsDrawnForTheDevicePixelRatio() {
        for (const qreal ratio : {1.0, 2.0}) {
            const QPixmap logo = logoPicture(ratio);
            QCOMPARE(logo.devicePixelRatio(), ratio);
            QCOMPARE(logo.deviceIndependentSize(), QSizeF(87, 56));
            QCOMPARE(logo.size(), QSize(qRound(87 * ratio), qRound(56 * ratio)));
        }
        const QPixmap shown = window().centralWidget()->findChild<QLabel*>(QStringLiteral("logo"))->pixmap();
        QCOMPARE(shown.devicePixelRatio(), window().devicePixelRatioF());
    }

    // The focused control has a ring in the dialog's colours around it: a
    // pixel of the text colour next to it, then the dark green; it follows
    // the focus and leaves the form as it was behind it.
    void focusedControlIsRingedInTheDialogsColours_data() {
        QTest::addColumn<int>("controlId");
        QTest::newRow("town picker") << int(townPickerId);
        QTest::newRow("area code") << int(areaCodeEditId);
        QTest::newRow("number") << int(numberEditId);
        QTest::newRow("street picker") << int(streetPickerId);
        QTest::newRow("postal code") << int(postalCodeEditId);
        QTest::newRow("surname") << int(surnameEditId);
        QTest::newRow("keep results") << int(keepResultsBoxId);
        QTest::newRow("find") << int(findButtonId);
        QTest::newRow("list") << int(resultListId);
    }
    void focusedControlIsRingedInTheDialogsColours() {
        QFETCH(int, controlId);
        window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
        QWidget* control = window().control(controlId);
        QVERIFY(control != nullptr);
        QWidget& area = *window().centralWidget();
        // Another control has the focus: the form around this one as it is.
        QWidget& other = controlId == findButtonId ? static_cast<QWidget&>(window().surnameEdit())
                                                   : static_cast<QWidget&>(window().findButton());
        other.setFocus();
        const QImage before = area.grab().toImage();
        control->setFocus();
        QCOMPARE(QApplication::focusWidget(), control);
        const QImage ringed = area.grab().toImage();

        // On each side that lies in the window, across the middle of that side.
        const QRect box = control->geometry();
        struct Side {
            QPoint edge;     // the pixel next to the control
            QPoint outward;  // one pixel further out
        };
        const std::vector<Side> sides = {
            {QPoint(box.left() - 1, box.center().y()), QPoint(-1, 0)},
            {QPoint(box.right() + 1, box.center().y()), QPoint(1, 0)},
            {QPoint(box.center().x(), box.top() - 1), QPoint(0, -1)},
            {QPoint(box.center().x(), box.bottom() + 1), QPoint(0, 1)},
        };
        int sidesSeen = 0;
        for (const Side& side : sides) {
            const QPoint far = side.edge + 2 * side.outward;
            if (!ringed.rect().contains(far)) {
                continue;
            }
            ++sidesSeen;
            QCOMPARE(QColor(ringed.pixel(side.edge)), dialogTextColour);
            QCOMPARE(QColor(ringed.pixel(side.edge + side.outward)), progressChunkColour);
            QCOMPARE(QColor(ringed.pixel(far)), progressChunkColour);
            // Beyond the ring the form is as it was.
            const QPoint beyond = far + side.outward;
            if (ringed.rect().contains(beyond)) {
                QCOMPARE(ringed.pixel(beyond), before.pixel(beyond));
            }
        }
        QVERIFY(sidesSeen >= 3);

        // The ring follows the focus: around this control no more.
        other.setFocus();
        const QImage after = area.grab().toImage();
        for (const Side& side : sides) {
            const QPoint far = side.edge + 2 * side.outward;
            if (after.rect().contains(far)) {
                QCOMPARE(after.pixel(side.edge + side.outward), before.pixel(side.edge + side.outward));
            }
        }
    }

    // Only what the list shows: the bytes stay as they are.
    void aLineBreakInACellShowsAsABlank_data() {
        QTest::addColumn<QByteArray>("firstName");
        QTest::addColumn<QString>("shown");
        QTest::newRow("LF") << QByteArray("Hendrika\nElisabeth") << QStringLiteral("Hendrika Elisabeth  Jansen");
        QTest::newRow("CR LF") << QByteArray("Hendrika\r\nElisabeth") << QStringLiteral("Hendrika Elisabeth  Jansen");
        QTest::newRow("none") << QByteArray("Hendrika") << QStringLiteral("Hendrika  Jansen");
    }
    void aLineBreakInACellShowsAsABlank() {
        QFETCH(QByteArray, firstName);
        QFETCH(QString, shown);
        ResultList& list = program_->resultList();
        const std::string name = firstName.toStdString() + "  Jansen";
        ResultRow row;
        row.cells = {"020-1", name, "zeta", "Station Road", "12", "1234AB"};
        row.hasStreet = true;
        list.appendRow(row);
        list.publishRows();
        QCOMPARE(list.data(list.index(0, 1), Qt::DisplayRole).toString(), shown);
        QCOMPARE(list.cellText(0, 1), std::string_view(name));
    }
};

QTEST_MAIN(LookTest)
#include "look_test.moc"
