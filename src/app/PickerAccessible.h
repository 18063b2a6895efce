#pragma once
// What a screen reader is told about the town and street pickers. Qt names a
// combo box on this platform after its current entry (the label is meant to
// come through a relation), so that a reader says "(Search in all towns)"
// where the user needs "Town". This interface names a picker by its
// accessible name and gives the current entry as its value and as its text,
// which is where a reader over AT-SPI looks for a closed combo box's value
// when the box offers no selection (Qt 6.4's bridge offers none). Its one
// child is the entry picked last; "showMenu" opens the drop-down list.

class QComboBox;

namespace quorvale {

// Puts the interface in place for every QComboBox that has an accessible name.
void installPickerAccessible();

// When the user changes the entry of the closed, focused `picker` (the arrow
// keys), the new entry is reported as focused, so that a reader speaks it:
// a change of the value alone reaches a reader only as a selection change
// that it cannot read without a selection interface. The drop-down list, a
// child of its own, would do, but a reader then walks all its entries.
void announcePickedEntries(QComboBox& picker);

}  // namespace quorvale
