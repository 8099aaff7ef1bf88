#pragma once

// What the menu-bar tests share: a menu read back as its titles.

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace tessik::menubartest {

// The menu's items in order, "-" for each separator.
inline QStringList titles(const QMenu* menu) {
    QStringList list;
    for (const QAction* action : menu->actions()) list << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return list;
}

} // namespace tessik::menubartest
