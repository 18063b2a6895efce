#include "results/ProgressWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIcon>
#include <QKeySequence>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

#include "ui/WindowColours.h"
#include "ui_progressWindow.h"

namespace quorvale {

namespace {

const QPoint progressWindowOffset(140, 260);
constexpr qint64 exposeWaitMilliseconds = 250;
// How often a cancellable export lets events be processed: often enough for
// the windows to paint and Cancel to answer, seldom enough to cost nothing.
constexpr qint64 eventsEveryMilliseconds = 50;
// The Cancel button, under the bar at the right edge.
const QRect cancelButtonGeometry(199, 33, 75, 23);
const QSize cancellableWindowSize(279, 61);

// A window system such as X11 maps a window and lets it paint only once its
// expose event has come back; an export dispatches nothing while it writes,
// so the window would never appear. Wait for that event, briefly, holding
// back the user's input.
void waitUntilExposed(QWidget& window) {
    QWindow* handle = window.windowHandle();
    QElapsedTimer waited;
    waited.start();
    while (handle != nullptr && !handle->isExposed() && waited.elapsed() < exposeWaitMilliseconds) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    }
}

}  // namespace

int percentOf(int done, int total) {
    return total > 0 ? static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0) : 0;
}

ProgressWindow::ProgressWindow(QWidget& mainWindow) : mainWindow_(mainWindow) {}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::openProgress(const QString& caption) {
    if (window_) {
        return;
    }
    createWindow(caption);
    showWindow();
}

void ProgressWindow::openCancellableProgress(const QString& caption) {
    if (window_) {
        return;
    }
    createWindow(caption);
    window_->setWindowModality(Qt::ApplicationModal);
    window_->setFixedSize(cancellableWindowSize);
    cancelButton_ = new QPushButton(QStringLiteral("&Cancel"), window_.get());
    cancelButton_->setGeometry(cancelButtonGeometry);
    cancelButton_->setAccessibleName(QStringLiteral("Cancel"));
    cancelButton_->setAccessibleDescription(caption);
    QObject::connect(cancelButton_, &QPushButton::clicked, window_.get(), [this] { cancelPressed_ = true; });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window_.get());
    QObject::connect(escape, &QShortcut::activated, cancelButton_, &QPushButton::click);
    cancelPressed_ = false;
    sinceEvents_.invalidate();
    showWindow();
    window_->activateWindow();
    cancelButton_->setFocus();
}

void ProgressWindow::createWindow(const QString& caption) {
    // A small tool window with a caption and no close box, on top of the others.
    window_ = std::make_unique<QWidget>(
        nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    ui_ = std::make_unique<Ui::ProgressWindow>();
    ui_->setupUi(window_.get());
    window_->setWindowTitle(caption);
    // A screen reader names the bar after what it shows the progress of.
    ui_->progressBar->setAccessibleName(caption);
    window_->setWindowIcon(mainWindow_.windowIcon());
    window_->move(mainWindow_.frameGeometry().topLeft() + progressWindowOffset);
    paintAsDialog(*window_);
    styleProgressBar(*ui_->progressBar);
}

void ProgressWindow::showWindow() {
    window_->show();
    waitUntilExposed(*window_);
    // Nothing is dispatched while an export writes: paint now.
    window_->repaint();
}

bool ProgressWindow::cancelRequested() {
    if (!window_) {
        return false;
    }
    if (!sinceEvents_.isValid() || sinceEvents_.elapsed() >= eventsEveryMilliseconds) {
        QCoreApplication::processEvents();
        sinceEvents_.start();
    }
    return cancelPressed_;
}

void ProgressWindow::setProgress(int position) {
    if (!window_ || ui_->progressBar->value() == position) {
        return;
    }
    ui_->progressBar->setValue(position);
    ui_->progressBar->repaint();
}

void ProgressWindow::closeProgress() {
    cancelButton_ = nullptr;
    ui_.reset();
    window_.reset();
}

}  // namespace quorvale
