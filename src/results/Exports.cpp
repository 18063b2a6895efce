#include "results/Exports.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include "export/ExportLine.h"
#include "results/ProgressWindow.h"
#include "results/ResultList.h"
#include "results/ResultListView.h"
#include "ui/DataText.h"
#include "ui/UserDialogs.h"

namespace quorvale {

namespace {

const QString messageCaption = QStringLiteral("Quorvale");

// (done ÷ total) × 100 in double, dividing first, truncated: row 29 of 100 gives 28.
int percentOf(int done, int total) {
    return static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
}

CellTexts rowCells(const ResultList& list, int row) {
    CellTexts cells;
    for (int cell = 0; cell < resultCellCount; ++cell) {
        cells[static_cast<std::size_t>(cell)] = list.cellText(row, cell);
    }
    return cells;
}

QString describeError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

void reportSaveFailure(const ExportContext& context, const QString& path, int error, const QString& consequence) {
    QString text = QStringLiteral("The search could not be saved to \"%1\": %2.").arg(path, describeError(error));
    if (!consequence.isEmpty()) {
        text += QLatin1Char(' ') + consequence;
    }
    context.dialogs.showMessage(&context.mainWindow, messageCaption, text);
}

// Every row the list holds now, written to `path`.
void writeSearch(const ExportContext& context, const QString& path, const std::string& separator) {
    const std::string filePath = QFile::encodeName(path).toStdString();
    ExportFile file;
    if (!file.open(filePath)) {
        reportSaveFailure(context, path, file.error(), QString());
        return;
    }
    ResultList& list = context.list;
    list.publishRows();
    const int rows = list.rowCount();
    context.progress.openProgress(QStringLiteral("Saving search to disk..."));
    for (int row = 0; row < rows; ++row) {
        context.progress.setProgress(percentOf(row, rows));
        if (!file.writeLine(rowCells(list, row), separator)) {
            break;
        }
    }
    context.progress.closeProgress();
    if (file.close()) {
        if (context.saveFolder != nullptr) {
            *context.saveFolder = QFileInfo(path).absolutePath();
        }
        return;
    }
    // Nothing may pass for a saved search. A file that was there before is
    // emptied by the open already; it is left as it is (it may be a device).
    if (file.createdFile() && ::unlink(filePath.c_str()) == 0) {
        reportSaveFailure(context, path, file.error(), QStringLiteral("The unfinished file has been removed."));
    } else {
        reportSaveFailure(context, path, file.error(), QStringLiteral("The file is incomplete."));
    }
}

}  // namespace

int copySelectionToClipboard(const ExportContext& context) {
    ResultList& list = context.list;
    list.publishRows();
    int rowsToScan = list.rowCount();
    if (context.selection.selectedCount() > clipboardRowLimit) {
        context.dialogs.showMessage(
            &context.mainWindow, QStringLiteral("Warning"),
            QStringLiteral("Can't copy more then 5000 items to clipboard, use 'Save Search' to export more items"));
        rowsToScan = clipboardRowLimit;
    }
    // UTF-8 throughout: the separator as the settings hold it, the cells decoded.
    const std::string_view separator = context.settings.clipboardSeparator;
    std::string text;
    std::array<std::string, resultCellCount> decoded;
    const std::vector<bool> selected = context.selection.selectedRows(rowsToScan);
    context.progress.openProgress(QStringLiteral("Saving selection to clipboard..."));
    int copied = 0;
    for (int row = 0; row < rowsToScan; ++row) {
        if (!selected[static_cast<std::size_t>(row)]) {
            continue;
        }
        ++copied;
        context.progress.setProgress(percentOf(row, rowsToScan));
        CellTexts cells;
        for (std::size_t cell = 0; cell < cells.size(); ++cell) {
            decoded[cell] = context.dataText.decodeToUtf8(list.cellText(row, static_cast<int>(cell)));
            cells[cell] = decoded[cell];
        }
        appendExportLine(text, cells, separator, clipboardLineEnd);
    }
    context.progress.closeProgress();
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    return copied;
}

void saveSearchToFile(const ExportContext& context) {
    std::string separator;
    if (!context.dataText.encode(QString::fromStdString(context.settings.fileSeparator), separator)) {
        // Its UTF-8 bytes among the data's would be a file in two code pages.
        context.dialogs.showMessage(&context.mainWindow, messageCaption,
                                    QStringLiteral("The file separator in config.xml holds a character that the "
                                                   "directory's code page (%1) does not have, so the search cannot "
                                                   "be saved.")
                                        .arg(context.dataText.name()));
        return;
    }
    const QString folder = context.saveFolder != nullptr ? *context.saveFolder : QString();
    context.dialogs.askForSaveFile(&context.mainWindow, folder, [context, separator](const QString& path) {
        writeSearch(context, path, separator);
    });
}

}  // namespace quorvale
