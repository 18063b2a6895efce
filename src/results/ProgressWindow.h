#pragma once
// The small window with one progress bar that the exports show while they
// write, and a Cancel button under it for the exports that can be
// cancelled. At most one is open at a time. Its operations are virtual so
// that a test can record what an export asks of it, and press Cancel.

#include <memory>

#include <QElapsedTimer>
#include <QString>

class QPushButton;
class QWidget;

namespace Ui {
class ProgressWindow;
}

namespace quorvale {

// The bar's position for `done` of `total`: (done ÷ total) × 100 in double,
// dividing first, truncated (row 29 of 100 gives 28); 0 when total is 0.
int percentOf(int done, int total);

class ProgressWindow {
public:
    // `mainWindow` gives the position at which the window opens.
    explicit ProgressWindow(QWidget& mainWindow);
    virtual ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // Opens the window 140 pixels right of and 260 pixels below the main
    // window's top-left corner and paints it at once. Does nothing when the
    // window is open already, not even to its caption.
    virtual void openProgress(const QString& caption);
    // The same with a Cancel button under the bar (Escape presses it too),
    // modal to the application: while the export lets events be processed
    // (cancelRequested), the windows paint and Cancel can be pressed, and no
    // other input reaches the program.
    virtual void openCancellableProgress(const QString& caption);
    // Lets pending events be processed, at most every 50 ms; true once Cancel
    // has been pressed. False while the window is closed.
    virtual bool cancelRequested();
    // Position 0 to 100; nothing when the window is closed.
    virtual void setProgress(int position);
    // Nothing when the window is closed.
    virtual void closeProgress();

    bool isOpen() const { return window_ != nullptr; }
    // The open window, or nullptr.
    QWidget* window() const { return window_.get(); }
    // Its Cancel button, while a cancellable window is open.
    QPushButton* cancelButton() const { return cancelButton_; }

private:
    void createWindow(const QString& caption);
    void showWindow();

    QWidget& mainWindow_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<Ui::ProgressWindow> ui_;
    QPushButton* cancelButton_ = nullptr;
    bool cancelPressed_ = false;
    QElapsedTimer sinceEvents_;
};

}  // namespace quorvale
