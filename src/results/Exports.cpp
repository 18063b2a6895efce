#include "results/Exports.h"

#include <array>
#include <string>
#include <string_view>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

#include "results/DataText.h"
#include "results/ExportLine.h"
#include "results/ProgressWindow.h"
#include "results/ResultList.h"
#include "results/UserDialogs.h"

namespace quorvale {

namespace {

int percentOf(int done, int total) {
    return static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
}

std::array<std::string_view, resultCellCount> rowCells(const ResultList& list, int row) {
    std::array<std::string_view, resultCellCount> cells;
    for (int cell = 0; cell < resultCellCount; ++cell) {
        cells[static_cast<std::size_t>(cell)] = list.cellText(row, cell);
    }
    return cells;
}

}  // namespace

void copySelectionToClipboard(const ExportContext& context) {
    ResultList& list = context.list;
    list.publishRows();
    int rowsToScan = list.rowCount();
    if (list.selectedCount() > clipboardRowLimit) {
        context.dialogs.showMessage(
            &context.mainWindow, QStringLiteral("Warning"),
            QStringLiteral("Can't copy more then 5000 items to clipboard, use 'Save Search' to export more items"));
        rowsToScan = clipboardRowLimit;
    }
    const QString separator = QString::fromStdString(context.settings.clipboardSeparator);
    QString text;
    context.progress.openProgress(QStringLiteral("Saving selection to clipboard..."));
    for (int row = 0; row < rowsToScan; ++row) {
        if (!list.isRowSelected(row)) {
            continue;
        }
        context.progress.setProgress(percentOf(row, rowsToScan));
        for (int cell = 0; cell < resultCellCount; ++cell) {
            if (cell > 0) {
                text += separator;
            }
            text += context.dataText.decode(list.cellText(row, cell));
        }
        text += QLatin1Char('\n');
    }
    context.progress.closeProgress();
    QGuiApplication::clipboard()->setText(text);
}

void saveSearchToFile(const ExportContext& context) {
    const QString path = context.dialogs.chooseSaveFile();
    if (path.isEmpty()) {
        return;
    }
    ExportFile file;
    if (!file.open(QFile::encodeName(path).toStdString())) {
        return;
    }
    std::string separator;
    if (!context.dataText.encode(QString::fromStdString(context.settings.fileSeparator), separator)) {
        separator = context.settings.fileSeparator;
    }
    ResultList& list = context.list;
    list.publishRows();
    const int rows = list.rowCount();
    context.progress.openProgress(QStringLiteral("Saving search to disk..."));
    for (int row = 0; row < rows; ++row) {
        context.progress.setProgress(percentOf(row, rows));
        file.writeLine(rowCells(list, row), separator);
    }
    context.progress.closeProgress();
    file.close();
}

}  // namespace quorvale
