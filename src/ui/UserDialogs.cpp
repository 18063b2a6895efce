#include "ui/UserDialogs.h"

#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QSettings>

namespace quorvale {

namespace {

// No question before an existing file is replaced, no extension added, and
// the filters, which match their extensions in any case of the letters, the
// first one chosen. Qt's own dialog rather than the desktop's, which may
// match the patterns by case. It opens in `folder`, or the working folder,
// never in one that Qt's dialog remembers from an earlier run.
void setUpSaveDialog(QFileDialog& dialog, const QString& folder, const QStringList& nameFilters) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
    dialog.setDefaultSuffix(QString());
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setNameFilters(nameFilters);
    if (!nameFilters.isEmpty()) {
        dialog.selectNameFilter(nameFilters.constFirst());
    }
    dialog.setDirectory(folder.isEmpty() ? QDir::currentPath() : folder);
}

}  // namespace

void UserDialogs::askForSaveFile(QWidget*, const QString& folder, const QStringList& nameFilters,
                                 std::function<void(const SaveFileChoice&)> chosen) {
    const SaveFileChoice choice = chooseSaveFile(folder, nameFilters);
    if (!choice.path.isEmpty()) {
        chosen(choice);
    }
}

StandardDialogs::StandardDialogs() {
    // No file can be made under /dev/null: Qt's settings are neither read nor written.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
    }
}

StandardDialogs::~StandardDialogs() { delete saveDialog_.data(); }

void StandardDialogs::showMessage(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
    // A window of its own takes no font from its owner: the owner's face, not the desktop's.
    if (owner != nullptr) {
        box.setFont(owner->font());
    }
    box.exec();
}

SaveFileChoice StandardDialogs::chooseSaveFile(const QString& folder, const QStringList& nameFilters) {
    QFileDialog dialog;
    setUpSaveDialog(dialog, folder, nameFilters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return {dialog.selectedFiles().constFirst(), dialog.selectedNameFilter()};
}

void StandardDialogs::askForSaveFile(QWidget* owner, const QString& folder, const QStringList& nameFilters,
                                     std::function<void(const SaveFileChoice&)> chosen) {
    if (saveDialog_ && saveDialog_->isVisible()) {
        saveDialog_->raise();
        saveDialog_->activateWindow();
        return;
    }
    auto* dialog = new QFileDialog(owner);
    setUpSaveDialog(*dialog, folder, nameFilters);
    dialog->setWindowModality(Qt::NonModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, owner, chosen = std::move(chosen)] {
        const QStringList files = dialog->selectedFiles();
        if (files.isEmpty()) {
            return;
        }
        // Answered once the dialog has finished closing, from the event loop:
        // what the answer does is then no longer inside the dialog's own
        // handling, which may end in its deletion.
        QObject* receiver = owner != nullptr ? static_cast<QObject*>(owner) : QCoreApplication::instance();
        QMetaObject::invokeMethod(
            receiver,
            [chosen, choice = SaveFileChoice{files.constFirst(), dialog->selectedNameFilter()}] { chosen(choice); },
            Qt::QueuedConnection);
    });
    saveDialog_ = dialog;
    dialog->show();
    // Not modal, it would otherwise leave the keys with the main window.
    dialog->raise();
    dialog->activateWindow();
}

void StandardDialogs::showPrintPreview(QWidget* owner, const QString& caption,
                                       const std::function<bool(QPrinter&)>& paint) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, owner);
    preview.setWindowTitle(caption);
    preview.setAccessibleName(caption);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&preview, &paint](QPrinter* shown) {
        if (!paint(*shown)) {
            QMetaObject::invokeMethod(&preview, &QDialog::reject, Qt::QueuedConnection);
        }
    });
    preview.exec();
}

}  // namespace quorvale
