#pragma once
// The result list as the main window shows it: a QTableView in report style
// over the ResultList model, the columns' titles, widths and display order
// from the settings, and the selection the exports and Select all work on.

#include <vector>

#include <QPointer>

#include "config/AppSettings.h"

class QTableView;

namespace quorvale {

class ResultList;

class ResultListView {
public:
    // Shows `list` in `view`: whole-row extended selection, no grid, no row
    // header, a fixed row height, headers that do not sort.
    ResultListView(QTableView& view, ResultList& list);

    // Titles, widths and display order of the columns.
    void setUpColumns(const AppSettings& settings);

    // Selects every row (after publishing the stored ones).
    void selectAllRows();
    int selectedCount() const;
    bool isRowSelected(int row) const;
    // Whether each of the first `rows` shown rows is selected, read from the
    // selection's ranges at once: asking isRowSelected row by row walks every
    // range each time, which a scattered selection makes slow.
    std::vector<bool> selectedRows(int rows) const;

private:
    QPointer<QTableView> view_;
    ResultList& list_;
};

}  // namespace quorvale
