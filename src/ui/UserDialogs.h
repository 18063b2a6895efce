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
    // The save-file dialog, opened in `folder` (the working folder when it
    // is empty); the chosen path, or an empty text when cancelled.
    virtual QString chooseSaveFile(const QString& folder) = 0;
    // The save-file dialog without holding up the caller: `chosen` gets the
    // path once the user has confirmed one and is not called on a cancel.
    // By default chooseSaveFile() answers at once.
    virtual void askForSaveFile(QWidget* owner, const QString& folder,
                                std::function<void(const QString& path)> chosen);
};

// QMessageBox and QFileDialog.
class StandardDialogs : public UserDialogs {
public:
    // Qt's file dialog keeps the user's settings of its own (the last folder
    // visited, a history) in a file of the user's, read by the next run:
    // from here on they go where nothing is kept, as the program keeps no
    // state from one run to the next.
    StandardDialogs();
    ~StandardDialogs() override;
    void showMessage(QWidget* owner, const QString& caption, const QString& text) override;
    // A modal save dialog.
    QString chooseSaveFile(const QString& folder) override;
    // A save dialog that is not modal, with `owner` as its parent: the
    // program goes on (a search keeps running) and its window stays usable
    // while it is open. Asked again while it is open, it comes to the front.
    // `chosen` runs from the event loop once the dialog has closed.
    void askForSaveFile(QWidget* owner, const QString& folder,
                        std::function<void(const QString& path)> chosen) override;

    // The save dialog that askForSaveFile() opened, while it is open.
    QFileDialog* openSaveDialog() const { return saveDialog_.data(); }

private:
    QPointer<QFileDialog> saveDialog_;
};

}  // namespace quorvale
