#pragma once

// The tray icon as an XEmbed client of the tray host (the freedesktop system
// tray protocol), on Qt's own X connection: a small window of our own that
// the selection owner of _NET_SYSTEM_TRAY_S<screen> is asked to dock. It
// needs no D-Bus round trips and no Qt window, so the icon is up as soon as
// the application object is. Follows the host when it quits or restarts.

#include "Platform/StatusItem.h"

#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <cstdint>
#include <optional>

namespace tessik {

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
    void setAccessibleName(const QString& name) override;
    void setContextMenu(QMenu* menu) override;
    bool isVisible() const override;
    QRect geometry() const override;
    Click lastClick() const override { return m_lastClick; }
    std::optional<QColor> panelInk() const override { return m_ink; }

    // The window given to the tray host; 0 while none.
    uint32_t windowIDForTesting() const { return m_window; }

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void dock();
    void destroyWindow();
    void paint();
    void pressed(uint8_t button, QPoint at, uint32_t time, Click click);
    void setInk(std::optional<QColor> ink);
    void nameWindow();

    struct Atoms {
        uint32_t selection = 0, opcode = 0, visual = 0, manager = 0, xembedInfo = 0, pid = 0, colors = 0,
                 name = 0, utf8 = 0;
    };
    Atoms m_atoms;
    uint32_t m_root = 0;
    uint32_t m_host = 0;      // the tray host's window while one is known
    uint32_t m_hostAsked = 0; // the request that learnt of it (its sequence number)
    uint32_t m_window = 0;    // ours, while docked or docking
    uint32_t m_gc = 0;
    uint32_t m_colormap = 0;
    bool m_translucent = false;
    bool m_embedded = false; // mapped inside the host
    QSize m_size;
    QImage m_background; // the panel behind the icon, for a host without an alpha channel
    QIcon m_icon;
    QString m_toolTip;
    QString m_accessibleName;
    QPointer<QMenu> m_menu;
    QTimer m_toolTipDelay;
    QPoint m_pointer;
    uint32_t m_lastLeftPress = 0;
    QPoint m_lastLeftPressAt;
    Click m_lastClick;
    std::optional<QColor> m_trayInk; // the text colour the tray host names, if it does
    std::optional<QColor> m_ink;
};

} // namespace tessik
