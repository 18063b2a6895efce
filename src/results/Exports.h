#pragma once
// The two exports of the result list: the selected rows to the clipboard and
// every row to a delimited file.
//
// Both may run between two blocks of a search. They cover the rows found so
// far: rows the search holds back until its next refresh of the list are
// shown first, so that the list and the export agree.

#include "config/AppSettings.h"

class QString;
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

// Asks for a file without holding up the program, in the folder of the last
// file saved, then writes every row to it: cells joined by the file separator in the data code page, CR LF after
// each line, the data's bytes unchanged. An existing file is replaced without
// a question. A file that cannot be opened or written is reported in a
// message box; a file that the export created and could not finish is removed.
void saveSearchToFile(const ExportContext& context);

}  // namespace quorvale
