/*
 * Shows a short-lived confirmation in one shared window. show() fills and places the window, then
 * leaves fading and hiding to the timeline, which acts on the window through the small interface
 * that Parts implements. stepAside() and stepBack() hide and restore the window without telling
 * the timeline, whose timers run on meanwhile.
 */
#include "HUDPanel.h"

#include "Foundation/DebounceTimer.h"
#include "Picker/HUDLayout.h"
#include "Picker/HUDTimeline.h"
#include "Picker/HUDView.h"
#include "Platform/Compositor.h"
#include "Platform/DisplaySync.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>

namespace tessik {

// The real window under the timeline: opacity animated through Qt.
struct HUDPanel::Parts final : HUDTimeline::Window {
    // Guarded because the window can be destroyed elsewhere; the methods below check it before
    // use. The animation is its child and goes with it, so checking the view covers both.
    QPointer<HUDView> view;
    QPointer<QPropertyAnimation> fade;
    QtDebounceTimer hideTimer;
    QtDebounceTimer fadeTimer;
    // Must stay below the timers: members are built in order of declaration, and the timeline is
    // given both.
    HUDTimeline timeline{*this, hideTimer, fadeTimer, true};

    Parts() {
        view = new HUDView;
        // The window takes neither focus nor input, so clicks pass through to what lies beneath,
        // and the window manager is bypassed, which leaves the position to show().
        view->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                             Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint);
        view->setAttribute(Qt::WA_ShowWithoutActivating);
        view->setAttribute(Qt::WA_TranslucentBackground);
        view->setWindowTitle(QStringLiteral("Tessik HUD"));
        fade = new QPropertyAnimation(view, "windowOpacity", view);
    }

    void setAlpha(double alpha, int milliseconds) override {
        if (!view) return;
        // A running fade would go on overwriting the opacity, so it is stopped even when the new
        // value is set at once.
        fade->stop();
        if (milliseconds <= 0) {
            view->setWindowOpacity(alpha);
            return;
        }
        fade->setDuration(milliseconds);
        // Starts from the opacity of the moment: a show that interrupts a fade-out at 0.4 rises
        // from 0.4 without a jump.
        fade->setStartValue(view->windowOpacity());
        fade->setEndValue(alpha);
        fade->start();
    }
    void orderFront() override {
        if (!view) return;
        view->show();
        view->raise(); // above the pick overlays, which are shown earlier
    }
    void orderOut() override {
        if (view) view->hide();
    }
    quint32 windowNumber() override { return view ? quint32(view->winId()) : 0; }
};

HUDPanel& HUDPanel::shared() {
    static HUDPanel* panel = new HUDPanel; // outlives the application object on purpose
    return *panel;
}

HUDPanel::HUDPanel() = default;
HUDPanel::~HUDPanel() = default;

bool HUDPanel::isVisible() const {
    return m_parts && m_parts->view && m_parts->view->isVisible();
}

QWidget* HUDPanel::windowForTesting() const {
    return m_parts ? m_parts->view.data() : nullptr;
}

// Returns true only if it hid a visible window, and only after waiting for the display.
bool HUDPanel::stepAside() {
    if (!isVisible()) return false;
    m_parts->view->hide();
    waitForDisplay();
    return true;
}

void HUDPanel::stepBack() {
    if (!m_parts || !m_parts->view || m_parts->view->isVisible()) return;
    // If the showing ran out while the window was aside, it stays hidden.
    if (m_parts->timeline.phase() == HUDTimeline::Phase::hidden) return;
    m_parts->orderFront();
}

void HUDPanel::show(const QString& text, const std::optional<ColorValue>& color,
                    const std::optional<QString>& detail) {
    // Recorded before the checks below, so the content and the count advance even where no window
    // can be made.
    lastShown = Content{text, color, detail};
    ++showCount;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return; // widgets need one
    if (!m_parts) m_parts = new Parts;
    if (!m_parts->view) return;

    const bool composited = compositorRunning();
    HUDView& view = *m_parts->view;
    // Mode and content are set before view.size() is read for the placement, so that the position
    // is worked out for the new content.
    view.setComposited(composited);
    view.setContent(text, color, detail);

    QList<hud::Screen> screens;
    QScreen* primary = QGuiApplication::primaryScreen();
    // The primary screen goes first because panelOrigin() mirrors about the first entry and falls
    // back to it.
    if (primary) screens.append({QRectF(primary->geometry()), QRectF(primary->availableGeometry())});
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            screens.append({QRectF(screen->geometry()), QRectF(screen->availableGeometry())});
    std::optional<QRectF> anchor;
    if (anchorFrame)
        if (const auto rect = anchorFrame()) anchor = QRectF(*rect);
    // Without any screen there is no origin, and the window stays where it was.
    if (const auto origin = hud::panelOrigin(QSizeF(view.size()), anchor, screens, QPointF(QCursor::pos())))
        view.move(origin->toPoint());

    // The exclusion and the animation mode are set before show(), so that this showing already
    // uses them.
    m_parts->timeline.exclusion = exclusion;
    m_parts->timeline.setAnimated(composited);
    m_parts->timeline.show();
}

} // namespace tessik
