#include "Views/ContextMenu.h"

#include "Views/MenuAction.h"

#include <QMenu>
#include <QPointer>

namespace tessik::ContextMenu {

namespace {

void deferAll(QMenu& menu, QObject* owner) {
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu())
            deferAll(*sub, owner);
        else if (auto* item = qobject_cast<MenuAction*>(action))
            item->deferTo(owner);
    }
}

void deferItems(QMenu& menu, QObject* owner) {
    deferAll(menu, owner);
    // Submenus that fill themselves when they open make new items then.
    const QPointer<QObject> guard(owner);
    const bool hasOwner = owner != nullptr;
    const auto redefer = [guard, hasOwner](QMenu* opened) {
        if (hasOwner && !guard) return;
        deferAll(*opened, guard.data());
    };
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [m = &menu, redefer] { redefer(m); });
    for (QMenu* sub : menu.findChildren<QMenu*>())
        QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, redefer] { redefer(sub); });
}

} // namespace

void deferItems(QMenu& menu) {
    deferItems(menu, menu.parentWidget());
}

void exec(QMenu& menu, const QPoint& globalPosition) {
    deferItems(menu);
    menu.exec(globalPosition);
}

void popup(QMenu* menu, const QPoint& globalPosition) {
    deferItems(*menu);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

} // namespace tessik::ContextMenu
