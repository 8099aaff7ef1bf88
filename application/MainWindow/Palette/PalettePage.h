#pragma once

// The page of one palette: its name and a one-line summary, the page's own
// buttons (back to the parent, pick into the palette, export, reopen in its
// generator, "More"), and its swatches in the grid or the list layout, or an empty state
// with sample tiles when the tree holds no colour. Everything is re-read
// from the library whenever it changes; the page keeps no palette data
// beyond what the list and the grid show.

#include <QUuid>
#include <QWidget>
#include <memory>

class QLabel;
class QMenu;
class QMimeData;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tessik {

class AppState;
class MainWindowModel;
class SwatchList;
class EmptyPaletteView;
class SwatchGrid;
class SwatchGridSelection;
class SwatchSelection;
struct Palette;

class PaletteView final : public QWidget {
    Q_OBJECT
public:
    PaletteView(AppState& state, MainWindowModel& model, const QUuid& paletteID, QWidget* parent = nullptr);
    ~PaletteView() override;

    QLabel* titleLabelForTesting() const { return m_title; }
    QLabel* subtitleLabelForTesting() const { return m_subtitle; }
    QToolButton* backButtonForTesting() const { return m_back; }
    QToolButton* pickButtonForTesting() const { return m_pick; }
    QToolButton* exportButtonForTesting() const { return m_export; }
    QToolButton* editButtonForTesting() const { return m_edit; }
    SwatchList* listForTesting() const { return m_list; }
    SwatchGrid* gridForTesting() const { return m_grid; }
    bool showsList() const;
    EmptyPaletteView* emptyStateForTesting() const { return m_empty; }
    // What the content shows now: the empty state or the list.
    bool showsEmptyState() const;

    // The "More" menu as built now (its items follow the palette).
    QMenu* moreMenuForTesting() const { return m_moreMenu; }

    // Hands the next picked colour to this palette, then starts the picker.
    void pickIntoPalette();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool takesDrop(const QMimeData& data) const;
    void refresh();
    // Shows the list or the grid, as the width asks, filling it if the
    // palette changed since it was last filled.
    void showContent(const Palette& palette);
    void rebuildMoreMenu();

    AppState& m_state;
    MainWindowModel& m_model;
    QUuid m_paletteID;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_pick = nullptr;
    QToolButton* m_export = nullptr;
    QToolButton* m_edit = nullptr;
    QToolButton* m_more = nullptr;
    QMenu* m_moreMenu = nullptr;
    QStackedWidget* m_content = nullptr;
    SwatchList* m_list = nullptr;
    std::unique_ptr<SwatchSelection> m_selection;
    std::unique_ptr<SwatchGridSelection> m_gridSelection;
    SwatchGrid* m_grid = nullptr;
    EmptyPaletteView* m_empty = nullptr;
    bool m_listFilled = false;
    bool m_gridFilled = false;
};

// The page of a palette with no colours: sample tiles of the current colour
// that rise into place, a short text and two buttons.
class EmptyPaletteView final : public QWidget {
    Q_OBJECT
public:
    EmptyPaletteView(AppState& state, QWidget* parent = nullptr);

    QPushButton* pickButton() const { return m_pickButton; }
    QPushButton* addButton() const { return m_addButton; }
    QLabel* titleLabelForTesting() const { return m_titleLabel; }
    QWidget* tiles() const { return m_tiles; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AppState& m_state;
    QWidget* m_tiles = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_textLabel = nullptr;
    QPushButton* m_pickButton = nullptr;
    QPushButton* m_addButton = nullptr;
};

} // namespace tessik
