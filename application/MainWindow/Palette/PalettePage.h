#pragma once

// The page of one palette: its name and a one-line summary, the page's own
// buttons (back to the parent, pick into the palette, export, reopen in its
// generator, "More"), and its swatches in the list layout, or an empty state
// with sample tiles when the tree holds no colour. Everything is re-read
// from the library whenever it changes; the page keeps no palette data.

#include <QUuid>
#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tessik {

class AppState;
class MainWindowModel;
class SwatchList;
class EmptyPaletteView;

class PaletteView final : public QWidget {
    Q_OBJECT
public:
    // Below this width the list is shown whatever the chosen layout.
    static constexpr int listBelowWidth = 440;

    PaletteView(AppState& state, MainWindowModel& model, const QUuid& paletteID, QWidget* parent = nullptr);

    QUuid paletteID() const { return m_paletteID; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QToolButton* backButton() const { return m_back; }
    QToolButton* pickButton() const { return m_pick; }
    QToolButton* exportButton() const { return m_export; }
    QToolButton* editButton() const { return m_edit; }
    QToolButton* moreButton() const { return m_more; }
    SwatchList* list() const { return m_list; }
    EmptyPaletteView* emptyState() const { return m_empty; }
    // What the content shows now: the empty state or the list.
    bool showsEmptyState() const;

    // The "More" menu as built now (its items follow the palette).
    QMenu* moreMenu() const { return m_moreMenu; }

    // Hands the next picked colour to this palette, then starts the picker.
    void pickIntoPalette();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refresh();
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
    EmptyPaletteView* m_empty = nullptr;
};

// The page of a palette with no colours: sample tiles of the current colour
// that rise into place, a short text and two buttons.
class EmptyPaletteView final : public QWidget {
    Q_OBJECT
public:
    EmptyPaletteView(AppState& state, QWidget* parent = nullptr);

    QPushButton* pickButton() const { return m_pickButton; }
    QPushButton* addButton() const { return m_addButton; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* textLabel() const { return m_textLabel; }
    QWidget* tiles() const { return m_tiles; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppState& m_state;
    QWidget* m_tiles = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_textLabel = nullptr;
    QPushButton* m_pickButton = nullptr;
    QPushButton* m_addButton = nullptr;
};

} // namespace tessik
