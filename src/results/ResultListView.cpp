/*
 * Sets up a table view over the result list and answers which rows are selected. The constructor
 * attaches the model, which gives the header its sections; setUpColumns can then size and move
 * them. Selection queries read the ranges of the view's selection model and keep no copy of their
 * own. The view is held by a guarded pointer, so after its destruction titles still reach the
 * model, while queries report nothing selected.
 */
#include "results/ResultListView.h"

#include <algorithm>
#include <array>
#include <utility>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include "base/DecimalText.h"
#include "results/ListFocus.h"
#include "results/ResultList.h"

namespace quorvale {

namespace {

constexpr int listColumnCount = resultCellCount;

}  // namespace

ResultListView::ResultListView(QTableView& view, ResultList& list) : view_(&view), list_(list) {
    view.setModel(&list);
    view.setShowGrid(false);
    view.setWordWrap(false);
    view.setTextElideMode(Qt::ElideRight);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setSortingEnabled(false);
    view.setTabKeyNavigation(false);
    view.verticalHeader()->setVisible(false);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 2);
    QHeaderView* header = view.horizontalHeader();
    header->setSectionsClickable(false);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    // Lets a column be as narrow as 0 pixels, the least width setUpColumns asks for.
    header->setMinimumSectionSize(0);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    focusCurrentRowOnEntry(view);
}

void ResultListView::setUpColumns(const AppSettings& settings) {
    QStringList titles;
    for (int column = 0; column < listColumnCount; ++column) {
        const ColumnSettings& setting = settings.columns[static_cast<std::size_t>(column)];
        titles.append(QString::fromStdString(setting.name));
        if (view_ != nullptr) {
            view_->horizontalHeader()->resizeSection(column, std::max(0, readDecimalInt(setting.size)));
        }
    }
    list_.setColumnTitles(titles);
    if (view_ != nullptr) {
        const std::array<ResultCell, resultCellCount> order = columnDisplayOrder(settings);
        QHeaderView* header = view_->horizontalHeader();
        for (int position = 0; position < listColumnCount; ++position) {
            // Fills the positions from the left. Each move shifts other columns, so the current
            // position is looked up anew each time; this also makes it work on a header already
            // rearranged. For the order 2, 0, 1, moving column 2 to the front already puts 0 and 1
            // in place.
            header->moveSection(header->visualIndex(order[static_cast<std::size_t>(position)]), position);
        }
    }
}

void ResultListView::selectAllRows() {
    // Rows stored but not yet shown have no index in the view, so they are published first to be
    // selected too.
    list_.publishRows();
    const int rows = list_.rowCount();
    if (view_ == nullptr || rows == 0) {
        return;
    }
    const QItemSelection all(list_.index(0, 0), list_.index(rows - 1, listColumnCount - 1));
    view_->selectionModel()->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

int ResultListView::selectedCount() const {
    if (view_ == nullptr) {
        return 0;
    }
    // The selection is a list of ranges that may touch or overlap.
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange& range : view_->selectionModel()->selection()) {
        spans.emplace_back(range.top(), range.bottom());
    }
    // Sorted by top row, so that one pass can count each row once.
    std::sort(spans.begin(), spans.end());
    int count = 0;
    int coveredUpTo = -1;
    for (const auto& [top, bottom] : spans) {
        // Skips the rows already counted. Spans 0–4, 3–6 and 7–7 add 5, 2 and 1, which makes 8; a
        // span inside an earlier one adds nothing.
        const int from = std::max(top, coveredUpTo + 1);
        if (bottom >= from) {
            count += bottom - from + 1;
            coveredUpTo = bottom;
        }
    }
    return count;
}

bool ResultListView::isRowSelected(int row) const {
    return view_ != nullptr && row >= 0 && row < list_.rowCount() &&
           view_->selectionModel()->isRowSelected(row, QModelIndex());
}

std::vector<bool> ResultListView::selectedRows(int rows) const {
    // The result has an entry only for rows that are shown, so it can be shorter than `rows`; a
    // negative number gives an empty one.
    const int scanned = std::clamp(rows, 0, list_.rowCount());
    std::vector<bool> selected(static_cast<std::size_t>(scanned), false);
    if (view_ == nullptr) {
        return selected;
    }
    for (const QItemSelectionRange& range : view_->selectionModel()->selection()) {
        const int bottom = std::min(range.bottom(), scanned - 1);
        for (int row = std::max(range.top(), 0); row <= bottom; ++row) {
            selected[static_cast<std::size_t>(row)] = true;
        }
    }
    return selected;
}

}  // namespace quorvale
