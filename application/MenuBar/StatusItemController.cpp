/*
 * Joins the tray icon to the application's state. Changes of colour, update, icon setting or panel
 * ink all end in updateButton(), which works out the glyph and tooltip afresh from the state. A
 * press on the icon goes through clicked() to togglePopover(), which creates one panel or closes
 * the one already open; m_panel is the only record of which of the two applies. The menu is a
 * separate path: it is refilled just before it shows, and its entries call hooks on the state or
 * the update callback.
 */
#include "StatusItemController.h"

#include "Foundation/Log.h"
#include "MenuBar/MenuBarView.h"
#include "MenuBar/PopoverAnchor.h"
#include "Picker/HUDPanel.h"
#include "Platform/ColorBridging.h"
#include "Platform/StatusItem.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>

namespace tessik {

// Takes over a tray item made earlier or makes one, then wires it up. The item must exist before
// the connections below, and the menu before it is handed over, because the tray gets a plain
// pointer to a menu that this object goes on owning.
StatusItemController::StatusItemController(AppState& state, std::unique_ptr<StatusItem> item, QObject* parent)
    : QObject(parent), m_state(state), m_menu(std::make_unique<QMenu>()) {
    // The icon is made even without a tray host: it docks when one appears.
    m_tray = item ? std::move(item) : StatusItem::make();
    m_tray->setContextMenu(m_menu.get());
    m_tray->setAccessibleName(QStringLiteral("Tessik"));
    // aboutToShow comes before the menu is on screen, so the entries match the state at that
    // moment: the Dock entry's wording and the update entry need no signals of their own.
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] {
        closePopover(QStringLiteral("the icon's menu opened"));
        rebuildMenu();
    });
    connect(m_tray.get(), &StatusItem::activated, this, &StatusItemController::clicked);
    connect(m_tray.get(), &StatusItem::panelInkChanged, this, &StatusItemController::updateButton);

    AppSettings& settings = m_state.settings();
    connect(&m_state, &AppState::currentColorChanged, this, &StatusItemController::updateButton);
    connect(&m_state, &AppState::availableUpdateChanged, this, &StatusItemController::updateButton);
    connect(&settings, &AppSettings::visionSimulationChanged, this, &StatusItemController::updateButton);
    connect(&settings, &AppSettings::menuBarIconChanged, this, &StatusItemController::updateButton);
    // An open popover follows the opacity setting live; without one nothing is done, since
    // togglePopover() reads the setting at the next opening.
    connect(&settings, &AppSettings::popoverOpacityChanged, this, [this] {
        if (m_panel) m_panel->setOpacity(m_state.settings().popoverOpacity());
    });
    // The signals above report only later changes, so the menu and the icon get their first
    // contents here.
    rebuildMenu();
    updateButton();

    // Copy confirmations show under the tray icon while it has a place on screen.
    QPointer<StatusItemController> self(this);
    // The HUD panel is shared and outlives this controller, so its callback holds a guarded
    // pointer instead of `this`. Once the controller is gone, or while the icon is hidden or has
    // an empty frame, it answers with nothing, and the HUD is placed at the top of the screen
    // under the mouse.
    HUDPanel::shared().anchorFrame = [self]() -> std::optional<QRect> {
        if (!self || !self->m_tray->isVisible()) return std::nullopt;
        const QRect frame = self->m_tray->geometry();
        if (frame.isEmpty()) return std::nullopt;
        return frame;
    };
}

StatusItemController::~StatusItemController() {
    // The handler is taken off first: otherwise a close during the deletion could call back into a
    // controller that is itself being destroyed. The deletion is direct because WA_DeleteOnClose
    // is off for this panel.
    if (m_panel) {
        m_panel->onClose = nullptr;
        delete m_panel;
    }
}

void StatusItemController::clicked(StatusItem::Activation activation) {
    // A second press soon after the first comes as a double click: it toggles all the same.
    // The right click shows the context menu itself.
    if (activation != StatusItem::Activation::trigger && activation != StatusItem::Activation::doubleClick)
        return;
    // Modifiers, frame and press position are all read from this one record of the click, so they
    // belong together.
    const StatusItem::Click click = m_tray->lastClick();
    if (click.modifiers & Qt::ControlModifier) {
        // Control with a click stands in for the right click. popup() returns at once and raises
        // aboutToShow, so the menu is rebuilt on this path too; the close requested there then
        // finds no panel.
        closePopover(QStringLiteral("the icon's menu opened"));
        m_menu->popup(QCursor::pos());
        return;
    }
    const QRect anchor = PopoverAnchor::forClick(click.frame, click.pressedAt);
    // The log line is written only when the press position is known and the anchor was moved away
    // from the icon's frame; the position is tested here because the arguments below dereference
    // it.
    if (anchor != click.frame && click.pressedAt)
        Log::info(QStringLiteral("The icon's frame %1,%2 %3x%4 does not hold the click at %5,%6: the popover "
                                 "hangs from the click")
                      .arg(click.frame.x())
                      .arg(click.frame.y())
                      .arg(click.frame.width())
                      .arg(click.frame.height())
                      .arg(click.pressedAt->x())
                      .arg(click.pressedAt->y()));
    togglePopover(anchor);
}

void StatusItemController::togglePopover() {
    togglePopover(m_tray->geometry());
}

