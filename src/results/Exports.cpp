/*
 * Carries the result list out of the window, as text on the clipboard or as a file. Both ways have
 * the list publish its rows, fix the row count and then walk the rows under a progress window. A
 * file takes one of two paths once the save dialog has answered: delimited text goes straight into
 * the named file, in the list's own cell order, while csv and xlsx go through a row sink into an
 * OutputFile, in display order, and count as saved only after its commit.
 */
#include "results/Exports.h"

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include "export/ExportLine.h"
#include "export/OutputFile.h"
#include "export/RowFormatTable.h"
#include "export/WritingRowSink.h"
#include "export/XlsxBook.h"
#include "results/ProgressWindow.h"
#include "results/ResultList.h"
#include "results/ResultListView.h"
#include "ui/DataText.h"
#include "ui/UserDialogs.h"

namespace quorvale {

namespace {

const QString messageCaption = QStringLiteral("Quorvale");

// Closes `output` on a thread of its own while the events are processed: the
// workbook's zip of a million rows takes seconds, and meanwhile the windows
// paint and the progress window's Cancel can be pressed.
bool closeWithEventsProcessed(FormattedOutput& output) {
    QEventLoop loop;
    bool closed = false;
    std::thread writer([&output, &closed, &loop] {
        closed = output.close();
        // The quit is queued to the loop's own thread, so a close that ends before exec has begun
        // is not lost: the event waits until the loop runs. A direct call that early would have no
        // effect, and exec would not return.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The join comes before closed is read and before loop and closed go out of scope, as the
    // thread uses both by reference.
    writer.join();
    return closed;
}

// The cells come in the list's own order, from 0 up, not in the display order that ShownColumns
// gives the csv and xlsx files.
CellTexts rowCells(const ResultList& list, int row) {
    CellTexts cells;
    for (int cell = 0; cell < resultCellCount; ++cell) {
        cells[static_cast<std::size_t>(cell)] = list.cellText(row, cell);
    }
    return cells;
}

// strerror gives its text in the encoding of the locale, hence fromLocal8Bit.
QString describeError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

void reportSaveFailure(const ExportContext& context, const QString& path, const QString& reason,
                       const QString& consequence) {
    // Both texts go in with one call of arg, so that a path which itself holds %2 stays as it is.
    // With two calls in a row the second would put the reason into the path as well.
    QString text = QStringLiteral("The search could not be saved to \"%1\": %2.").arg(path, reason);
    if (!consequence.isEmpty()) {
        text += QLatin1Char(' ') + consequence;
    }
    context.dialogs.showMessage(&context.mainWindow, messageCaption, text);
}

void rememberSaveFolder(const ExportContext& context, const QString& path) {
    // A null saveFolder means that no folder is kept. Both writers call this only after a save has
    // succeeded, so a failed or cancelled one leaves the remembered folder alone.
    if (context.saveFolder != nullptr) {
        *context.saveFolder = QFileInfo(path).absolutePath();
    }
}

// Every row the list holds now, written to `path`.
void writeSearch(const ExportContext& context, const QString& path, const std::string& separator) {
    const std::string filePath = QFile::encodeName(path).toStdString();
    ExportFile file;
    if (!file.open(filePath)) {
        reportSaveFailure(context, path, describeError(file.error()), QString());
        return;
    }
    ResultList& list = context.list;
    list.publishRows();
    // The count is taken once, after the publishing, and bounds the whole loop; with no rows the
    // loop is skipped and the close alone decides.
    const int rows = list.rowCount();
    context.progress.openProgress(QStringLiteral("Saving search to disk..."));
    for (int row = 0; row < rows; ++row) {
        context.progress.setProgress(percentOf(row, rows));
        // A line that fails only ends the loop. Whether the search counts as saved is decided by
        // the close below.
        if (!file.writeLine(rowCells(list, row), separator)) {
            break;
        }
    }
    context.progress.closeProgress();
    if (file.close()) {
        rememberSaveFolder(context, path);
        return;
    }
    // Nothing may pass for a saved search. A file that was there before is
    // emptied by the open already; it is left as it is (it may be a device).
    if (file.createdFile() && ::unlink(filePath.c_str()) == 0) {
        reportSaveFailure(context, path, describeError(file.error()),
                          QStringLiteral("The unfinished file has been removed."));
    } else {
        reportSaveFailure(context, path, describeError(file.error()), QStringLiteral("The file is incomplete."));
    }
}

// The format a file type writes; none: the delimited text.
std::optional<RowFormat> formatOfType(const QString& nameFilter) {
    // The types are told apart by their place in saveFileTypes, so a change of order there must be
    // made here too. Any other filter means delimited text.
    if (nameFilter == saveFileTypes[1]) {
        return RowFormat::xlsx;
    }
    if (nameFilter == saveFileTypes[2]) {
        return RowFormat::csv;
    }
    return std::nullopt;
}

// A known extension sets the format; any other name takes the type's.
std::optional<RowFormat> formatOfChoice(const SaveFileChoice& choice) {
    // The suffix is what follows the last dot, in lower case: List.XLSX becomes a workbook even
    // under the csv type, and list.dat under the csv type is written as csv.
    const QString extension = QFileInfo(choice.path).suffix().toLower();
    // Answered here rather than left to the type, so that a .txt name stays delimited text
    // whatever type is selected.
    if (extension == QLatin1String("txt")) {
        return std::nullopt;
    }
    if (extension == QLatin1String("xlsx")) {
        return RowFormat::xlsx;
    }
    if (extension == QLatin1String("csv")) {
        return RowFormat::csv;
    }
    return formatOfType(choice.nameFilter);
}

// The list's columns as it shows them: cells in display order, their titles.
struct ShownColumns {
    explicit ShownColumns(const AppSettings& settings) : order(columnDisplayOrder(settings)) {
        for (std::size_t place = 0; place < order.size(); ++place) {
            // The settings hold the columns by cell, the titles go by place: if order[0] is 3, the
            // first title is the name of settings.columns[3].
            titles[place] = settings.columns[static_cast<std::size_t>(order[place])].name;
            titleViews[place] = titles[place];
        }
    }
    RowColumns rowColumns() const { return {{}, titleViews}; }

    std::array<ResultCell, resultCellCount> order;
    std::array<std::string, resultCellCount> titles;
    // These views point into titles of the same object. A copy's views would still point at the
    // first object's strings, so the object is built once and must outlive whatever uses
    // rowColumns().
    std::array<std::string_view, resultCellCount> titleViews;
};

// Every row the list holds now, in `format`, written whole or not at all.
void writeFormattedSearch(const ExportContext& context, const QString& path, RowFormat format) {
    // Checked before the target is opened, so that a missing code page leaves the disk untouched.
    const CodePage* codePage = context.dataText.codePage();
    if (codePage == nullptr) {
        reportSaveFailure(context, path, QStringLiteral("no table of the code page %1").arg(context.dataText.name()),
                          QString());
        return;
    }
    OutputFile target;
    if (!target.open(QFile::encodeName(path).toStdString())) {
        reportSaveFailure(context, path, describeError(target.error()), QString());
        return;
    }
    // Declared before the book and the sink, and so destroyed after them, since both are given
    // views of its titles.
    const ShownColumns columns(context.settings);
    ExportFile file;
    XlsxBook book(columns.rowColumns());
    // The rows go through this pointer whatever the format. The book opens the target's written
    // path itself, while the plain file takes over the descriptor that the target has already
    // opened.
    FormattedOutput* output = &file;
    if (format == RowFormat::xlsx) {
        const std::string written = target.writtenPath();
        if (!book.open(written, QFileInfo(QString::fromStdString(written)).absolutePath().toStdString())) {
            target.discard();
            reportSaveFailure(context, path, QString::fromStdString(book.errorText()), QString());
            return;
        }
        output = &book;
    } else {
        file.adopt(target.descriptor());
    }
    std::string buffer;
    const std::unique_ptr<FormattedRowSink> sink = makeRowSink(format, buffer, *codePage, {}, columns.rowColumns());
    // The header waits in the buffer and leaves with the first rows, or by itself in the last
    // write when the list is empty.
    sink->appendHeader();
    ResultList& list = context.list;
    list.publishRows();
    const int rows = list.rowCount();
    context.progress.openCancellableProgress(QStringLiteral("Saving search to disk..."));
    bool cancelled = false;
    std::array<std::string_view, resultCellCount> cells;
    for (int row = 0; row < rows; ++row) {
        context.progress.setProgress(percentOf(row, rows));
        // Asked before each row, so that a cancelled save adds no further row.
        if (context.progress.cancelRequested()) {
            cancelled = true;
            break;
        }
        for (std::size_t place = 0; place < cells.size(); ++place) {
            cells[place] = list.cellText(row, columns.order[place]);
        }
        sink->appendCells(cells);
        // The sink only appends to the buffer; it is emptied here whenever it reaches the
        // threshold, which keeps a long list from piling up in memory. What remains below the
        // threshold is written after the loop.
        if (buffer.size() >= WritingRowSink::defaultThreshold) {
            if (!output->write(buffer)) {
                break;
            }
            buffer.clear();
        }
    }
    if (!cancelled) {
        output->write(buffer);
    }
    // A cancelled save skips the close, as its output is discarded anyway. Only the workbook is
    // closed on a thread; the csv is closed directly.
    const bool closed =
        !cancelled && (format == RowFormat::xlsx ? closeWithEventsProcessed(*output) : output->close());
    // Cancel may have been pressed while the workbook was being finished.
    if (!cancelled && format == RowFormat::xlsx && context.progress.cancelRequested()) {
        cancelled = true;
    }
    context.progress.closeProgress();
    if (cancelled) {
        target.discard();
        return;
    }
    if (!closed) {
        target.discard();
        reportSaveFailure(context, path, QString::fromStdString(output->errorText()),
                          QStringLiteral("The file has been left as it was."));
        return;
    }
    // The last step that can fail. The cancel and the failed close have returned by now, so only a
    // finished output gets this far.
    if (!target.commit()) {
        reportSaveFailure(context, path, describeError(target.error()),
                          QStringLiteral("The file has been left as it was."));
        return;
    }
    rememberSaveFolder(context, path);
}

}  // namespace

int copySelectionToClipboard(const ExportContext& context) {
    ResultList& list = context.list;
    list.publishRows();
    int rowsToScan = list.rowCount();
    // Exactly the limit is still copied without a warning. The message spells out its own 5000,
    // which has to agree with clipboardRowLimit.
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
    // Indexed by row number below, so it has to cover every row up to rowsToScan.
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
            // The decoded strings are reused from row to row, so the line is appended before the
            // next row overwrites them.
            decoded[cell] = context.dataText.decodeToUtf8(list.cellText(row, static_cast<int>(cell)));
            cells[cell] = decoded[cell];
        }
        appendExportLine(text, cells, separator, clipboardLineEnd);
    }
    context.progress.closeProgress();
    // With nothing selected the text is empty and still replaces what the clipboard held.
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    return copied;
}

void saveSearchToFile(const ExportContext& context) {
    std::string separator;
    // Encoded before the dialog opens, so that the user is not asked for a name that could not be
    // used. The check holds for all formats, though only writeSearch takes the separator.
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
    context.dialogs.askForSaveFile(&context.mainWindow, folder, saveFileTypes,
                                   [context, separator](const SaveFileChoice& choice) {
                                       // The context and the separator are captured by value, so
                                       // this does not rely on the locals of saveSearchToFile. No
                                       // format means delimited text.
                                       if (const std::optional<RowFormat> format = formatOfChoice(choice)) {
                                           writeFormattedSearch(context, choice.path, *format);
                                       } else {
                                           writeSearch(context, choice.path, separator);
                                       }
                                   });
}

}  // namespace quorvale
