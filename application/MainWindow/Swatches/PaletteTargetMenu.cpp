/*
 * Keeps a menu of target palettes current by refilling it just before it is shown. Both forms take
 * the groups from PaletteTargets and share the same cycle: fill once when made, then again on
 * aboutToShow.
 */
#include "MainWindow/Swatches/PaletteTargetMenu.h"

#include "MainWindow/Swatches/PaletteTargets.h"
#include "State/Library.h"

#include <QMenu>

namespace tessik {

QMenu* addPaletteTargetMenu(QMenu& parent, const QString& title, const Library& library,
                            const SwatchSource& source, PaletteTargetAction action) {
    QMenu* menu = parent.addMenu(title);
    // The source and the action are copied, but the library is held by reference and must outlive
    // the menu.
    const auto rebuild = [menu, &library, source, action] {
        PaletteTargets::fill(*menu, PaletteTargets::groups(library, source), action);
    };
    // Filled now as well, so the menu has its entries before it is first opened.
    rebuild();
    QObject::connect(menu, &QMenu::aboutToShow, menu, rebuild);
    return menu;
}

PaletteTargetPullDown::PaletteTargetPullDown(const QString& title, const Library& library,
                                             SwatchSource source, PaletteTargetAction action, QWidget* parent)
    : QPushButton(title, parent), m_library(library), m_source(source), m_action(std::move(action)) {
    // Stretches to the width its row offers.
    setSizePolicy(QSizePolicy::Expanding, sizePolicy().verticalPolicy());
    auto* menu = new QMenu(this);
    setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &PaletteTargetPullDown::rebuild);
    rebuild();
}

void PaletteTargetPullDown::rebuild() {
    // The action is read when an item is chosen, so a later setAction counts.
    PaletteTargets::fill(*menu(), PaletteTargets::groups(m_library, m_source), [this](const QUuid& id) {
        // An empty action makes choosing an item do nothing.
        if (m_action) m_action(id);
    });
}

} // namespace tessik
