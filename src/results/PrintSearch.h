#pragma once
// File ▸ Print: the result list printed as a table, the selected rows or,
// when none is selected, every row. The columns in the list's display order
// under their titles, every page headed by the titles and footed by "Page N
// of M", long cells wrapped; the search's criteria and the date above the
// table on the first page. A print preview shows the pages; its Print button
// goes through Qt's print dialog.

#include <array>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "base/ResultCells.h"

class QPrinter;

namespace quorvale {

class DataText;
class ProgressWindow;
class ResultList;
struct ExportContext;

struct PrintedList {
    QStringList heading;  // the lines above the table on the first page
    QStringList titles;   // in display order
    std::vector<int> listWidths;
    std::array<ResultCell, resultCellCount> order{};
    std::vector<int> rows;  // the list's rows, in list order
};

// What a print covers now: `criteria` describes the search, `printedAt` is
// the date given.
PrintedList listToPrint(const ExportContext& context, const QString& criteria, const QDateTime& printedAt);

enum class PrintEnd { printed, cancelled, failed };

// Paints the pages onto `printer`, showing the progress window with its
// Cancel. A printer that writes a file (Print to file) writes it whole or not
// at all: a cancelled or failed print leaves the file as it was. A failure
// is told in `failure`.
PrintEnd printList(QPrinter& printer, const PrintedList& printed, const ResultList& list, const DataText& dataText,
                   ProgressWindow& progress, QString& failure);

// The preview of the list as it stands, for `criteria`; a print that fails
// is reported in a message box.
void printSearch(const ExportContext& context, const QString& criteria);

}  // namespace quorvale
