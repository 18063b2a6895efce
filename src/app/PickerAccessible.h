#pragma once
// What a screen reader is told about the town and street pickers. Qt names a
// combo box on this platform after its current entry (the label is meant to
// come through a relation), so that a reader says "(Search in all towns)"
// where the user needs "Town". This interface names a picker by its
// accessible name and gives the current entry as its value; the drop-down
// list stays its child, and "showMenu" opens it.

namespace quorvale {

// Puts the interface in place for every QComboBox that has an accessible name.
void installPickerAccessible();

}  // namespace quorvale
