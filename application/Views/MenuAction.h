#pragma once

// A menu item that runs a stored action when chosen. Menus built in code
// make these afresh each time they open, so the action's captures live only
// as long as that menu.

#include <QAction>
#include <functional>

namespace tessik {

class MenuAction : public QAction {
    Q_OBJECT
public:
    // Enabled, without a shortcut; owned by `parent` (usually the menu).
    MenuAction(const QString& title, std::function<void()> handler, QObject* parent = nullptr);

    // Runs the handler once; called when the item is triggered.
    void fire();

private:
    std::function<void()> m_handler;
};

} // namespace tessik
