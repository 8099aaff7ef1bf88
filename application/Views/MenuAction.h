#pragma once

// A menu item that runs a stored action when chosen. Menus built in code
// make these afresh each time they open, so the action's captures live only
// as long as that menu.

#include <QAction>
#include <QPointer>
#include <functional>

namespace tessik {

class MenuAction : public QAction {
    Q_OBJECT
public:
    // Enabled, without a shortcut; owned by `parent` (usually the menu).
    MenuAction(const QString& title, std::function<void()> handler, QObject* parent = nullptr);

    // Runs the handler once; called when the item is triggered.
    void fire();

    // From now on the handler runs on a later turn of the event loop, once
    // the menu has closed and the event that opened it has returned, and
    // only while `owner` (the widget the menu belongs to, if any) still
    // exists. An item may then replace the very widget whose menu it is in.
    void deferTo(QObject* owner);

private:
    std::function<void()> m_handler;
    bool m_deferred = false;
    QPointer<QObject> m_owner;
    bool m_hasOwner = false;
};

} // namespace tessik
