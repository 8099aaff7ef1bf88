#include "Platform/QtStatusItem.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace tessik {

QtStatusItem::QtStatusItem() : m_tray(new QSystemTrayIcon(this)) {
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            emit activated(Activation::trigger);
            break;
        case QSystemTrayIcon::Context:
            emit activated(Activation::context);
            break;
        case QSystemTrayIcon::DoubleClick:
            emit activated(Activation::doubleClick);
            break;
        case QSystemTrayIcon::MiddleClick:
            emit activated(Activation::middleClick);
            break;
        case QSystemTrayIcon::Unknown:
            break;
        }
    });
}

void QtStatusItem::setIcon(const QIcon& icon) {
    m_tray->setIcon(icon);
    // Qt refuses to show an icon without an image.
    if (!m_tray->isVisible() && !icon.isNull()) m_tray->show();
}

void QtStatusItem::setToolTip(const QString& text) {
    m_tray->setToolTip(text);
}

void QtStatusItem::setContextMenu(QMenu* menu) {
    m_tray->setContextMenu(menu);
}

bool QtStatusItem::isVisible() const {
    return m_tray->isVisible() && !m_tray->geometry().isEmpty();
}

QRect QtStatusItem::geometry() const {
    return m_tray->geometry();
}

} // namespace tessik
