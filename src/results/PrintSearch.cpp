/*
 * Prints the result list as a table: rows, columns and titles are fixed once in a PrintedList,
 * then laid out and painted for the printer that the preview hands over. Every row is measured
 * before a painter is opened, since the page breaks and the page count in the footers depend on
 * all the heights. Cell texts are read from the list again for measuring and for painting, so the
 * row numbers must stay valid until the print ends. Output to a file goes to a substitute path,
 * committed or discarded once painting has ended.
 */
#include "results/PrintSearch.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>

#include <QFile>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>

#include "base/DecimalText.h"
#include "config/AppSettings.h"
#include "export/OutputFile.h"
#include "results/Exports.h"
#include "results/PrintLayout.h"
#include "results/ProgressWindow.h"
#include "results/ResultList.h"
#include "results/ResultListView.h"
#include "ui/DataText.h"
#include "ui/UserDialogs.h"

namespace quorvale {

namespace {

const QString progressCaption = QStringLiteral("Preparing the print...");

// Qt uses the first of these families it finds; they share letter widths, so lines break alike.
// The size is in points, so pixel measures follow the printer's resolution.
QFont printFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial")});
    font.setPointSizeF(9);
    return font;
}

QFont boldFont() {
    QFont font = printFont();
    font.setBold(true);
    return font;
}

// The measures of one print, for the device its pages are painted on.
class PageTable {
public:
    // The order of the steps matters: rowHeight() reads the padding, the gap and the column
    // widths, so these must be set before the title row is measured.
    PageTable(QPrinter& printer, const PrintedList& printed, const ResultList& list, const DataText& dataText)
        : printer_(printer),
          printed_(printed),
          list_(list),
          dataText_(dataText),
          font_(printFont()),
          bold_(boldFont()),
          metrics_(font_, &printer) {
        const QRectF paintRect = printer.pageLayout().paintRectPixels(printer.resolution());
        // Moved to the origin, since by default the painter's coordinates begin at the corner of
        // the printable area, not of the paper.
        page_ = QRectF(QPointF(0, 0), paintRect.size());
        padding_ = metrics_.averageCharWidth() * 0.4;
        gap_ = metrics_.lineSpacing() * 0.15;
        widths_ = printedColumnWidths(printed.listWidths, page_.width());
        for (const QString& line : printed.heading) {
            space_.headingHeight += WrappedText(line, font_, &printer, page_.width()).height();
        }
        space_.headingHeight += metrics_.lineSpacing();
        titleRowHeight_ = rowHeight(printed.titles, bold_);
        space_.titleHeight = titleRowHeight_ + gap_;
        // Two lines high with the number at the bottom, which keeps a blank line under the table.
        space_.footerHeight = metrics_.lineSpacing() * 2;
        space_.pageHeight = page_.height();
    }

    // The cells of a printed row, decoded, in display order.
    QStringList cells(int printedRow) const {
        QStringList texts;
        // The argument counts within the print, the list wants its own row number: with rows 4 and
        // 9 selected, printed row 1 is list row 9.
        const int row = printed_.rows[static_cast<std::size_t>(printedRow)];
        for (const ResultCell cell : printed_.order) {
            texts << dataText_.decode(list_.cellText(row, cell));
        }
        return texts;
    }

    // One line is the least height, also for empty texts; beyond that the tallest wrapped cell
    // decides. paintRow() wraps to the same textRoom(), so the painted text takes the height
    // measured here.
    qreal rowHeight(const QStringList& texts, const QFont& font) const {
        const QFontMetricsF metrics(font, &printer_);
        qreal height = metrics.lineSpacing();
        for (qsizetype column = 0; column < texts.size(); ++column) {
            const qreal room = textRoom(column);
            // Most cells fit their column: only the others are laid out.
            if (metrics.horizontalAdvance(texts[column]) > room) {
                height = std::max(height, WrappedText(texts[column], font, &printer_, room).height());
            }
        }
        return height + 2 * gap_;
    }

    // Paints a row's cells at `top`, `height` high as rowHeight() measured it, cut at the page's foot.
    void paintRow(QPainter& painter, const QStringList& texts, const QFont& font, qreal top, qreal height) const {
        painter.save();
        // Matters for a row higher than its page's room: the text that would run into the footer
        // is left unprinted, not carried to the next page.
        painter.setClipRect(QRectF(0, top, page_.width(), std::min(height, footerTop() - top)));
        qreal left = 0;
        for (qsizetype column = 0; column < texts.size(); ++column) {
            WrappedText(texts[column], font, &printer_, textRoom(column))
                .draw(painter, QPointF(left + padding_, top + gap_));
            left += widths_[static_cast<std::size_t>(column)];
        }
        painter.restore();
        // Width 0 is Qt's cosmetic pen, one device pixel at any resolution. Black is set again
        // afterwards because the next texts are drawn with the painter's pen.
        painter.setPen(QPen(QColor(170, 170, 170), 0));
        painter.drawLine(QPointF(0, top + height), QPointF(page_.width(), top + height));
        painter.setPen(Qt::black);
    }

