#pragma once

// Context menus whose items may replace the widget the menu belongs to (a
// new palette shown in place of the page, a seed chip rebuilt with the
// seeds). Chosen inside the menu's own event loop, such an item would delete
// the widget, and the menu with it, under the caller's feet; shown through
// here, every item runs once the menu has closed.

class QMenu;
class QPoint;

namespace tessik::ContextMenu {

// Defers every item of `menu` and of its submenus, also those a submenu
// fills when it opens. Items are MenuActions; other actions run as before.
void deferItems(QMenu& menu);

// Shows the menu modally at `globalPosition` with its items deferred.
void exec(QMenu& menu, const QPoint& globalPosition);

// Shows the menu without waiting, items deferred; it deletes itself once it
// has closed.
void popup(QMenu* menu, const QPoint& globalPosition);

} // namespace tessik::ContextMenu
