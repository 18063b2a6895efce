#include "ui/WindowExposure.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace quorvale {

namespace {

// Ends `loop` at the window's next expose event, or when it is hidden.
class ExposeWatch : public QObject {
public:
    ExposeWatch(QWindow& window, QEventLoop& loop) : window_(window), loop_(loop) {
        window.installEventFilter(this);
        connect(&window, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible) {
                loop_.quit();
            }
        });
    }
    ~ExposeWatch() override { window_.removeEventFilter(this); }
    ExposeWatch(const ExposeWatch&) = delete;
    ExposeWatch& operator=(const ExposeWatch&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The loop ends once this event has been handled: the window paints
        // in its handling.
        if (watched == &window_ && event->type() == QEvent::Expose) {
            loop_.quit();
        }
        return false;
    }

private:
    QWindow& window_;
    QEventLoop& loop_;
};

}  // namespace

bool paintOnceExposed(QWidget& window, std::chrono::milliseconds limit) {
    QWindow* handle = window.windowHandle();
    const QDeadlineTimer deadline(limit);
    // An expose event may leave the window unexposed (covered or unmapped
    // again): the wait goes on to the limit.
    while (handle != nullptr && handle->isVisible() && !handle->isExposed() && !deadline.hasExpired()) {
        QEventLoop loop;
        const ExposeWatch watch(*handle, loop);
        QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()), &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
    QCoreApplication::processEvents();
    window.repaint();
    // The window system draws what it was sent before the caller goes on.
    QGuiApplication::sync();
    return handle != nullptr && handle->isExposed();
}

}  // namespace quorvale
