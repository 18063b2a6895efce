#include "results/ListFocus.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMetaObject>
#include <QPointer>
#include <QSignalBlocker>
#include <QTableView>

#include "ui/AccessibleReports.h"

namespace quorvale {

namespace {

// The first column on the screen, whatever the display order.
int firstShownColumn(const QAbstractItemView& view) {
    const auto* table = qobject_cast<const QTableView*>(&view);
    return table != nullptr ? table->horizontalHeader()->logicalIndex(0) : 0;
}

int firstSelectedRow(const QItemSelectionModel& selection) {
    int first = -1;
    for (const QItemSelectionRange& range : selection.selection()) {
        if (first < 0 || range.top() < first) {
            first = range.top();
        }
    }
    return first;
}

void reportCurrentCell(QAbstractItemView& view) {
    const QModelIndex current = view.currentIndex();
    if (!accessibleReportsListened() || !view.hasFocus() || !current.isValid()) {
        return;
    }
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&view);
    QAccessibleTableInterface* cells = table != nullptr ? table->tableInterface() : nullptr;
    QAccessibleInterface* cell = cells != nullptr ? cells->cellAt(current.row(), current.column()) : nullptr;
    if (cell != nullptr) {
        QAccessibleEvent event(cell, QAccessible::Focus);
        reportToAssistiveTechnology(event);
    }
}

// The row a report list view focuses: the first selected one, or the first.
QModelIndex rowToFocus(const QAbstractItemView& view) {
    const int selected = view.selectionModel() != nullptr ? firstSelectedRow(*view.selectionModel()) : -1;
    return view.model()->index(selected >= 0 ? selected : 0, firstShownColumn(view));
}

class EntryFocus : public QObject {
public:
    explicit EntryFocus(QAbstractItemView& view) : QObject(&view), view_(view) {
        QAbstractItemModel* model = view.model();
        // Made current while the view has no focus, the row is reported
        // only when the view is entered, after the view itself.
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { placeCurrentRow(); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { placeCurrentRow(); });
        view.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &view_ && event->type() == QEvent::FocusIn &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
            enter();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Quietly: Qt's view reports every new current cell as focused to
    // assistive technology, whether it has the focus or not, and a reader
    // would leave the field the user is in.
    void placeCurrentRow() {
        QItemSelectionModel* selection = view_.selectionModel();
        if (view_.model()->rowCount() == 0 || view_.currentIndex().isValid() || selection == nullptr) {
            return;
        }
        {
            const QSignalBlocker quiet(selection);
            selection->setCurrentIndex(rowToFocus(view_), QItemSelectionModel::NoUpdate);
        }
        view_.viewport()->update();
    }

    void enter() {
        placeCurrentRow();
        // The view's own focus is reported once this event has been handled.
        QMetaObject::invokeMethod(
            this,
            [view = QPointer<QAbstractItemView>(&view_)] {
                if (view) {
                    reportCurrentCell(*view);
                }
            },
            Qt::QueuedConnection);
    }

    QAbstractItemView& view_;
};

}  // namespace

void focusCurrentRowOnEntry(QAbstractItemView& view) {
    if (view.model() != nullptr) {
        new EntryFocus(view);
    }
}

}  // namespace quorvale
