#pragma once
// The small window with one progress bar that the exports show while they
// write. At most one is open at a time. Its three operations are virtual so
// that a test can record what an export asks of it.

#include <memory>

#include <QString>

class QWidget;

namespace Ui {
class ProgressWindow;
}

namespace quorvale {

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
    // Position 0 to 100; nothing when the window is closed.
    virtual void setProgress(int position);
    // Nothing when the window is closed.
    virtual void closeProgress();

    bool isOpen() const { return window_ != nullptr; }
    // The open window, or nullptr.
    QWidget* window() const { return window_.get(); }

private:
    QWidget& mainWindow_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<Ui::ProgressWindow> ui_;
};

}  // namespace quorvale
