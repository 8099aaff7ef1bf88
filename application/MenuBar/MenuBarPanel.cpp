#include "MenuBarPanel.h"

#include "Foundation/Log.h"
#include "Platform/Compositor.h"
#include "Platform/FloatingWindows.h"
#include "Platform/InputFocus.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <xcb/xcb.h>

namespace tessik {
namespace {

double clamp01(double value) {
    return std::min(std::max(value, 0.0), 1.0);
}

// A titled window of ours that can take the focus (the library or settings window).
bool otherWindowCanTakeFocus(const QWidget* except) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget == except || !widget->isVisible()) continue;
        const Qt::WindowType type = widget->windowType();
        if ((type == Qt::Window || type == Qt::Dialog) &&
            !widget->testAttribute(Qt::WA_ShowWithoutActivating) &&
            !(widget->windowFlags() & Qt::FramelessWindowHint))
            return true;
    }
    return false;
}

// A popover other than `except` that is open now.
bool otherPopoverOpen(const QWidget* except) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* panel = qobject_cast<MenuBarPanel*>(widget);
        if (panel && panel != except && panel->isOpen()) return true;
    }
    return false;
}

bool onX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

MenuBarPanel::MenuBarPanel(QWidget* content, double opacity, Workspace& workspace)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_workspace(workspace),
      m_content(content), m_opacity(opacity), m_tint(clamp01(opacity)), m_translucent(compositorRunning()) {
    setObjectName(QStringLiteral("MenuBarPanel"));
    setWindowTitle(QStringLiteral("Tessik"));
    if (m_translucent) setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content);
}

MenuBarPanel::~MenuBarPanel() {
    removeMonitors();
}

QPoint MenuBarPanel::origin(const QRect& anchor, const QSize& size, const QRect& visible) {
    const double w = size.width(), h = size.height();
    const QRectF a(anchor), v(visible);
    double x = a.center().x() - w / 2;
    x = std::max(x, v.left() + 8);
    x = std::min(x, v.right() - w - 8); // applied last: wins on a screen narrower than the panel
    double y = a.bottom() + 6;
    // A panel at the bottom of the screen leaves no room below its icon: open upwards.
    if (y + h > v.bottom() && a.top() - 6 - h >= v.top()) y = a.top() - 6 - h;
    y = std::min(std::max(y, v.top()), std::max(v.top(), v.bottom() - h));
    return QPoint(int(std::round(x)), int(std::round(y)));
}

void MenuBarPanel::showUnder(const QRect& anchor) {
    adjustSize();
    const QRect at = anchor.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : anchor;
    m_anchor = at;
    QScreen* screen = QGuiApplication::screenAt(at.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect visible = screen ? screen->availableGeometry() : at;
    move(origin(at, size(), visible));
    // Where a popover opens and why it closes are logged: both depend on the
    // tray host and the window manager, which a user's report can't show.
    Log::info(QStringLiteral("Popover opens at %1,%2 for the icon at %3,%4 %5x%6 (screen %7,%8 %9x%10)")
                  .arg(x())
                  .arg(y())
                  .arg(at.x())
                  .arg(at.y())
                  .arg(at.width())
                  .arg(at.height())
                  .arg(visible.x())
                  .arg(visible.y())
                  .arg(visible.width())
                  .arg(visible.height()));

    // The desktop's own record of the window in front: Qt's application
    // state can still say "active" for a moment after our last window lost the focus.
    if (auto previous = PopoverDismissal::previousApp(m_workspace.frontmostApplication()))
        m_previousApp = previous;
    m_open = true;
    m_dismissal.opened();
    showOnAllDesktops(this);
    keepOutOfTaskbar(this);
    show();
    showOnAllDesktops(this);
    keepOutOfTaskbar(this);
    raise();
    activateWindow();
    installMonitors();
}

void MenuBarPanel::closePanel(const QString& reason) {
    // Read before hiding: on X11 hiding our only window makes the application
    // inactive. The display knows at once whether another application took
    // the focus; Qt's state follows about 100 ms later.
    const bool wasActive =
        inputFocusIsOurs().value_or(QGuiApplication::applicationState() == Qt::ApplicationActive);
    removeMonitors();
    const bool wasOpen = std::exchange(m_open, false);
    if (wasOpen) Log::info(QStringLiteral("Popover closes: ") + reason);
    hide();
    if (onClose) onClose();
    const std::optional<RunningApplication> previous = std::exchange(m_previousApp, std::nullopt);
    // Closed by a click into another application: that one has the focus already.
    if (!wasOpen || !previous || !wasActive) return;
    // After the closing has finished, unless another window of ours can take the focus.
    Workspace* workspace = &m_workspace;
    QPointer<MenuBarPanel> self(this);
    QTimer::singleShot(0, qApp, [workspace, previous, self] {
        PopoverDismissal::Closing closing;
        closing.hadPrevious = true;
        closing.wasActive = true;
        closing.otherWindowCanTakeFocus = otherWindowCanTakeFocus(self.data());
        closing.popoverOpenAgain = otherPopoverOpen(self.data());
        if (PopoverDismissal::handsBack(closing)) workspace->activate(*previous);
    });
}

void MenuBarPanel::setOpacity(double value) {
    m_opacity = value;
    const double tint = clamp01(value);
    if (tint == m_tint) return;
    m_tint = tint;
    update();
}

void MenuBarPanel::installMonitors() {
    removeMonitors();
    m_monitoring = true;
    qApp->installEventFilter(this);
    m_stateConnection = connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                &MenuBarPanel::applicationStateChanged);
}

