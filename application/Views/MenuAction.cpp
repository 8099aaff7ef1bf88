#include "Views/MenuAction.h"

namespace tessik {

MenuAction::MenuAction(const QString& title, std::function<void()> handler, QObject* parent)
    : QAction(title, parent), m_handler(std::move(handler)) {
    setEnabled(true);
    connect(this, &QAction::triggered, this, &MenuAction::fire);
}

void MenuAction::fire() {
    if (m_handler) m_handler();
}

} // namespace tessik
