#pragma once

// The tray icon and its popover. PLACEHOLDER: the designed popover (recent
// colours, formats, actions) replaces the panel's contents; the controller
// already opens and closes it under the tray icon, or at the mouse where the
// tray gives no position.

#include <QObject>
#include <QPointer>

class QSystemTrayIcon;
class QWidget;

namespace tessik {

class AppState;

class StatusItemController : public QObject {
    Q_OBJECT
public:
    explicit StatusItemController(AppState& state, QObject* parent = nullptr);
    ~StatusItemController() override;

    // The open popover, present exactly while it is open.
    QWidget* panel() const { return m_panel; }
    void togglePopover();
    void closePopover();

private:
    void refreshIcon();

    AppState& m_state;
    QSystemTrayIcon* m_tray = nullptr;
    QPointer<QWidget> m_panel;
};

} // namespace tessik
