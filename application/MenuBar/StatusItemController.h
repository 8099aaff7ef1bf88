#pragma once

// The application's tray icon: the glyph in the current colour (or the
// panel's text colour) with a dot while an update waits, its tooltip, a left
// click that opens or closes the popover, and the right-click menu, built
// anew each time it opens. Without a tray host the popover still opens at
// the pointer on a reopen.

#include "MenuBar/MenuBarPanel.h"
#include "MenuBar/StatusGlyph.h"
#include "Platform/StatusItem.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QMenu;

namespace tessik {

class AppState;

class StatusItemController : public QObject {
    Q_OBJECT
public:
    // Takes over `item` when one was made early in the launch; otherwise makes one.
    explicit StatusItemController(AppState& state, std::unique_ptr<StatusItem> item = nullptr,
                                  QObject* parent = nullptr);
    ~StatusItemController() override;

    // The open popover, present exactly while it is open.
    MenuBarPanel* panel() const { return m_panel; }
    void togglePopover();
    void closePopover(const QString& reason = QStringLiteral("closed by a command"));

    StatusItem& statusItemForTesting() const { return *m_tray; }
    // The right-click menu as it was built last.
    QMenu* menuForTesting() const { return m_menu.get(); }
    void rebuildMenu();
    StatusGlyph::Style glyphStyle() const;
    QString toolTip() const;

    // Runs the update controller's check; set by the start-up.
    std::function<void()> checkForUpdates;

private:
    void clicked(StatusItem::Activation activation);
    // Opens under the icon's frame, or at the pointer when it is unknown.
    void togglePopover(const QRect& iconFrame);
    void updateButton();
    void pickColor();
    void openMain();
    void openSettings();
    void toggleDock();
    void installUpdate();

    AppState& m_state;
    std::unique_ptr<StatusItem> m_tray;
    std::unique_ptr<QMenu> m_menu;
    QPointer<MenuBarPanel> m_panel;
};

} // namespace tessik
