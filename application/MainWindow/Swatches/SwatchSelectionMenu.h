#pragma once

// The context menu of a swatch tile or list row: copy, copy as, generate a
// scale, duplicate, add or move to a palette, a new palette from the
// colours, delete. `swatches` are the menu's targets (see
// SwatchSelection::menuTargets).

#include "MainWindow/Swatches/SwatchSource.h"
#include "Palettes/Palette.h"

#include <QList>
#include <QString>

class QMenu;

namespace tessik {

class AppState;
class MainWindowModel;

namespace SwatchSelectionMenu {

// "Delete…" or "Remove…" for one, "Delete 3…" or "Remove 3…" for several.
QString deleteTitle(const SwatchSource& source, qsizetype count);

// Appends the items to `menu`. The state, model and swatches must outlive
// the menu's use; the menu looks the library up again when a target
// submenu opens.
void build(QMenu& menu, AppState& state, MainWindowModel& model, const QList<Swatch>& swatches,
           const SwatchSource& source);

} // namespace SwatchSelectionMenu
} // namespace tessik
