#pragma once

// The one settings window of the run: made at start-up, hidden on close and
// shown again on the pane asked for (or the current one when none or an
// unknown one is asked for). Every command that opens the settings ends here.

#include "Settings/SettingsTab.h"
#include "SettingsModel.h"
#include "SettingsWindow.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

class QAbstractScrollArea;
class QWidget;

namespace tessik {

class AppState;

class SettingsWindowController : public QObject {
    Q_OBJECT
public:
    explicit SettingsWindowController(AppState& state, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    // Selects the pane when one is given (none keeps the current one), then
    // brings the window to the front without focusing the search field. A
    // search whose rows leave the given pane out is cleared.
    void show(std::optional<SettingsTab> tab = std::nullopt);
    SettingsTab currentTabForTesting() const { return m_model.tab(); }
    SettingsModel& modelForTesting() { return m_model; }
    // None until the first showing.
    SettingsWindow* windowForTesting() const { return m_window; }
    SettingsWindowView* viewForTesting() const { return m_view; }

    // Asks the window's scroll areas to show their bars briefly, on the next
    // turn of the event loop. Qt offers no public call that flashes a
    // scroll bar, so this records the request (tests read flashCount) and
    // lets always-shown bars stand as they are.
    void flashScrollers();
    int flashCountForTesting() const { return m_flashCount; }

    // The scroll areas in a widget tree: the widget itself first when it is
    // one, then each child's, depth first.
    static QList<QAbstractScrollArea*> scrollViews(QWidget* under);

private:
    void build();

    AppState& m_state;
    SettingsModel m_model;
    QPointer<SettingsWindow> m_window;
    QPointer<SettingsWindowView> m_view;
    int m_flashCount = 0;
};

} // namespace tessik
