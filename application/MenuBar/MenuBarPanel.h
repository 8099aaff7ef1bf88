#pragma once

// The popover window: a frameless, rounded, stay-on-top tool window under the
// tray icon (or at the pointer where the tray gives no place), clamped to the
// screen. It is no Qt::Popup, so clicks in our own windows leave it open. It
// closes on Escape anywhere in the application, when the application turns
// inactive (a click in another application; PopoverDismissal sorts out the
// deactivations Qt reports late) and when its owner closes it; then it hands
// activation back to the window that was active before it opened.

#include "MenuBar/PopoverDismissal.h"
#include "Platform/Workspace.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace tessik {

class MenuBarPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 12;

    // Takes ownership of the content; builds the panel closed.
    MenuBarPanel(QWidget* content, double opacity, Workspace& workspace = Workspace::shared());
    ~MenuBarPanel() override;

    // Where a panel of this size goes for a tray icon at `anchor` (global
    // coordinates) on a screen with this visible area: centred under the
    // icon, 8 from the screen's sides, 6 below the icon, or 6 above it when a
    // bottom panel leaves no room below.
    static QPoint origin(const QRect& anchor, const QSize& size, const QRect& visible);

    // Sizes, places, activates and shows the panel under the anchor (the
    // tray icon's geometry; an empty one means the pointer).
    void showUnder(const QRect& anchor);
    // Closes the panel, calls onClose and hands activation back. Harmless when
    // closed. The reason goes to the log with the closing.
    void closePanel(const QString& reason = QStringLiteral("closed by its owner"));

    void setOpacity(double value);
    // The tint alpha: the opacity clamped to 0...1.
    double tintAlphaForTesting() const { return m_tint; }
    QWidget* contentForTesting() const { return m_content; }
    std::optional<QRect> anchorFrameForTesting() const { return m_anchor; }
    const std::optional<RunningApplication>& previousAppForTesting() const { return m_previousApp; }
    bool isOpen() const { return m_open; }

    std::function<void()> onClose;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void installMonitors();
    void removeMonitors();
    void applicationStateChanged(Qt::ApplicationState state);

    Workspace& m_workspace;
    QWidget* m_content;
    double m_opacity;
    double m_tint;
    bool m_translucent;
    bool m_open = false;
    bool m_monitoring = false;
    PopoverDismissal m_dismissal;
    QMetaObject::Connection m_stateConnection;
    std::optional<QRect> m_anchor;
    std::optional<RunningApplication> m_previousApp;
};

} // namespace tessik
