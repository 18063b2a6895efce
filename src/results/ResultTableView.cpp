#include "results/ResultTableView.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace quorvale {

namespace {

// Draws the cells as the standard delegate does; answers a tooltip request
// with the cell's whole text when the cell shows it cut.
class CutCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip || view == nullptr) {
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        }
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        if (!index.isValid() || !isCut(cell, *view)) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(event->globalPos(), cell.text, view->viewport(), view->visualRect(index));
        return true;
    }

private:
    // Whether the style cuts the cell's text: it lays the text out in the
    // item's text rectangle less a margin on either side, and elides a line
    // wider than that.
    static bool isCut(const QStyleOptionViewItem& cell, const QAbstractItemView& view) {
        if (cell.text.isEmpty()) {
            return false;
        }
        const QStyle* style = view.style();
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, &view);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
        return QFontMetricsF(cell.font).horizontalAdvance(cell.text) > textRect.width() - 2 * margin;
    }
};

}  // namespace

ResultTableView::ResultTableView(QWidget* parent) : QTableView(parent) { setItemDelegate(new CutCellDelegate(this)); }

QModelIndex ResultTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if ((action != MoveHome && action != MoveEnd) || (modifiers & Qt::ControlModifier)) {
        return QTableView::moveCursor(action, modifiers);
    }
    // The table's Ctrl+Home and Ctrl+End go to the first or last row (and
    // column); the selection still follows the keys as pressed, so that
    // Shift+Home selects up to the first row.
    const QModelIndex target = QTableView::moveCursor(action, modifiers | Qt::ControlModifier);
    const QModelIndex current = currentIndex();
    return target.isValid() && current.isValid() ? target.siblingAtColumn(current.column()) : target;
}

}  // namespace quorvale
