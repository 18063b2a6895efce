#include "results/ResultList.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>
#include <vector>

#include <QBrush>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include "config/DecimalText.h"

namespace quorvale {

namespace {

constexpr int listColumnCount = resultCellCount;

// A row keeps at most this many bytes of its cells: far more than the list
// shows of a cell or an export reads back (255 bytes).
constexpr std::size_t rowByteLimit = std::numeric_limits<std::uint16_t>::max();

// The display order is applied only when it names every column once.
bool isColumnPermutation(const std::array<int, listColumnCount>& order) {
    std::array<bool, listColumnCount> seen{};
    for (const int column : order) {
        if (column < 0 || column >= listColumnCount || seen[static_cast<std::size_t>(column)]) {
            return false;
        }
        seen[static_cast<std::size_t>(column)] = true;
    }
    return true;
}

}  // namespace

ResultList::ResultList(const DataText& dataText, QObject* parent)
    : QAbstractTableModel(parent), dataText_(dataText) {
    for (int column = 0; column < listColumnCount; ++column) {
        titles_.append(QString());
    }
}

void ResultList::attachView(QTableView& view) {
    view_ = &view;
    view.setModel(this);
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
    header->setMinimumSectionSize(0);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void ResultList::setUpColumns(const AppSettings& settings) {
    std::array<int, listColumnCount> order{};
    for (int column = 0; column < listColumnCount; ++column) {
        const ColumnSettings& setting = settings.columns[static_cast<std::size_t>(column)];
        titles_[column] = QString::fromStdString(setting.name);
        order[static_cast<std::size_t>(column)] = readDecimalInt(setting.index);
        if (view_ != nullptr) {
            view_->horizontalHeader()->resizeSection(column, std::max(0, readDecimalInt(setting.size)));
        }
    }
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, listColumnCount - 1);
    if (view_ != nullptr && isColumnPermutation(order)) {
        QHeaderView* header = view_->horizontalHeader();
        for (int position = 0; position < listColumnCount; ++position) {
            header->moveSection(header->visualIndex(order[static_cast<std::size_t>(position)]), position);
        }
    }
}

void ResultList::appendRow(const ResultRow& row) {
    rowStarts_.append(static_cast<std::uint64_t>(bytes_.size()));
    std::array<std::uint16_t, listColumnCount> ends{};
    std::size_t length = 0;
    for (std::size_t cell = 0; cell < ends.size(); ++cell) {
        std::string_view text = (cell == streetCell && !row.hasStreet) ? std::string_view() : row.cells[cell];
        text = text.substr(0, rowByteLimit - length);
        bytes_.append(text.data(), text.size());
        length += text.size();
        ends[cell] = static_cast<std::uint16_t>(length);
    }
    cellEnds_.append(ends.data(), ends.size());
}

void ResultList::publishRows() {
    const int stored = storedRowCount();
    if (stored == shownRows_) {
        return;
    }
    beginInsertRows(QModelIndex(), shownRows_, stored - 1);
    shownRows_ = stored;
    endInsertRows();
}

void ResultList::clearRows() {
    beginResetModel();
    bytes_.clear();
    rowStarts_.clear();
    cellEnds_.clear();
    shownRows_ = 0;
    endResetModel();
}

int ResultList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownRows_;
}

int ResultList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : listColumnCount;
}

QVariant ResultList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shownRows_) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return dataText_.decode(storedCell(index.row(), index.column()));
    case Qt::BackgroundRole:
        return QBrush(index.row() % 2 == 0 ? evenRowColour : oddRowColour);
    case Qt::ForegroundRole:
        return QBrush(rowTextColour);
    default:
        return {};
    }
}

QVariant ResultList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < listColumnCount) {
        return titles_[section];
    }
    return {};
}

Qt::ItemFlags ResultList::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ResultList::selectAllRows() {
    publishRows();
    if (view_ == nullptr || shownRows_ == 0) {
        return;
    }
    const QItemSelection all(index(0, 0), index(shownRows_ - 1, listColumnCount - 1));
    view_->selectionModel()->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

int ResultList::selectedCount() const {
    if (view_ == nullptr) {
        return 0;
    }
    // The selection is a list of ranges that may touch or overlap.
    std::vector<std::pair<int, int>> spans;
    for (const QItemSelectionRange& range : view_->selectionModel()->selection()) {
        spans.emplace_back(range.top(), range.bottom());
    }
    std::sort(spans.begin(), spans.end());
    int count = 0;
    int coveredUpTo = -1;
    for (const auto& [top, bottom] : spans) {
        const int from = std::max(top, coveredUpTo + 1);
        if (bottom >= from) {
            count += bottom - from + 1;
            coveredUpTo = bottom;
        }
    }
    return count;
}

bool ResultList::isRowSelected(int row) const {
    return view_ != nullptr && row >= 0 && row < shownRows_ && view_->selectionModel()->isRowSelected(row, QModelIndex());
}

std::vector<bool> ResultList::selectedRows(int rows) const {
    const int scanned = std::clamp(rows, 0, shownRows_);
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

std::string_view ResultList::cellText(int row, int cell) const {
    return exportCell(storedCell(row, cell));
}

std::string_view ResultList::storedCell(int row, int cell) const {
    if (row < 0 || row >= storedRowCount() || cell < 0 || cell >= listColumnCount) {
        return {};
    }
    const std::size_t rowIndex = static_cast<std::size_t>(row);
    const std::size_t cellIndex = rowIndex * listColumnCount + static_cast<std::size_t>(cell);
    const std::size_t begin = cell == 0 ? 0 : cellEnds_[cellIndex - 1];
    const std::size_t end = cellEnds_[cellIndex];
    return std::string_view(bytes_.data() + rowStarts_[rowIndex] + begin, end - begin);
}

std::size_t ResultList::storageBytes() const {
    return bytes_.size() + rowStarts_.size() * sizeof(std::uint64_t) + cellEnds_.size() * sizeof(std::uint16_t);
}

}  // namespace quorvale
