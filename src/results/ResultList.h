#pragma once
// The result list as a table model, a column per result cell: every row's cells kept as the
// data's bytes in one arena. Rows appended during a search reach the views in
// one insertion per refresh (publishRows). The model knows no view: how the
// list is shown and what is selected is ResultListView's.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>

#include "base/ResultCells.h"
#include "results/PlainArray.h"
#include "search/RowSink.h"
#include "ui/DataText.h"

namespace quorvale {

inline const QColor evenRowColour(255, 255, 255);
inline const QColor oddRowColour(214, 248, 216);
inline const QColor rowTextColour(0, 0, 0);

class ResultList : public QAbstractTableModel, public RowSink {
    Q_OBJECT

public:
    explicit ResultList(const DataText& dataText, QObject* parent = nullptr);

    // The column titles, in cell order.
    void setColumnTitles(const QStringList& titles);

    // Stores a row; the views show it after the next publishRows().
    void appendRow(const ResultRow& row) override;
    // Lets the views show every stored row, in one insertion.
    void publishRows();
    // Removes every row, shown or not, and frees their memory.
    void clearRows();

    // Rows shown in the views.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Rows stored, shown or not.
    int storedRowCount() const { return static_cast<int>(rowStarts_.size()); }
    // The bytes of a cell, cut to 255.
    std::string_view cellText(int row, int cell) const;

    // The bytes the rows occupy (arena and offsets).
    std::size_t storageBytes() const;

private:
    std::string_view storedCell(int row, int cell) const;

    const DataText& dataText_;
    QStringList titles_;
    PlainArray<char> bytes_;
    PlainArray<std::uint64_t> rowStarts_;
    // Per row, where each of its cells ends, from the row's start.
    PlainArray<std::uint16_t> cellEnds_;
    int shownRows_ = 0;
};

}  // namespace quorvale
