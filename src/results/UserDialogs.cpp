/*
 * Shows the message box and the save dialog with Qt's own widgets, each call returning only after
 * the user has closed the dialog.
 */
#include "results/UserDialogs.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>

namespace quorvale {

void StandardDialogs::showMessage(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

QString StandardDialogs::chooseSaveFile() {
    // No owner and not modal: the main window stays usable while it is open.
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An existing file's path is returned without a question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(QStringLiteral("Delimited file (*.txt)"));
    dialog.setWindowModality(Qt::NonModal);
    // show() returns at once, so this local loop waits; `finished` comes on accept and on cancel
    // alike.
    QEventLoop loop;
    QObject::connect(&dialog, &QFileDialog::finished, &loop, &QEventLoop::quit);
    dialog.show();
    loop.exec();
    if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace quorvale
