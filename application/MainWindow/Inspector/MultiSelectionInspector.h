#pragma once

// The inspector of several selected swatches: their colours as small tiles
// with the count, and the bulk actions (copy all, add to or move to another
// palette, a new palette of them, delete or remove). Holds nothing of its
// own: every button builds the actions afresh from what it was given.

#include "MainWindow/Swatches/SwatchSource.h"
#include "Palettes/Palette.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace tessik {

class AppState;
class InspectorStack;
class MainWindowModel;
class PaletteTargetPullDown;
class SwatchTile;

class MultiSelectionInspector final : public QWidget {
    Q_OBJECT
public:
    static constexpr int tileSize = 28;
    static constexpr int tileSpacing = 6;

    MultiSelectionInspector(AppState& state, MainWindowModel& model, QList<Swatch> swatches,
                            SwatchSource source, QWidget* parent = nullptr);

    // "3 colors selected": always the plural noun.
    static QString countText(qsizetype count);
    // "Delete from palette…" or "Remove from recent picks…".
    static QString deleteText(const SwatchSource& source);

    const QList<SwatchTile*>& tilesForTesting() const { return m_tiles; }
    QLabel* countLabelForTesting() const { return m_count; }
    QPushButton* copyButtonForTesting() const { return m_copy; }
    PaletteTargetPullDown* addPullDownForTesting() const { return m_add; }
    PaletteTargetPullDown* movePullDownForTesting() const { return m_move; } // null for the recent picks
    QPushButton* newPaletteButtonForTesting() const { return m_newPalette; }
    QPushButton* deleteButtonForTesting() const { return m_delete; }

private:
    AppState& m_state;
    MainWindowModel& m_model;
    QList<Swatch> m_swatches;
    SwatchSource m_source;
    InspectorStack* m_stack;
    QList<SwatchTile*> m_tiles;
    QLabel* m_count;
    QPushButton* m_copy;
    PaletteTargetPullDown* m_add;
    PaletteTargetPullDown* m_move = nullptr;
    QPushButton* m_newPalette;
    QPushButton* m_delete;
};

} // namespace tessik
