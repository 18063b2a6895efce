#pragma once
// The two exports of the result list: the selected rows to the clipboard and
// every row to a file, the delimited text or a workbook or csv.
//
// Both may run between two blocks of a search. They cover the rows found so
// far: rows the search holds back until its next refresh of the list are
// shown first, so that the list and the export agree.

#include <QString>
#include <QStringList>

#include "config/AppSettings.h"

class QWidget;

namespace quorvale {

class DataText;
class ProgressWindow;
class ResultList;
class ResultListView;
class UserDialogs;

inline constexpr int clipboardRowLimit = 5000;

struct ExportContext {
    ResultList& list;
    const ResultListView& selection;
    const AppSettings& settings;
    const DataText& dataText;
    ProgressWindow& progress;
    UserDialogs& dialogs;
    QWidget& mainWindow;
    // The folder of the last file saved in this run, where the save dialog
    // opens (the working folder while it is empty); none: always the
    // working folder.
    QString* saveFolder = nullptr;
};

// The selected rows among the first 5000 when more than 5000 are selected
// (after a warning), cells joined by the clipboard separator, a line feed
// after each line. The cells are decoded from the data code page; the
// separator is the settings' text as it stands. Returns the number of rows
// copied.
int copySelectionToClipboard(const ExportContext& context);

// The save dialog's file types, the first the default.
inline const QStringList saveFileTypes = {
    QStringLiteral("Delimited file (*.txt)"),
    QStringLiteral("Excel workbook (*.xlsx)"),
    QStringLiteral("CSV (*.csv)"),
    QStringLiteral("All files (*)"),
};

// Asks for a file without holding up the program, in the folder of the last
// file saved, then writes every row to it in the format of the file type
// chosen; a name ending in .txt, .xlsx or .csv (in any case) sets the format
// whatever the type; a name is used as typed, no extension added. An
// existing file is replaced without a question. A file that cannot be opened
// or written is reported in a message box.
//
// The delimited text (also for "All files"): cells joined by the file
// separator in the data code page, CR LF after each line, the data's bytes
// unchanged; a file that the export created and could not finish is
// removed. The workbook and the csv: quorvale-find's xlsx and csv formats
// (export/RowFormatTable.h), the cells decoded to UTF-8, the columns in the
// list's display order under their titles; written whole or not at all
// (export/OutputFile.h), their progress window has Cancel, which leaves the
// file as it was.
void saveSearchToFile(const ExportContext& context);

}  // namespace quorvale
