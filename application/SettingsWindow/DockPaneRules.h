#pragma once

// The Color Dock pane's palette list: where each palette sits, which ones
// can still be added, and the edits of the ordered id list. The list may
// hold ids of palettes that are gone; they keep their places (and count as
// positions when rows are dragged) but show no row.

#include "Palettes/Palette.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

namespace tessik::DockPaneRules {

// "Parent › Child" for a direct child of a top-level palette, else the
// palette's own name (one level is searched).
QString paletteLocation(const Palette& palette, const QList<Palette>& topLevel);

// A top-level palette with the children that can be added; no children
// means the palette itself is the one to add.
struct Addable {
    Palette palette;
    QList<Palette> children;
};
QList<Addable> availablePalettes(const QList<Palette>& topLevel, const QList<QUuid>& onDock);

// Every addable id, in menu order ("All Palettes").
QList<QUuid> allAddableIDs(const QList<Addable>& addable);
// The ids an item adds: "All of <name>" gives the pair's children.
QList<QUuid> idsOf(const Addable& pair);

// Every occurrence of the id taken out, the rest in order.
QList<QUuid> takeOff(const QList<QUuid>& ids, const QUuid& id);
// Moves the entries at `offsets` before the entry that stood at `destination`
// before the move (a destination of count appends); out-of-range offsets are
// ignored.
QList<QUuid> move(const QList<QUuid>& ids, const QList<qsizetype>& offsets, qsizetype destination);
// The list with the ids appended.
QList<QUuid> appended(const QList<QUuid>& ids, const QList<QUuid>& added);

// The up to five colours of the row's preview strip.
QList<ColorValue> previewColors(const Palette& palette);

// Texts.
inline const QString dockFooter =
    QStringLiteral("A floating strip of your colors that stays above other windows. Drag it anywhere; click "
                   "a color to copy it, hover for its scale.");
inline const QString listFooter =
    QStringLiteral("Palettes follow the recent picks, in this order. Drag to reorder.");
inline const QString removeAllTitle = QStringLiteral("Remove all palettes from the dock?");
inline const QString removeAllMessage =
    QStringLiteral("The dock will show only recent picks. Your palettes themselves are not deleted.");
inline const QString resetNote =
    QStringLiteral("Only the dock: hidden, bottom of the screen, default size, recent picks only.");
inline const QString resetButton = QStringLiteral("Reset Dock…");
inline const QString resetTitle = QStringLiteral("Reset color dock settings?");
inline const QString resetMessage = QStringLiteral("The dock is hidden again, goes back to the bottom of the "
                                                   "screen at its default size, and shows only recent picks. "
                                                   "Your palettes are not affected.");

} // namespace tessik::DockPaneRules
