#pragma once
// The result list's widget: a QTableView that moves and shows as a report
// list does. Home and End go to the first and last row, as Ctrl+Home and
// Ctrl+End do, keeping the column; a cell whose text is cut at the column's
// edge shows its whole text as a tooltip, a whole one shows none.

#include <QTableView>

namespace quorvale {

class ResultTableView : public QTableView {
    Q_OBJECT

public:
    explicit ResultTableView(QWidget* parent = nullptr);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};

}  // namespace quorvale
