#pragma once

// What the settings window shows: the selected pane, the sidebar's search
// text and whether the pane's content scrolls. Lives for the run, so the
// pane and the search survive closing and reopening the window, and is never
// stored: every launch starts on General with an empty search.

#include "Settings/SettingsTab.h"
#include "Views/Icon.h"

#include <QObject>
#include <QString>
#include <functional>

namespace tessik {

// The sidebar icon of a pane.
Icon settingsTabIcon(SettingsTab tab);

class SettingsModel final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    SettingsTab tab() const { return m_tab; }
    // A different pane notifies and runs paneDidChange; the same one does nothing.
    void setTab(SettingsTab tab);

    const QString& query() const { return m_query; }
    void setQuery(const QString& query);

    // Whether the shown pane's content is taller than the pane; written by the
    // pane's scroll area, read by the reset footer.
    bool paneScrolls() const { return m_paneScrolls; }
    void setPaneScrolls(bool scrolls);

    // Run after every change of tab; the window controller sets it.
    std::function<void()> paneDidChange = [] {};

signals:
    void tabChanged();
    void queryChanged();
    void paneScrollsChanged();

private:
    SettingsTab m_tab = SettingsTab::general;
    QString m_query;
    bool m_paneScrolls = false;
};

} // namespace tessik
