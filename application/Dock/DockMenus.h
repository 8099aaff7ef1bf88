#pragma once

// The dock's two menus, built anew each time one opens: the swatch menu
// (copy, copy as, use as current colour, add to a palette) and the main menu
// (pick, the palettes shown on the dock, orientation, library, settings,
// hide). Items run closures that hold the state for as long as the menu lives.

#include "Color/ColorValue.h"

#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace tessik {

class AppState;

namespace DockMenus {

QMenu* swatchMenu(const ColorValue& color, AppState& state, QWidget* parent = nullptr);
QMenu* mainMenu(AppState& state, QWidget* parent = nullptr);

// The mark of an item that stands for several palettes. QMenu has no mixed
// check state: "mixed" and "on" are drawn as the item's icon and kept in the
// action's "mark" property ("off", "on", "mixed").
QString markForTesting(const QAction* action);

} // namespace DockMenus
} // namespace tessik
