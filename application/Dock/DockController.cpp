/*
 * Keeps the dock panel in step with settings, library and screens. Changes to settings or the
 * library go through scheduleRefresh() to a single queued refresh(), which shows or hides the
 * panel, while screen changes queue only layout(). show() creates the panel and view on first use,
 * then reloads and places them; the view calls back into layout() when its layout changes and
 * stores a new centre when it is moved. Panel and view are held by guarded pointers, so layout()
 * can run before they exist.
 */
#include "DockController.h"

#include "Dock/DockPanel.h"
#include "Dock/DockView.h"
#include "Platform/ColorBridging.h"
#include "Platform/Compositor.h"
#include "Platform/FloatingWindows.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace tessik {

DockController::DockController(AppState& state, QObject* parent) : QObject(parent), m_state(state) {
    AppSettings& settings = m_state.settings();
    Library& library = m_state.library();
    // One loop can connect them all only because these signals share the same member-pointer type;
    // a signal with other parameters needs its own connect.
    for (auto signal : {&AppSettings::dockEnabledChanged, &AppSettings::dockOrientationChanged,
                        &AppSettings::dockPaletteIDsChanged, &AppSettings::dockSwatchSizeChanged,
                        &AppSettings::defaultFormatIDChanged, &AppSettings::visionSimulationChanged,
                        &AppSettings::popoverOpacityChanged})
        connect(&settings, signal, this, &DockController::scheduleRefresh);
    connect(&library, &Library::palettesChanged, this, &DockController::scheduleRefresh);
    connect(&library, &Library::historyChanged, this, &DockController::scheduleRefresh);

    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watchScreen(screen);
        QTimer::singleShot(0, this, &DockController::layout);
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this,
            [this] { QTimer::singleShot(0, this, &DockController::layout); });

    if (settings.dockEnabled()) show();
}

DockController::~DockController() {
    // The panel is created without this controller as its parent, so nothing else here would
    // delete it.
    delete m_panel;
}

void DockController::watchScreen(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this,
            [this] { QTimer::singleShot(0, this, &DockController::layout); });
    connect(screen, &QScreen::availableGeometryChanged, this,
            [this] { QTimer::singleShot(0, this, &DockController::layout); });
}

bool DockController::isShownForTesting() const {
    return m_panel && m_panel->isVisible();
}

void DockController::toggle() {
    AppSettings& settings = m_state.settings();
    // Only the preference is written; the panel follows through the dockEnabledChanged connection.
    settings.setDockEnabled(!settings.dockEnabled());
    m_state.sound(settings.dockEnabled() ? Sounds::Event::toggleOn : Sounds::Event::toggleOff);
}

void DockController::scheduleRefresh() {
    if (m_refreshPending) return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, &DockController::refresh);
}

void DockController::refresh() {
    // Cleared before the work, so a change made while refreshing queues another refresh and is not
    // lost.
    m_refreshPending = false;
    ++m_refreshes;
    if (m_state.settings().dockEnabled())
        show();
    else if (m_panel)
        m_panel->hide(); // kept for the next show
}

void DockController::show() {
    if (!m_panel) {
        m_panel = new DockPanel(compositorRunning());
        m_view = new DockView(m_state, m_panel);
        m_view->setTranslucent(m_panel->isComposited());
        m_panel->setView(m_view);
        // The callbacks live in the view, so they check a guarded pointer before touching the
        // controller.
        QPointer<DockController> self(this);
        m_view->onLayoutChange = [self] {
            if (self) self->layout();
        };
        m_view->onMoved = [self](const QPointF& centre) {
            if (self) self->m_state.settings().setDockCenter(centre);
        };
    }
    const double longest = maxLength();
    // Set before reload() so that the items are laid out against the current limit.
    if (longest != m_view->maxLength()) m_view->setMaxLength(longest);
    m_view->reload(); // also closes an open card; runs layout through onLayoutChange
    layout();
    if (!m_panel->isVisible()) {
        showOnAllDesktops(m_panel);
        keepOutOfTaskbar(m_panel);
        m_panel->show();
        showOnAllDesktops(m_panel);
        keepOutOfTaskbar(m_panel);
    }
    m_panel->raise();
}

double DockController::maxLength() const {
    QScreen* s = screen();
    const bool vertical = m_state.settings().dockOrientation() == DockOrientation::vertical;
    return dockMaxLength(s ? std::optional<QRectF>(QRectF(s->availableGeometry())) : std::nullopt, vertical);
}

QScreen* DockController::screen() const {
    // The screen holding the saved centre comes first, then the one under the cursor, then the
    // primary one. A centre on an unplugged screen falls through to the cursor.
    if (const auto centre = m_state.settings().dockCenter()) {
        for (QScreen* s : QGuiApplication::screens())
            if (QRectF(s->geometry()).contains(*centre)) return s;
    }
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry().contains(QCursor::pos())) return s;
    return QGuiApplication::primaryScreen();
}

void DockController::layout() {
    if (!m_panel || !m_view) return;
    QScreen* s = screen();
    if (!s) return;
    const QRectF visible(s->availableGeometry());
    m_view->screenFrame = visible;
    const double longest = maxLength();
    if (longest != m_view->maxLength()) {
        m_view->setMaxLength(longest);
        // The callback is taken out during the rebuild because it calls layout() again, and is put
        // back afterwards.
        const auto callback = std::exchange(m_view->onLayoutChange, nullptr);
        m_view->rebuild();
        m_view->onLayoutChange = callback;
    }
    std::optional<QPointF> centre = m_state.settings().dockCenter();
    // A saved centre on no connected screen stays saved but is not used.
    if (centre) {
        bool onScreen = false;
        for (QScreen* candidate : QGuiApplication::screens())
            onScreen = onScreen || QRectF(candidate->geometry()).contains(*centre);
        // Only the local copy is dropped, so the dock returns to its old place when that screen is
        // back.
        if (!onScreen) centre.reset();
    }
    const QRectF bar = dockBarFrame(m_view->barSize(), visible, centre);
    const QRectF inView = m_view->geometryModel().toQt(m_view->barRect());
    const QSizeF size = m_view->modelSize();
    // The bar decides the frame: opening a card grows the panel on the card's side only.
    const QPointF origin = bar.topLeft() - inView.topLeft();
    // Position rounds down and size rounds up: x 10.6 with width 200.2 becomes 10 and 201.
    // Flooring also holds for negative coordinates on screens left of or above the primary one,
    // where a plain cast would round towards zero.
    const QRect frame(QPoint(int(std::floor(origin.x())), int(std::floor(origin.y()))),
                      QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))));
    m_panel->place(frame);
    m_view->update();
}

} // namespace tessik
