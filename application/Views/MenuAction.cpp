#include "Views/MenuAction.h"

#include <QCoreApplication>

namespace tessik {

MenuAction::MenuAction(const QString& title, std::function<void()> handler, QObject* parent)
    : QAction(title, parent), m_handler(std::move(handler)) {
    setEnabled(true);
    connect(this, &QAction::triggered, this, &MenuAction::fire);
}

void MenuAction::fire() {
    if (!m_handler) return;
    if (!m_deferred) return m_handler();
    // The handler is copied: the menu and this item may be gone when it runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [handler = m_handler, owner = m_owner, hasOwner = m_hasOwner] {
            if (hasOwner && !owner) return;
            handler();
        },
        Qt::QueuedConnection);
}

void MenuAction::deferTo(QObject* owner) {
    m_deferred = true;
    m_owner = owner;
    m_hasOwner = owner != nullptr;
}

} // namespace tessik