void MenuBarPanel::applicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive || !m_open) return;
    if (m_dismissal.closesOnDeactivation(inputFocusIsOurs())) {
        closePanel(QStringLiteral("the application turned inactive"));
        return;
    }
    Log::info(
        m_dismissal.hasHadFocus()
            ? QStringLiteral(
                  "Popover stays open: the application turned inactive, but the focus is in our windows")
            : QStringLiteral(
                  "Popover stays open: the application turned inactive before the popover had the focus"));
}

bool MenuBarPanel::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    // The focus arriving in this very window, as the display reports it.
    // Focus events only because the pointer is over the window (NotifyPointer) are not the focus.
    if (eventType == "xcb_generic_event_t") {
        const auto* generic = static_cast<const xcb_generic_event_t*>(message);
        if ((generic->response_type & 0x7f) == XCB_FOCUS_IN) {
            const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(generic);
            if (focus->detail != XCB_NOTIFY_DETAIL_POINTER && focus->event == xcb_window_t(winId()))
                m_dismissal.panelTookFocus();
        }
    }
    return QWidget::nativeEvent(eventType, message, result);
}

bool MenuBarPanel::event(QEvent* event) {
    // Elsewhere Qt's activation is all there is to go on.
    if (event->type() == QEvent::WindowActivate && !onX11()) m_dismissal.panelTookFocus();
    return QWidget::event(event);
}

void MenuBarPanel::removeMonitors() {
    if (!m_monitoring) return;
    m_monitoring = false;
    qApp->removeEventFilter(this);
    disconnect(m_stateConnection);
}

bool MenuBarPanel::eventFilter(QObject* watched, QEvent* event) {
    // Escape while a drop-down is open (a menu of the panel's buttons, a
    // list of choices) closes only that drop-down, which handles it itself.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        m_open && !QApplication::activePopupWidget()) {
        // Escape in the panel stops here; in another window of ours it goes on there too.
        bool inPanel = false;
        if (auto* widget = qobject_cast<QWidget*>(watched))
            inPanel = widget->window() == this;
        else if (auto* window = qobject_cast<QWindow*>(watched))
            inPanel = window == windowHandle();
        closePanel(QStringLiteral("Escape"));
        return inPanel;
    }
    return QWidget::eventFilter(watched, event);
}

void MenuBarPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_translucent) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
}

void MenuBarPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    QColor material = palette().color(QPalette::Window);
    // The material: slightly see-through over a compositor, the plain window colour without one.
    material.setAlphaF(m_translucent ? 0.9f : 1.0f);
    painter.fillPath(path, material);
    if (m_tint > 0) {
        QColor tint = palette().color(QPalette::Window);
        tint.setAlphaF(float(m_tint));
        painter.fillPath(path, tint);
    }
}

} // namespace tessik
