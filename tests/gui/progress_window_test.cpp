// The progress window of the exports.

#include <QAccessible>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <QWidget>
#include <QWindow>

#include "results/ProgressWindow.h"

using namespace quorvale;

// Each test makes its own main window and ProgressWindow, so nothing is carried from one to the
// next. A ProgressWindow is only the handle: window() is null until it is opened and again once it
// is closed.
class ProgressWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensBesideTheMainWindow() {
        QWidget mainWindow;
        mainWindow.resize(560, 490);
        mainWindow.move(100, 50);
        mainWindow.show();
        ProgressWindow progress(mainWindow);
        QVERIFY(!progress.isOpen());
        progress.openProgress(QStringLiteral("Saving search to disk..."));

        QWidget* window = progress.window();
        QVERIFY(window != nullptr && window->isVisible());
        // The frames' corners are compared, so the height of a title bar does not matter. The
        // offset of 140 centres the 279 wide window over a main window 560 wide: (560 - 279) / 2,
        // rounded down.
        QCOMPARE(window->frameGeometry().topLeft(), mainWindow.frameGeometry().topLeft() + QPoint(140, 260));
        QCOMPARE(window->windowTitle(), QStringLiteral("Saving search to disk..."));
        // The width is the bar's 269 with a margin of 5 on either side.
        QCOMPARE(window->size(), QSize(279, 33));
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags & Qt::Tool);
        QVERIFY(flags & Qt::WindowStaysOnTopHint);
        QVERIFY(flags & Qt::WindowTitleHint);
        // With neither a close button nor a system menu, the title bar gives the user no way to
        // close the window halfway through an export.
        QVERIFY(!(flags & Qt::WindowCloseButtonHint));
        QVERIFY(!(flags & Qt::WindowSystemMenuHint));
        QCOMPARE(window->palette().color(QPalette::Window), QColor(70, 184, 47));

        auto* bar = window->findChild<QProgressBar*>();
        QVERIFY(bar != nullptr);
        QCOMPARE(bar->property("controlId").toInt(), 1008);
        QCOMPARE(bar->geometry(), QRect(5, 5, 269, 24));
        QCOMPARE(bar->maximum(), 100);
        QVERIFY(bar->styleSheet().contains("rgb(31, 90, 19)"));
        progress.setProgress(28);
        QCOMPARE(bar->value(), 28);

        // Opening again changes nothing, not even the caption.
        progress.openProgress(QStringLiteral("Saving selection to clipboard..."));
        QCOMPARE(progress.window(), window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Saving search to disk..."));
        QCOMPARE(bar->value(), 28);

        progress.closeProgress();
        QVERIFY(!progress.isOpen());
    }

    // An export dispatches nothing while it writes: the window must be on
    // the screen when openProgress returns.
    void isOnTheScreenOnceOpened() {
        QWidget mainWindow;
        mainWindow.show();
        // The main window is waited for, the progress window on purpose is not: its exposure is
        // checked straight after openProgress(). A wait added there would process events and hide
        // the very thing this test is about.
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        ProgressWindow progress(mainWindow);
        progress.openProgress(QStringLiteral("Saving search to disk..."));
        QVERIFY(progress.window()->windowHandle() != nullptr);
        QVERIFY(progress.window()->windowHandle()->isExposed());
        progress.closeProgress();
    }

    // A screen reader names the bar after what it shows the progress of.
    void theBarIsNamedAfterTheCaption_data() {
        QTest::addColumn<QString>("caption");
        QTest::newRow("save") << QStringLiteral("Saving search to disk...");
        QTest::newRow("copy") << QStringLiteral("Saving selection to clipboard...");
    }
    void theBarIsNamedAfterTheCaption() {
        QFETCH(QString, caption);
        QWidget mainWindow;
        // The main window is never shown here; the progress window must open all the same.
        ProgressWindow progress(mainWindow);
        progress.openProgress(caption);
        auto* bar = progress.window()->findChild<QProgressBar*>();
        QVERIFY(bar != nullptr);
        // The interface belongs to Qt's accessibility cache, so the test does not delete it.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar);
        QCOMPARE(iface->role(), QAccessible::ProgressBar);
        QCOMPARE(iface->text(QAccessible::Name), caption);
        progress.closeProgress();
    }

    // The cancellable window: a named Cancel button under the bar, modal to
    // the application; its press is what cancelRequested() then answers.
    void cancellableWindowHasCancel() {
        QWidget mainWindow;
        mainWindow.show();
        ProgressWindow progress(mainWindow);
        QVERIFY(!progress.cancelRequested());
        progress.openCancellableProgress(QStringLiteral("Preparing the print..."));
        QWidget* window = progress.window();
        QVERIFY(window != nullptr && window->isVisible());
        // 28 higher than the plain window, to make room for the button. The bar keeps its place;
        // the button's right edge, 199 + 75 = 274, lines up with the bar's, 5 + 269, and 5 stay
        // free below it.
        QCOMPARE(window->size(), QSize(279, 61));
        QCOMPARE(window->windowModality(), Qt::ApplicationModal);
        QCOMPARE(window->findChild<QProgressBar*>()->geometry(), QRect(5, 5, 269, 24));
        QPushButton* cancel = progress.cancelButton();
        QVERIFY(cancel != nullptr);
        QCOMPARE(cancel->parentWidget(), window);
        QCOMPARE(cancel->geometry(), QRect(199, 33, 75, 23));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(cancel);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Cancel"));
        QVERIFY(!progress.cancelRequested());
        // click() emits its signal before it returns, so the answer can be read on the next line
        // without processing events.
        cancel->click();
        QVERIFY(progress.cancelRequested());
        progress.closeProgress();
        // Closing removes the button and forgets the press. Code that wants to know whether the
        // user cancelled must therefore ask before it closes the window, and must not keep the
        // button's pointer beyond this point.
        QVERIFY(progress.cancelButton() == nullptr);
        QVERIFY(!progress.cancelRequested());

        // Opened again, it starts uncancelled; the plain window has no button.
        progress.openCancellableProgress(QStringLiteral("Saving search to disk..."));
        QVERIFY(!progress.cancelRequested());
        progress.closeProgress();
        // A plain window opened after a cancellable one must take over neither its button nor its
        // modality.
        progress.openProgress(QStringLiteral("Saving search to disk..."));
        QVERIFY(progress.cancelButton() == nullptr);
        QVERIFY(progress.window()->findChild<QPushButton*>() == nullptr);
        QCOMPARE(progress.window()->windowModality(), Qt::NonModal);
        progress.closeProgress();
    }

    void closedWindowIgnoresPositionAndClose() {
        QWidget mainWindow;
        ProgressWindow progress(mainWindow);
        // A position set while no window is open is dropped, not kept for the next one: the bar
        // below starts at 0, not at 50. Closing is allowed at any time, also before the first
        // opening and twice in a row.
        progress.setProgress(50);
        progress.closeProgress();
        QVERIFY(!progress.isOpen());
        progress.openProgress(QStringLiteral("Saving search to disk..."));
        QCOMPARE(progress.window()->findChild<QProgressBar*>()->value(), 0);
        progress.closeProgress();
        progress.closeProgress();
        QVERIFY(progress.window() == nullptr);
    }
};

QTEST_MAIN(ProgressWindowTest)
#include "progress_window_test.moc"
