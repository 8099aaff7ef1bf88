#pragma once

// The settings window's list of panes with its search field ("Search
// settings…"). Rows are the panes whose title or keywords contain the query;
// with none, one unselectable "No matches" row. One pane is always selected:
// a deselection is undone, and the pane stays shown while the search hides
// its row.

#include "Settings/SettingsTab.h"

#include <QList>
#include <QWidget>

class QLineEdit;
class QListWidget;

namespace tessik {

class SettingsModel;

class SettingsSidebar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 215;

    explicit SettingsSidebar(SettingsModel& model, QWidget* parent = nullptr);

    QLineEdit* searchFieldForTesting() const { return m_search; }
    QListWidget* listForTesting() const { return m_list; }
    // The titles of the rows shown, "No matches" included.
    QStringList rowTitlesForTesting() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void followSelection();
    void selectCurrent();

    SettingsModel& m_model;
    QLineEdit* m_search;
    QListWidget* m_list;
    bool m_rebuilding = false;
};

} // namespace tessik
