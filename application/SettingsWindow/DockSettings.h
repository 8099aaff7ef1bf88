#pragma once

// The Color Dock pane: the dock switch, orientation and swatch size, the
// ordered list of palettes the dock shows after the recent picks (dragged to
// reorder, each with a button that takes it off), the menu that adds
// palettes, "Remove All…" and the reset footer. It follows the preferences
// and the library, so names, counts and the menu stay current while it shows.

#include <QList>
#include <QUuid>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QListWidget;
class QMenu;
class QPushButton;
class QSlider;

namespace tessik {

class AppState;
class ResetFooter;
class SettingsModel;

class DockSettings final : public QWidget {
    Q_OBJECT
public:
    DockSettings(AppState& state, SettingsModel& model, QWidget* parent = nullptr);

    QCheckBox* enabledToggleForTesting() const { return m_enabled; }
    QButtonGroup* orientationGroupForTesting() const { return m_orientation; }
    QSlider* sizeSliderForTesting() const { return m_size; }
    QListWidget* listForTesting() const { return m_list; }
    QPushButton* removeAllButtonForTesting() const { return m_removeAll; }
    QPushButton* addButtonForTesting() const { return m_add; }
    ResetFooter* footerForTesting() const { return m_footer; }

    // The "Add Palette…" menu as it is now (rebuilt each time it opens).
    QMenu* addMenuForTesting();
    // The shown rows' palette locations, in list order (missing palettes have none).
    QStringList rowTextsForTesting() const;
    // The drag's effect: the entries at `offsets` moved before `destination`.
    void moveRows(const QList<qsizetype>& offsets, qsizetype destination);
    void takeOff(const QUuid& id);
    void removeAll();

private:
    void refresh();
    void rebuildList();
    void rebuildMenu();
    void add(const QList<QUuid>& ids);

    AppState& m_state;
    QCheckBox* m_enabled = nullptr;
    QButtonGroup* m_orientation = nullptr;
    QSlider* m_size = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_removeAll = nullptr;
    QPushButton* m_add = nullptr;
    QMenu* m_menu = nullptr;
    ResetFooter* m_footer = nullptr;
    bool m_refreshing = false;
};

} // namespace tessik
