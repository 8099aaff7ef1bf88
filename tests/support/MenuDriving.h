#pragma once

// Chooses an item of the next popup menu to open, from the keyboard as a
// user would, while the code under test runs that menu's own loop (exec).
// Titles name the way down: {"Add to palette", "Brand"} opens the submenu
// first. The menu is looked for each time the event loop turns.

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tessik::testing {

inline QAction* menuItem(QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (!action->isSeparator() && action->text().remove(QLatin1Char('&')) == title) return action;
    return nullptr;
}

inline void chooseWhenOpen(QStringList path, QMenu* parent = nullptr) {
    QTimer::singleShot(0, [path, parent]() mutable {
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!open || !open->isVisible() || open == parent) return chooseWhenOpen(path, parent);
        QAction* item = menuItem(*open, path.first());
        if (!item) {
            open->close();
            ADD_FAILURE() << "no menu item " << path.first().toStdString();
            return;
        }
        open->setActiveAction(item);
        path.removeFirst();
        if (!path.isEmpty()) {
            QTest::keyClick(open, Qt::Key_Right);
            return chooseWhenOpen(path, open);
        }
        QTest::keyClick(open, Qt::Key_Return);
    });
}

} // namespace tessik::testing
