// The window as a desktop user first sees it: on an X display under a window
// manager, which maps and exposes the window some time after it is shown.
// Run through tests/under_window_manager.sh; skipped on any other platform.

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QtTest>
#include <QWindow>

#include "GuiFixture.h"

using namespace quorvale;
using namespace quorvale::testing;

namespace {

// The pixels of `expected` that `actual` does not show, as a share.
double differingShare(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size()) {
        return 1.0;
    }
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage b = expected.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return static_cast<double>(differing) / (static_cast<double>(a.width()) * a.height());
}

// What the display shows of `widget`, read back from the screen.
QImage onScreen(const QWidget& widget) {
    const QRect area(widget.mapToGlobal(QPoint(0, 0)), widget.size());
    return widget.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

}  // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
            QSKIP("needs an X display with a window manager: run through tests/under_window_manager.sh");
        }
    }

    // The loading text is on the screen, in a painted window, while the
    // tables load: the hook holds the loading until the screen is read.
    void loadingTextIsOnTheScreenWhileTheTablesLoad() {
        ProgramDirectory directory;
        Program* running = nullptr;
        QString statusWhileLoading;
        bool framed = false;
        bool exposed = false;
        double windowDiffers = 1.0;
        double statusDiffers = 1.0;
        ProgramOptions options;
        options.beforeTablesLoad = [&] {
            MainWindow& window = running->window();
            statusWhileLoading = window.statusText().text();
            framed = window.frameGeometry().top() < window.geometry().top();
            exposed = window.windowHandle()->isExposed();
            windowDiffers = differingShare(onScreen(window), window.grab().toImage());
            statusDiffers = differingShare(onScreen(window.statusText()), window.statusText().grab().toImage());
        };
        Program program(directory.path(), std::move(options));
        running = &program;
        program.startUp();

        QCOMPARE(statusWhileLoading, QStringLiteral("Loading Town and Street tables..."));
        QVERIFY2(statusDiffers == 0.0,
                 qPrintable(
                     QStringLiteral("status panel: %1 % of its pixels not on the screen").arg(statusDiffers * 100)));
        QVERIFY2(windowDiffers < 0.001,
                 qPrintable(QStringLiteral("window: %1 % of its pixels not on the screen").arg(windowDiffers * 100)));
        QVERIFY(exposed);
        // Managed by the window manager, not shown as a bare window.
        QVERIFY2(framed, "the window manager gave the window no title bar");
        QCOMPARE(program.window().statusText().text(), QStringLiteral("Not searching"));
        QCOMPARE(program.window().townPicker().count(), 6);
    }

    // Its size is fixed and no maximise box is asked for: the window manager
    // offers no maximising (openbox still draws its button, disabled).
    void theWindowManagerOffersNoMaximising() {
        ProgramDirectory directory;
        Program program(directory.path());
        program.startUp();
        QVERIFY(program.window().windowHandle()->isExposed());
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(program.window().winId()),
                                              QStringLiteral("_NET_WM_ALLOWED_ACTIONS")});
        if (!xprop.waitForFinished() || xprop.exitCode() != 0) {
            QSKIP("needs xprop (x11-utils) to read what the window manager allows");
        }
        const QString allowed = QString::fromLatin1(xprop.readAllStandardOutput());
        QVERIFY2(allowed.contains(QStringLiteral("_NET_WM_ACTION_MINIMIZE")), qPrintable(allowed));
        QVERIFY2(allowed.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")), qPrintable(allowed));
        QVERIFY2(!allowed.contains(QStringLiteral("MAXIMIZE")), qPrintable(allowed));
        QVERIFY2(!allowed.contains(QStringLiteral("_NET_WM_ACTION_RESIZE")), qPrintable(allowed));
    }
};

QTEST_MAIN(WindowManagerTest)
#include "window_manager_test.moc"