    void paintHeading(QPainter& painter) const {
        qreal top = 0;
        for (const QString& line : printed_.heading) {
            const WrappedText text(line, font_, &printer_, page_.width());
            text.draw(painter, QPointF(0, top));
            top += text.height();
        }
    }

    void paintFooter(QPainter& painter, int page, int pages) const {
        // The wrapped texts bring their own font; drawText() uses the painter's.
        painter.setFont(font_);
        painter.drawText(QRectF(0, footerTop(), page_.width(), space_.footerHeight),
                         Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Page %1 of %2").arg(page).arg(pages));
    }

    const PageSpace& space() const { return space_; }
    qreal titleRowHeight() const { return titleRowHeight_; }
    const QFont& font() const { return font_; }
    const QFont& bold() const { return bold_; }

private:
    qreal textRoom(qsizetype column) const {
        // The padding on both sides could use up a very narrow column; the minimum keeps the width
        // positive.
        return std::max(widths_[static_cast<std::size_t>(column)] - 2 * padding_, qreal{1});
    }
    qreal footerTop() const { return page_.height() - space_.footerHeight; }

    QPrinter& printer_;
    const PrintedList& printed_;
    const ResultList& list_;
    const DataText& dataText_;
    QFont font_;
    QFont bold_;
    QFontMetricsF metrics_;
    QRectF page_;
    qreal padding_ = 0;
    qreal gap_ = 0;
    std::vector<qreal> widths_;
    qreal titleRowHeight_ = 0;
    PageSpace space_;
};

// Measures every row, then paints the pages.
PrintEnd paintPages(QPrinter& printer, const PrintedList& printed, const ResultList& list, const DataText& dataText,
                    ProgressWindow& progress) {
    const PageTable table(printer, printed, list, dataText);
    const int rows = static_cast<int>(printed.rows.size());
    std::vector<qreal> heights;
    heights.reserve(printed.rows.size());
    // Measuring the rows is the first half of the progress, painting them the second.
    for (int row = 0; row < rows; ++row) {
        // With 200 rows, measuring row 100 shows 25 percent and painting it 75.
        progress.setProgress(percentOf(row, 2 * rows));
        // The call also lets the windows handle events, so both loops need it for Cancel to work.
        // No painter is open yet, so returning is enough here.
        if (progress.cancelRequested()) {
            return PrintEnd::cancelled;
        }
        heights.push_back(table.rowHeight(table.cells(row), table.font()));
    }
    const std::vector<PageRows> pages = paginate(heights, table.space());
    QPainter painter;
    if (!painter.begin(&printer)) {
        return PrintEnd::failed;  // the printer says why, on standard error
    }
    const int pageCount = static_cast<int>(pages.size());
    for (int page = 0; page < pageCount; ++page) {
        // The painter's begin() has already opened the first page.
        if (page > 0) {
            printer.newPage();
        }
        qreal top = 0;
        if (page == 0) {
            table.paintHeading(painter);
            // From here the top advances by heights that paginate() also counted; the two must
            // agree, or rows would run into the footer.
            top = table.space().headingHeight;
        }
        table.paintRow(painter, printed.titles, table.bold(), top, table.titleRowHeight());
        top += table.titleRowHeight();
        const PageRows& onPage = pages[static_cast<std::size_t>(page)];
        for (int row = onPage.first; row < onPage.end; ++row) {
            progress.setProgress(percentOf(rows + row, 2 * rows));
            if (progress.cancelRequested()) {
                // A printer is told not to print what it has; a file is removed by the caller. The preview's
                // engine frees its pages on abort but goes on showing them: it is only ended.
                if (printer.outputFileName().isEmpty() && printer.paintEngine()->type() != QPaintEngine::Picture) {
                    printer.abort();
                }
                painter.end();
                return PrintEnd::cancelled;
            }
            // The height measured for the pagination: the row is not laid out twice to measure it.
            const qreal height = heights[static_cast<std::size_t>(row)];
            table.paintRow(painter, table.cells(row), table.font(), top, height);
            top += height;
        }
        table.paintFooter(painter, page + 1, pageCount);
    }
    // Ending the painter completes the output, so a failure here fails the print even though every
    // page was painted.
    return painter.end() ? PrintEnd::printed : PrintEnd::failed;
}

// Gives "12 rows" for the whole list and "3 selected rows of 12" for a part. Selecting every row
// reads the same as selecting none.
QString rowsText(std::size_t rows, int listRows) {
    const QString unit = rows == 1 ? QStringLiteral("row") : QStringLiteral("rows");
    if (static_cast<int>(rows) == listRows) {
        return QStringLiteral("%1 %2").arg(rows).arg(unit);
    }
    return QStringLiteral("%1 selected %2 of %3").arg(rows).arg(unit).arg(listRows);
}

}  // namespace

// The order, the titles and the widths are parallel: the same position in each means the same
// column, and the layout relies on it.
PrintedList listToPrint(const ExportContext& context, const QString& criteria, const QDateTime& printedAt) {
    PrintedList printed;
    printed.order = columnDisplayOrder(context.settings);
    for (const ResultCell cell : printed.order) {
        const ColumnSettings& column = context.settings.columns[static_cast<std::size_t>(cell)];
        printed.titles << QString::fromStdString(column.name);
        printed.listWidths.push_back(std::max(0, readDecimalInt(column.size)));
    }
    // Must come before the count and the selection are read, so that rows still held back are
    // printed too.
    context.list.publishRows();
    const int listRows = context.list.rowCount();
    const bool selectedOnly = context.selection.selectedCount() > 0;
    // Without a selection no flags are needed: the first test in the loop's condition keeps the
    // vector from being read.
    const std::vector<bool> selected = context.selection.selectedRows(selectedOnly ? listRows : 0);
    for (int row = 0; row < listRows; ++row) {
        if (!selectedOnly || selected[static_cast<std::size_t>(row)]) {
            printed.rows.push_back(row);
        }
    }
    printed.heading << (criteria.isEmpty() ? QStringLiteral("Search: none") : QStringLiteral("Search: ") + criteria)
                    << QStringLiteral("Printed %1, %2")
                           .arg(printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                rowsText(printed.rows.size(), listRows));
    return printed;
}

// The failure text is set only when the result is PrintEnd::failed.
PrintEnd printList(QPrinter& printer, const PrintedList& printed, const ResultList& list, const DataText& dataText,
                   ProgressWindow& progress, QString& failure) {
    // A file is written beside its name and takes its place once whole.
    const QString target = printer.outputFileName();
    const auto fileFailure = [&target](int error) {
        // Both values go into one arg() call: with two calls, a "%2" inside the file name would be
        // replaced by the error text.
        return QStringLiteral("\"%1\" could not be written: %2")
            .arg(target, QString::fromLocal8Bit(std::strerror(error)));
    };
    std::optional<OutputFile> file;
    if (!target.isEmpty()) {
        file.emplace();
        // Opened before the progress window, so that a failure can return with no window to close.
        if (!file->open(QFile::encodeName(target).toStdString())) {
            failure = fileFailure(file->error());
            return PrintEnd::failed;
        }
        printer.setOutputFileName(QString::fromStdString(file->writtenPath()));
    }
    progress.openCancellableProgress(progressCaption);
    const PrintEnd end = paintPages(printer, printed, list, dataText, progress);
    // The painter is local to paintPages() and has ended by now, so the output is finished before
    // the file is committed below.
    progress.closeProgress();
    if (file) {
        // Given back whatever the outcome, so that another print on this printer aims at the
        // user's file and not at the substitute path.
        printer.setOutputFileName(target);
        if (end != PrintEnd::printed) {
            file->discard();
        } else if (!file->commit()) {
            failure = fileFailure(file->error());
            return PrintEnd::failed;
        }
    }
    if (end == PrintEnd::failed) {
        failure = QStringLiteral("the printer could not print the pages");
    }
    return end;
}

// The rows and the date are taken once, so every printer handed to the callback gets the same
// list. The callback refers to local variables and must not be called after this function returns.
void printSearch(const ExportContext& context, const QString& criteria) {
    const PrintedList printed = listToPrint(context, criteria, QDateTime::currentDateTime());
    context.dialogs.showPrintPreview(&context.mainWindow, QStringLiteral("Print preview"), [&](QPrinter& printer) {
        QString failure;
        const PrintEnd end = printList(printer, printed, context.list, context.dataText, context.progress, failure);
        if (end == PrintEnd::failed) {
            // The preview stays open: the user may print elsewhere.
            context.dialogs.showMessage(&context.mainWindow, QStringLiteral("Quorvale"),
                                        QStringLiteral("The list could not be printed: %1.").arg(failure));
        }
        return end != PrintEnd::cancelled;
    });
}

}  // namespace quorvale