// Closes the popover if one is open and does nothing more, so a press never replaces an open panel
// with a new one.
void StatusItemController::togglePopover(const QRect& iconFrame) {
    if (m_panel) {
        closePopover(QStringLiteral("the icon was clicked"));
        return;
    }
    auto* content = new MenuBarView(m_state);
    // Handed over when the popover is made, so checkForUpdates has to be set before the opening
    // for the popover to have it.
    content->checkForUpdates = checkForUpdates;
    auto* panel = new MenuBarPanel(content, m_state.settings().popoverOpacity());
    // The panel must not delete itself on closing: onClose does it with deleteLater(), which lets
    // the panel's own closing code finish before the object goes.
    panel->setAttribute(Qt::WA_DeleteOnClose, false);
    QPointer<StatusItemController> self(this);
    panel->onClose = [self, panel] {
        // A late call from an earlier panel must not clear the pointer to a newer one, hence the
        // comparison as well as the check that the controller still exists.
        if (!self || self->m_panel != panel) return;
        self->m_panel = nullptr;
        panel->deleteLater();
    };
    // Stored before the panel is shown, so that a close arriving while it is being shown already
    // finds it in m_panel and passes the check in onClose.
    m_panel = panel;
    panel->showUnder(iconFrame);
}

void StatusItemController::closePopover(const QString& reason) {
    // A local copy, because onClose can clear m_panel while closePanel() is still running.
    if (MenuBarPanel* panel = m_panel) {
        panel->closePanel(reason);
        m_panel = nullptr;
    }
}

// Collects what the glyph is drawn from. The ink has to be settled first, since the edge's tone is
// chosen from it: black ink has lightness 0, below 0.5, and gets a white edge at alpha 200 of 255,
// while white ink gets a black one at 170.
StatusGlyph::Style StatusItemController::glyphStyle() const {
    const QPalette palette = QApplication::palette();
    StatusGlyph::Style style;
    // The panel's own colours where the icon can see them: a dark panel in
    // a light desktop theme would otherwise get a dark glyph.
    const std::optional<QColor> panelInk = m_tray->panelInk();
    style.ink = panelInk.value_or(palette.color(QPalette::WindowText));
    // Where the panel stays unseen (a StatusNotifier host draws the icon on
    // a panel of its own choosing), the glyph gets an edge of the other tone.
    if (!panelInk)
        style.rim = style.ink.lightnessF() < 0.5 ? QColor(255, 255, 255, 200) : QColor(0, 0, 0, 170);
    style.accent = palette.color(QPalette::Highlight);
    style.badge = m_state.availableUpdate().has_value();
    // Left unset in the other icon modes, which makes the painter fill the petals with the ink.
    if (m_state.settings().menuBarIcon() == MenuBarIcon::lastPick)
        style.color = toQColor(m_state.shown(m_state.currentColor()));
    return style;
}

QString StatusItemController::toolTip() const {
    if (const auto& version = m_state.availableUpdate())
        return QStringLiteral("Tessik · ") + *version + QStringLiteral(" is available");
    // The true colour's value, as every text shows; only the glyph is simulated.
    if (m_state.settings().menuBarIcon() == MenuBarIcon::lastPick)
        return QStringLiteral("Tessik · #") + m_state.currentColor().hex();
    return QStringLiteral("Tessik");
}

// The icon's engine keeps its own copy of the style, so a change shows only once a new icon is
// set; changing a style in place would not repaint anything.
void StatusItemController::updateButton() {
    m_tray->setIcon(StatusGlyph::icon(glyphStyle()));
    m_tray->setToolTip(toolTip());
}

void StatusItemController::rebuildMenu() {
    QMenu* menu = m_menu.get();
    // Clearing also deletes the actions the menu owns, along with their connections. Nothing may
    // keep a pointer to an action from one build to the next.
    menu->clear();
    // Returns the action so that the caller can add a shortcut to it.
    auto add = [menu, this](const QString& title, void (StatusItemController::*slot)()) {
        QAction* action = menu->addAction(title);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    if (const auto& version = m_state.availableUpdate()) {
        // Alt+letter keys as in every menu of the desktop; a version's own
        // ampersand is shown as one.
        add(QStringLiteral("&Update to Tessik ") +
                QString(*version).replace(QLatin1Char('&'), QStringLiteral("&&")) + QStringLiteral("…"),
            &StatusItemController::installUpdate);
        menu->addSeparator();
    }
    add(QStringLiteral("&Pick Color"), &StatusItemController::pickColor);
    add(QStringLiteral("&Open Tessik"), &StatusItemController::openMain);
    // The wording names what a click will do, so it is the opposite of the current setting.
    add(m_state.settings().dockEnabled() ? QStringLiteral("Hide Color &Dock")
                                         : QStringLiteral("Show Color &Dock"),
        &StatusItemController::toggleDock);
    menu->addSeparator();
    add(QStringLiteral("&Settings…"), &StatusItemController::openSettings)
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    menu->addSeparator();
    QAction* quit = menu->addAction(QStringLiteral("&Quit Tessik"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // Queued, so that quitting starts from the event loop after the menu has finished handling the
    // click, not from inside it.
    connect(
        quit, &QAction::triggered, this,
        [this] {
            // The state's own quit hook has precedence; plain QApplication::quit() serves when
            // none is set.
            if (m_state.quit)
                m_state.quit();
            else
                QApplication::quit();
        },
        Qt::QueuedConnection);
}

void StatusItemController::pickColor() {
    m_state.startPicking();
}

void StatusItemController::openMain() {
    // The hooks on the state may be unset, in which case the entry does nothing; the same holds
    // for the settings, Dock and update entries below.
    if (m_state.showMainWindow) m_state.showMainWindow(std::nullopt);
}

void StatusItemController::openSettings() {
    if (m_state.showSettings) m_state.showSettings(std::nullopt);
}

void StatusItemController::toggleDock() {
    if (m_state.toggleDock) m_state.toggleDock();
}

void StatusItemController::installUpdate() {
    if (checkForUpdates) checkForUpdates();
}

} // namespace tessik
