/*
 * Keeps the rows of a search in three flat arrays: the cells' bytes end to end, where each row
 * starts, and where each cell ends within its row. Appending touches only these arrays, and the
 * views learn of new rows when publishRows moves the shown count up to the stored count. Reading
 * goes the other way, from row and cell through the offsets to a view of the bytes, which is
 * decoded only when a view asks for text to display.
 */
#include "results/ResultList.h"

#include <array>
#include <limits>

#include <QBrush>

#include "export/ExportLine.h"

namespace quorvale {

namespace {

constexpr int listColumnCount = resultCellCount;

// A row keeps at most this many bytes of its cells: far more than the list
// shows of a cell or an export reads back (255 bytes).
constexpr std::size_t rowByteLimit = std::numeric_limits<std::uint16_t>::max();

// A cell of a two-line record holds a line break: the list shows it as a
// blank, so that the text behind it (the surname) stays in view. CR LF counts
// as one break. The clipboard and the file get the bytes as they are.
QString shownOnOneLine(QString text) {
    // CR LF goes first: the loop below replaces character by character and would turn the pair
    // into two blanks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar& character : text) {
        if (character == QLatin1Char('\n') || character == QLatin1Char('\r')) {
            character = QLatin1Char(' ');
        }
    }
    return text;
}

}  // namespace

ResultList::ResultList(const DataText& dataText, QObject* parent) : QAbstractTableModel(parent), dataText_(dataText) {
    for (int column = 0; column < listColumnCount; ++column) {
        // One empty title per column, so that titles_ can be indexed by column before any titles
        // are set.
        titles_.append(QString());
    }
}

void ResultList::setColumnTitles(const QStringList& titles) {
    for (int column = 0; column < listColumnCount; ++column) {
        titles_[column] = column < titles.size() ? titles[column] : QString();
    }
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, listColumnCount - 1);
}

void ResultList::appendRow(const ResultRow& row) {
    // The row starts where the arena ends now, so this comes before any of its cells is appended.
    rowStarts_.append(static_cast<std::uint64_t>(bytes_.size()));
    std::array<std::uint16_t, listColumnCount> ends{};
    std::size_t length = 0;
    for (std::size_t cell = 0; cell < ends.size(); ++cell) {
        std::string_view text = (cell == streetCell && !row.hasStreet) ? std::string_view() : row.cells[cell];
        // Cuts the cell to what is left of the row's 65,535 bytes, so that each end fits in 16
        // bits. After 65,530 bytes, the next cell keeps at most 5 and the ones behind it become
        // empty.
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
    // The last row is inclusive: with 100 rows shown and 250 stored, rows 100 to 249 are
    // announced. The shown count changes between the two calls, as Qt's models require.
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

int ResultList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownRows_; }

int ResultList::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : listColumnCount; }

QVariant ResultList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shownRows_) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return shownOnOneLine(dataText_.decode(storedCell(index.row(), index.column())));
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

std::string_view ResultList::cellText(int row, int cell) const { return exportCell(storedCell(row, cell)); }

std::string_view ResultList::storedCell(int row, int cell) const {
    // Checked against the stored rows, not the shown ones, so cellText also reads rows that are
    // not published yet. Outside the range the cell is empty.
    if (row < 0 || row >= storedRowCount() || cell < 0 || cell >= listColumnCount) {
        return {};
    }
    const std::size_t rowIndex = static_cast<std::size_t>(row);
    const std::size_t cellIndex = rowIndex * listColumnCount + static_cast<std::size_t>(cell);
    // Ends count from the row's start, so a cell begins where the one before it ends. Cells of 3,
    // 0 and 5 bytes have the ends 3, 3 and 8, and the last one covers bytes 3 to 8. The result
    // points into the arena and must not outlive the row.
    const std::size_t begin = cell == 0 ? 0 : cellEnds_[cellIndex - 1];
    const std::size_t end = cellEnds_[cellIndex];
    return std::string_view(bytes_.data() + rowStarts_[rowIndex] + begin, end - begin);
}

std::size_t ResultList::storageBytes() const {
    return bytes_.size() + rowStarts_.size() * sizeof(std::uint64_t) + cellEnds_.size() * sizeof(std::uint16_t);
}

}  // namespace quorvale
