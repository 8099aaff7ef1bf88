#pragma once

// The recent-picks page: the picks grouped by day as tiles with their hex,
// or as a list, an empty state naming the pick hot key, and the toolbar's
// "Save as palette" and "More". The day groups follow the history change by
// change (a new pick is one tile put into its group); everything else is
// re-read from the library and the window model when they change.

#include "MainWindow/Swatches/SwatchSelection.h"
#include "Palettes/HistoryGroups.h"
#include "Palettes/Palette.h"

#include <QList>
#include <QWidget>
#include <memory>

class QLabel;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace tessik {

class AppState;
class Clock;
class MainWindowModel;
class SwatchGrid;
class SwatchGridSelection;
class SwatchList;

class HistoryView final : public QWidget {
    Q_OBJECT
public:
    // Below this width the list is shown whatever the chosen layout.
    static constexpr int groupSpacing = 24;
    static constexpr int tileSpacing = 12;

    // The day groups are worked out from `clock` (the system's by default)
    // each time the page is drawn; crossing midnight alone redraws nothing.
    HistoryView(AppState& state, MainWindowModel& model, QWidget* parent = nullptr,
                const Clock* clock = nullptr);
    ~HistoryView() override;

    QLabel* titleLabelForTesting() const { return m_title; }
    QLabel* subtitleLabelForTesting() const { return m_subtitle; }
    QToolButton* saveButtonForTesting() const { return m_save; }
    QToolButton* moreButtonForTesting() const { return m_more; }
    QMenu* moreMenuForTesting() const { return m_moreMenu; }
    QLabel* emptyTextForTesting() const { return m_emptyText; }
    SwatchList* listForTesting() const { return m_list; }
    SwatchGrid* gridForTesting() const { return m_grid; }
    // What the content shows now.
    bool showsEmptyStateForTesting() const;
    bool showsListForTesting() const;
    // The day groups' titles, in page order.
    QStringList groupTitlesForTesting() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    // Brings the grid's sections in line with the groups, changing only what
    // the last update changed when the grid showed the groups before it.
    void showGroups(const HistoryGroups::Update& update, const QList<Swatch>& picks);
    void rebuildMoreMenu();

    AppState& m_state;
    MainWindowModel& m_model;
    const Clock& m_clock;
    SwatchSelection m_selection;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QToolButton* m_save = nullptr;
    QToolButton* m_more = nullptr;
    QMenu* m_moreMenu = nullptr;
    QStackedWidget* m_content = nullptr;
    QLabel* m_emptyText = nullptr;
    SwatchList* m_list = nullptr;
    std::unique_ptr<SwatchGridSelection> m_gridSelection;
    SwatchGrid* m_grid = nullptr;
    HistoryGroups m_groups;
    bool m_gridCurrent = false; // the grid's sections are the groups of the last update
};

} // namespace tessik
