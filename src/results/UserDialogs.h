#pragma once
// The modal boxes and the file dialog the program shows, behind an interface
// so that tests can answer them without blocking.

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
};

// QMessageBox and QFileDialog.
class StandardDialogs : public UserDialogs {
public:
    void showMessage(QWidget* owner, const QString& caption, const QString& text) override;
    QString chooseSaveFile() override;
};

}  // namespace quorvale
