#pragma once

// The single library window. PLACEHOLDER: the palette library window (sidebar,
// pages, inspector) replaces its contents; the controller already owns the
// model, shows the window on a page and brings it to the front.

#include "MainWindow/MainWindowModel.h"

#include <QPointer>
#include <optional>

class QLabel;
#include <QMainWindow>

namespace tessik {

class AppState;

class MainWindowController : public QObject {
    Q_OBJECT
public:
    explicit MainWindowController(AppState& state, QObject* parent = nullptr);
    ~MainWindowController() override;

    MainWindowModel& model() { return m_model; }
    QMainWindow* window() const { return m_window; }

    // Selects the page when one is given, then shows the window and brings it
    // to the front; on its first showing it fills the screen under the mouse.
    void show(std::optional<MainWindowRoute> route = std::nullopt);

private:
    void refresh();

    AppState& m_state;
    MainWindowModel m_model;
    QPointer<QMainWindow> m_window;
    QPointer<QLabel> m_page;
    bool m_shownOnce = false;
};

// Asks for confirmation, then deletes the palette with its sub-palettes as one
// undo step, plays the delete sound and leaves a page that showed it.
void deletePaletteWithConfirmation(const Palette& palette, AppState& state, MainWindowModel& model);

} // namespace tessik
