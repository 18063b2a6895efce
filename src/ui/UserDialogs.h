#pragma once
// The modal boxes and the file dialog the program shows, behind an interface
// so that tests can answer them without blocking.

#include <functional>

#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace quorvale {

// What the user confirmed in the save dialog: the path as typed, and the
// file type (the name filter) chosen.
struct SaveFileChoice {
    QString path;
    QString nameFilter;
};

class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    // A message box with the text, the caption and an OK button, owned by
    // `owner`; returns when the user has closed it.
    virtual void showMessage(QWidget* owner, const QString& caption, const QString& text) = 0;
    // The save-file dialog, opened in `folder` (the working folder when it
    // is empty), offering the file types `nameFilters`, the first chosen;
    // the choice, whose path is empty when cancelled.
    virtual SaveFileChoice chooseSaveFile(const QString& folder, const QStringList& nameFilters) = 0;
    // The save-file dialog without holding up the caller: `chosen` gets the
    // choice once the user has confirmed a path and is not called on a
    // cancel. By default chooseSaveFile() answers at once.
    virtual void askForSaveFile(QWidget* owner, const QString& folder, const QStringList& nameFilters,
                                std::function<void(const SaveFileChoice& choice)> chosen);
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
    SaveFileChoice chooseSaveFile(const QString& folder, const QStringList& nameFilters) override;
    // A save dialog that is not modal, with `owner` as its parent: the
    // program goes on (a search keeps running) and its window stays usable
    // while it is open. Asked again while it is open, it comes to the front.
    // `chosen` runs from the event loop once the dialog has closed.
    void askForSaveFile(QWidget* owner, const QString& folder, const QStringList& nameFilters,
                        std::function<void(const SaveFileChoice& choice)> chosen) override;

    // The save dialog that askForSaveFile() opened, while it is open.
    QFileDialog* openSaveDialog() const { return saveDialog_.data(); }

private:
    QPointer<QFileDialog> saveDialog_;
};

}  // namespace quorvale
