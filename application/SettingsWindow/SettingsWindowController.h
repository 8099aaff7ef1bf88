#pragma once

// The settings window. PLACEHOLDER: the panes with their controls replace the
// page; the controller already shows the window on a chosen pane.

#include "Settings/SettingsTab.h"

#include <QObject>
#include <QPointer>
#include <optional>

class QListWidget;
#include <QMainWindow>

namespace tessik {

class AppState;

class SettingsWindowController : public QObject {
    Q_OBJECT
public:
    explicit SettingsWindowController(AppState& state, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    // Selects the pane when one is given (none keeps the current one), then
    // brings the window to the front.
    void show(std::optional<SettingsTab> tab = std::nullopt);
    SettingsTab currentTab() const { return m_tab; }
    QMainWindow* window() const { return m_window; }

private:
    AppState& m_state;
    SettingsTab m_tab = SettingsTab::general;
    QPointer<QMainWindow> m_window;
    QPointer<QListWidget> m_panes;
};

} // namespace tessik
