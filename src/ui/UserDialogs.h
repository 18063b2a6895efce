#pragma once
// The modal boxes and the file dialog the program shows, behind an interface
// so that tests can answer them without blocking.

#include <functional>

#include <QFileDialog>
#include <QPointer>
#include <QString>

class QWidget;

namespace quorvale {

class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    // A message box with the text, the caption and an OK button, owned by
    // `owner`; returns when the user has closed it.
    virtual void showMessage(QWidget* owner, const QString& caption, const QString& text) = 0;
    // The save-file dialog; the chosen path, or an empty text when cancelled.
    virtual QString chooseSaveFile() = 0;
    // The save-file dialog without holding up the caller: `chosen` gets the
    // path once the user has confirmed one and is not called on a cancel.
    // By default chooseSaveFile() answers at once.
    virtual void askForSaveFile(QWidget* owner, std::function<void(const QString& path)> chosen);
};

// QMessageBox and QFileDialog.
class StandardDialogs : public UserDialogs {
public:
    ~StandardDialogs() override;
    void showMessage(QWidget* owner, const QString& caption, const QString& text) override;
    // A modal save dialog.
    QString chooseSaveFile() override;
    // A save dialog that is not modal, with `owner` as its parent: the
    // program goes on (a search keeps running) and its window stays usable
    // while it is open. Asked again while it is open, it comes to the front.
    // `chosen` runs from the event loop once the dialog has closed.
    void askForSaveFile(QWidget* owner, std::function<void(const QString& path)> chosen) override;

    // The save dialog that askForSaveFile() opened, while it is open.
    QFileDialog* openSaveDialog() const { return saveDialog_.data(); }

private:
    QPointer<QFileDialog> saveDialog_;
};

}  // namespace quorvale
