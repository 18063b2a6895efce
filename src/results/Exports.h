#pragma once
// The two exports of the result list: the selected rows to the clipboard and
// every row to a delimited file.

#include "config/AppSettings.h"

class QWidget;

namespace quorvale {

class DataText;
class ProgressWindow;
class ResultList;
class UserDialogs;

inline constexpr int clipboardRowLimit = 5000;

struct ExportContext {
    ResultList& list;
    const AppSettings& settings;
    const DataText& dataText;
    ProgressWindow& progress;
    UserDialogs& dialogs;
    QWidget& mainWindow;
};

// The selected rows among the first 5000 when more than 5000 are selected
// (after a warning), cells joined by the clipboard separator, a line feed
// after each line.
void copySelectionToClipboard(const ExportContext& context);

// Every row to the file the user picks, cells joined by the file separator,
// CR LF after each line, the data's bytes unchanged. An existing file is
// replaced without a question.
void saveSearchToFile(const ExportContext& context);

}  // namespace quorvale
