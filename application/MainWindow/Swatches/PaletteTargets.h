#pragma once

// The palettes that swatches can be added or moved to: every top-level
// palette with its direct sub-palettes, less the palette the swatches come
// from. Deeper sub-palettes are never targets. Computed afresh each time a
// menu opens, so it always follows the library.

#include "MainWindow/Swatches/SwatchSource.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <functional>

class QMenu;

namespace tessik {

class Library;

namespace PaletteTargets {

struct Target {
    QUuid id;
    QString name;
    bool operator==(const Target&) const = default;
};

struct Group {
    QUuid id; // the top-level palette
    QString name;
    bool selfIsTarget; // false when it is the source palette
    QList<Target> children;
    bool operator==(const Group&) const = default;
};

QList<Group> groups(const Library& library, const SwatchSource& source);

// The text shown, disabled, when there is nowhere to go.
inline constexpr const char* noOtherPalettes = "No other palettes";

// Fills `menu` (emptied first) with the groups: a group without choosable
// sub-palettes is one item, a group with some is a submenu holding the
// palette itself (when it may be chosen) and a divider, then the
// sub-palettes. Every choice's data is the palette's id (QUuid) and
// triggering it calls `action` with that id.
void fill(QMenu& menu, const QList<Group>& groups, const std::function<void(const QUuid&)>& action);

} // namespace PaletteTargets
} // namespace tessik
