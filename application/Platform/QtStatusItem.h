#pragma once

// The tray icon through Qt: a StatusNotifier item where a host is registered
// on D-Bus, else an XEmbed icon once a tray appears.

#include "Platform/StatusItem.h"

class QSystemTrayIcon;

namespace tessik {

class QtStatusItem final : public StatusItem {
    Q_OBJECT
public:
    QtStatusItem();

    void setIcon(const QIcon& icon) override;
    void setToolTip(const QString& text) override;
    void setContextMenu(QMenu* menu) override;
    bool isVisible() const override;
    QRect geometry() const override;

private:
    QSystemTrayIcon* m_tray;
};

} // namespace tessik
