#pragma once

// A menu read back as its titles, for the tests of every menu the app builds.

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace tessik::testing {

// The menu's items in order, "-" for each separator.
inline QStringList titles(const QMenu* menu) {
    QStringList list;
    for (const QAction* action : menu->actions())
        list << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return list;
}

} // namespace tessik::testing
