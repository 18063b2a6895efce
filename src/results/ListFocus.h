#pragma once
// The result list as it takes the keyboard focus. A report list view puts its
// focus on a row as it is entered: the selected one, or the first. Qt's view
// makes its first cell current silently while it takes the focus (or not at
// all once a current cell has been set and the rows were cleared since), and
// a screen reader then hears the table but no row, and the first Down goes to
// the second row without the first ever being heard.

class QAbstractItemView;

namespace quorvale {

// From now on, whenever `view` has rows and no current row (rows arrive, or
// it takes the focus), the current row becomes the first selected row, or
// the first row; and when the view takes the focus by the keyboard, its
// current cell is reported focused to assistive technology once the view's
// own focus has been. `view` must have its model.
void focusCurrentRowOnEntry(QAbstractItemView& view);

}  // namespace quorvale
