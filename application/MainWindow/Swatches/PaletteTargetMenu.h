#pragma once

// The two forms of the target-palette chooser: a submenu inside a context
// menu and a pull-down button for the multi-selection inspector. Both list
// the targets afresh each time they open and only hand the chosen id to the
// caller's action.

#include "MainWindow/Swatches/SwatchSource.h"

#include <QPushButton>
#include <QUuid>
#include <functional>

class QMenu;

namespace tessik {

class Library;

using PaletteTargetAction = std::function<void(const QUuid&)>;

// Adds a submenu titled `title` to `parent`; returns it (owned by `parent`).
QMenu* addPaletteTargetMenu(QMenu& parent, const QString& title, const Library& library,
                            const SwatchSource& source, PaletteTargetAction action);

class PaletteTargetPullDown : public QPushButton {
    Q_OBJECT
public:
    PaletteTargetPullDown(const QString& title, const Library& library, SwatchSource source,
                          PaletteTargetAction action, QWidget* parent = nullptr);

    void setSourceForTesting(const SwatchSource& source) { m_source = source; }
    void setActionForTesting(PaletteTargetAction action) { m_action = std::move(action); }
    // Lists the targets as they are now; also runs whenever the menu opens.
    void rebuild();

private:
    const Library& m_library;
    SwatchSource m_source;
    PaletteTargetAction m_action;
};

} // namespace tessik
