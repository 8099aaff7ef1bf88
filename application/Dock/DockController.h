#pragma once

// Owns the colour dock: a frameless floating tool window on every desktop
// that never takes the focus and has no taskbar entry, the hand-drawn view
// inside it, the choice of screen and the placement from the saved centre.
// It follows the nine values the dock's look depends on and refreshes once
// per turn of the event loop however many of them changed.

#include "Dock/DockPanel.h"
#include "Dock/DockView.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <optional>

class QScreen;
class QWidget;

namespace tessik {

class AppState;

class DockController : public QObject {
    Q_OBJECT
public:
    explicit DockController(AppState& state, QObject* parent = nullptr);
    ~DockController() override;

    // Turns the dock preference over and plays the switch sound.
    void toggle();
    // Makes the panel and view when missing, reloads, places and raises the panel.
    void show();
    // Places the panel from the bar's size and the saved centre.
    void layout();

    bool isShownForTesting() const;
    DockPanel* panelForTesting() const { return m_panel; }
    DockView* viewForTesting() const { return m_view; }
    // How many refreshes ran (tests check that a burst of changes makes one).
    int refreshCountForTesting() const { return m_refreshes; }

private:
    void scheduleRefresh();
    void refresh();
    void watchScreen(QScreen* screen);
    double maxLength() const;
    QScreen* screen() const;

    AppState& m_state;
    QPointer<DockPanel> m_panel;
    QPointer<DockView> m_view;
    bool m_refreshPending = false;
    int m_refreshes = 0;
};

} // namespace tessik
