#pragma once
// What a screen reader is told about the items of the window's menus. Qt
// gives a menu item's shortcut as its one key binding, which a reader over
// AT-SPI takes for a key path and does not speak; a reader reads three
// bindings, "mnemonic;path;shortcut", and says the shortcut after the item's
// name. Each menu is named after its title (a reader shows it in braille;
// it does not say it, as Qt moves the focus from the menu bar straight to
// the first item).

class QMenu;

namespace quorvale {

// Names `menu` after its title and gives its items their three key bindings.
void describeMenuItems(QMenu& menu);

}  // namespace quorvale
