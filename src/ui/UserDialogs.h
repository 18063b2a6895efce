#pragma once
// The modal boxes, the file dialog and the print preview the program shows,
// behind an interface so that tests can answer them without blocking.

#include <functional>

#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

class QPrinter;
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
    // A print preview, modal, titled `caption`, that has `paint` paint the
    // pages onto each printer it shows or prints to; `paint` returns false
    // when the user cancelled it, which closes the preview. Returns once the
    // preview has closed.
    virtual void showPrintPreview(QWidget* owner, const QString& caption,
                                  const std::function<bool(QPrinter& printer)>& paint) = 0;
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
    // QPrintPreviewDialog: its Print button opens Qt's print dialog, whose
    // "Print to file" writes a PDF.
    void showPrintPreview(QWidget* owner, const QString& caption,
                          const std::function<bool(QPrinter& printer)>& paint) override;

    // The save dialog that askForSaveFile() opened, while it is open.
    QFileDialog* openSaveDialog() const { return saveDialog_.data(); }

private:
    QPointer<QFileDialog> saveDialog_;
};

}  // namespace quorvale
