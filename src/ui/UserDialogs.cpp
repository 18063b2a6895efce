#include "ui/UserDialogs.h"

#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>

namespace quorvale {

namespace {

// No question before an existing file is replaced, no extension added, and
// the one filter, which matches .txt in any case of its letters. Qt's own
// dialog rather than the desktop's, which may match the pattern by case.
// It opens in `folder`, or the working folder, never in one that Qt's
// dialog remembers from an earlier run.
void setUpSaveDialog(QFileDialog& dialog, const QString& folder) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
    dialog.setDefaultSuffix(QString());
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setNameFilter(QStringLiteral("Delimited file (*.txt)"));
    dialog.setDirectory(folder.isEmpty() ? QDir::currentPath() : folder);
}

}  // namespace

void UserDialogs::askForSaveFile(QWidget*, const QString& folder, std::function<void(const QString&)> chosen) {
    const QString path = chooseSaveFile(folder);
    if (!path.isEmpty()) {
        chosen(path);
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
    box.exec();
}

QString StandardDialogs::chooseSaveFile(const QString& folder) {
    QFileDialog dialog;
    setUpSaveDialog(dialog, folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

void StandardDialogs::askForSaveFile(QWidget* owner, const QString& folder,
                                     std::function<void(const QString&)> chosen) {
    if (saveDialog_ && saveDialog_->isVisible()) {
        saveDialog_->raise();
        saveDialog_->activateWindow();
        return;
    }
    auto* dialog = new QFileDialog(owner);
    setUpSaveDialog(*dialog, folder);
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
            receiver, [chosen, path = files.constFirst()] { chosen(path); }, Qt::QueuedConnection);
    });
    saveDialog_ = dialog;
    dialog->show();
    // Not modal, it would otherwise leave the keys with the main window.
    dialog->raise();
    dialog->activateWindow();
}

}  // namespace quorvale
