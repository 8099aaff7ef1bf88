#pragma once

// The tray icon as an XEmbed client of the tray host (the freedesktop system
// tray protocol), on Qt's own X connection: a small window that asks the
// selection owner of _NET_SYSTEM_TRAY_S<screen> to dock it. Docking this way
// needs no D-Bus round trips, so the icon is up as soon as the application
// object is. Follows the host when it quits or restarts.

#include "Platform/StatusItem.h"

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <cstdint>

namespace tessik {

class TrayIconWindow;

class X11StatusItem final : public StatusItem, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Docks at once when a tray host is running; otherwise when one starts.
    X11StatusItem();
    ~X11StatusItem() override;

    // True when a tray host held the tray selection at construction.
    bool foundHost() const { return m_host != 0; }

    void setIcon(const QIcon& icon) override;
    void setToolTip(const QString& text) override;
    void setContextMenu(QMenu* menu) override;
    bool isVisible() const override;
    QRect geometry() const override;

    // The window given to the tray host (tests look at it).
    QWidget* window() const;

private:
    friend class TrayIconWindow;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void dock();
    void undock();
    void clicked(Activation activation, const QPoint& globalPosition);

    struct Atoms {
        uint32_t selection = 0, opcode = 0, visual = 0, manager = 0;
    };
    Atoms m_atoms;
    uint32_t m_host = 0; // the tray host's window while one is known
    QIcon m_icon;
    QString m_toolTip;
    QPointer<QMenu> m_menu;
    TrayIconWindow* m_window = nullptr;
};

} // namespace tessik
