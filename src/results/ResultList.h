#pragma once
// The six-column result list: a table model that keeps every row's cells as
// the data's bytes in one arena, and the report-style view it is shown in.
// Rows appended during a search reach the view in one insertion per refresh
// (publishRows).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <QStringList>

#include "config/AppSettings.h"
#include "export/ExportLine.h"
#include "search/SubscriberRecord.h"
#include "ui/DataText.h"

class QTableView;

namespace quorvale {

inline const QColor evenRowColour(255, 255, 255);
inline const QColor oddRowColour(214, 248, 216);
inline const QColor rowTextColour(0, 0, 0);

// A growing array of plain values. It grows with realloc, so that a large
// block is remapped rather than copied and the peak stays near the size in use.
template <typename T>
class PlainArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PlainArray() = default;
    ~PlainArray() { std::free(items_); }
    PlainArray(const PlainArray&) = delete;
    PlainArray& operator=(const PlainArray&) = delete;

    void append(const T* items, std::size_t count) {
        if (count == 0) {
            return;
        }
        if (size_ + count > capacity_) {
            grow(size_ + count);
        }
        std::memcpy(items_ + size_, items, count * sizeof(T));
        size_ += count;
    }
    void append(const T& item) { append(&item, 1); }
    // Frees the memory.
    void clear() {
        std::free(items_);
        items_ = nullptr;
        size_ = capacity_ = 0;
    }
    std::size_t size() const { return size_; }
    const T& operator[](std::size_t index) const { return items_[index]; }
    const T* data() const { return items_; }

private:
    void grow(std::size_t needed) {
        std::size_t capacity = capacity_ < 1024 ? 1024 : capacity_ + capacity_ / 2;
        while (capacity < needed) {
            capacity += capacity / 2;
        }
        void* grown = std::realloc(items_, capacity * sizeof(T));
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        items_ = static_cast<T*>(grown);
        capacity_ = capacity;
    }

    T* items_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

class ResultList : public QAbstractTableModel, public RowSink {
    Q_OBJECT

public:
    explicit ResultList(const DataText& dataText, QObject* parent = nullptr);

    // Shows the list in `view` in report style: whole-row extended selection,
    // no grid, no row header, a fixed row height, headers that do not sort.
    void attachView(QTableView& view);
    // Titles, widths and display order of the six columns.
    void setUpColumns(const AppSettings& settings);

    // Stores a row; the view shows it after the next publishRows().
    void appendRow(const ResultRow& row) override;
    // Lets the view show every stored row, in one insertion.
    void publishRows();
    // Removes every row, shown or not, and frees their memory.
    void clearRows();

    // Rows shown in the view.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Rows stored, shown or not.
    int storedRowCount() const { return static_cast<int>(rowStarts_.size()); }

    // Selects every row (after publishing the stored ones).
    void selectAllRows();
    int selectedCount() const;
    bool isRowSelected(int row) const;
    // Whether each of the first `rows` shown rows is selected, read from the
    // selection's ranges at once: asking isRowSelected row by row walks every
    // range each time, which a scattered selection makes slow.
    std::vector<bool> selectedRows(int rows) const;
    // The bytes of a cell, cut to 255.
    std::string_view cellText(int row, int cell) const;

    // The bytes the rows occupy (arena and offsets).
    std::size_t storageBytes() const;

private:
    std::string_view storedCell(int row, int cell) const;

    const DataText& dataText_;
    QPointer<QTableView> view_;
    QStringList titles_;
    PlainArray<char> bytes_;
    PlainArray<std::uint64_t> rowStarts_;
    // Per row, where each of its six cells ends, from the row's start.
    PlainArray<std::uint16_t> cellEnds_;
    int shownRows_ = 0;
};

}  // namespace quorvale
