#pragma once

// The selection of a swatch page (palette page or recent picks): clicks,
// the rubber-band marquee over the tiles' frames, the arrow keys, Select
// All, Escape, and Return, Copy and Delete on the selection. The selection
// itself lives in the window model (selected ids, anchor, inspector wish);
// this changes it. Frames are the tiles' rectangles in the area's own
// coordinates (y grows downward); a tile without a frame is never hit by the
// marquee nor reached by up and down. Ctrl is the command modifier: it
// toggles one tile; Shift extends. Main thread only.

#include "MainWindow/Swatches/SwatchSource.h"
#include "Palettes/Palette.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QUuid>
#include <optional>

class QKeyEvent;

namespace tessik {

class AppState;
class MainWindowModel;

using SwatchFrames = QHash<QUuid, QRectF>;

class SwatchSelection {
public:
    enum class Direction { up, down, left, right };
    // A press that moves less than this is a click, not a marquee.
    static constexpr qreal marqueeMinimumDistance = 4;

    // A click on the tile `id`; `ids` are the page's swatches in display
    // order. Ctrl toggles the tile and makes it the anchor; else Shift adds
    // the range from the anchor; else the tile alone is selected and becomes
    // the anchor. A click that leaves something selected asks for the
    // inspector.
    static void click(MainWindowModel& model, const QUuid& id, const QList<QUuid>& ids,
                      Qt::KeyboardModifiers modifiers);
    // What a context menu on `swatch` acts on: the selected swatches in page
    // order when `swatch` is selected, else `swatch` alone.
    static QList<Swatch> menuTargets(const MainWindowModel& model, const Swatch& swatch,
                                     const SwatchArray& swatches);
    // Where an arrow key goes from the current swatch (the anchor while it is
    // selected, else the first selected in display order); none when it
    // would leave the page. Left and right follow the order without wrapping;
    // up and down take the nearest row, then the horizontally closest tile.
    static std::optional<QUuid> moveTarget(Direction direction, const QList<QUuid>& ids,
                                           const QSet<QUuid>& selected, const std::optional<QUuid>& anchor,
                                           const SwatchFrames& frames);
    // Rectangles that share an area, or a flat marquee that crosses a tile.
    static bool intersects(const QRectF& a, const QRectF& b);

    SwatchSelection(AppState& state, MainWindowModel& model);

    // The page's swatches in display order and where they come from.
    void setSwatches(const SwatchArray& swatches, const SwatchSource& source);
    const SwatchArray& swatches() const { return m_swatches; }
    QList<QUuid> ids() const;
    // The tiles' latest frames.
    void setFrames(const SwatchFrames& frames) { m_frames = frames; }
    // The selected swatches in display order.
    QList<Swatch> selected() const;

    // A click on a tile: the rules above, then its colour becomes current.
    void clickTile(const QUuid& id, Qt::KeyboardModifiers modifiers);

    // The marquee, driven by a press on empty space. The first move of at
    // least the minimum distance starts it: with Shift or Ctrl it adds to
    // the selection held then, otherwise it replaces it. Every move selects
    // that base plus the tiles the rectangle crosses. A release that never
    // became a marquee is a click on empty space and clears the selection.
    void press(const QPointF& at);
    void dragTo(const QPointF& at, Qt::KeyboardModifiers modifiers);
    void release();
    // The rectangle to draw while dragging.
    const std::optional<QRectF>& marquee() const { return m_marquee; }

    // Arrow keys: the target replaces the selection (Shift adds it), becomes
    // the anchor and the current colour.
    void move(Direction direction, Qt::KeyboardModifiers modifiers);
    void selectAll();
    void clear();
    // Copies the selection in the default format; false when nothing is selected.
    bool copySelection();
    void deleteSelection();
    // F2: the name of the one selected palette swatch opens for typing in
    // the inspector (shown for it); false otherwise (a pick has no name).
    bool renameSelection();
    // Delete, Copy, Return, Escape, F2, Select All and the arrows. True when
    // the key was used (Return only when it copied, F2 only when it renames).
    bool keyPress(const QKeyEvent& event);

private:
    AppState& m_state;
    MainWindowModel& m_model;
    SwatchArray m_swatches;
    SwatchSource m_source = SwatchSource::history();
    SwatchFrames m_frames;
    std::optional<QPointF> m_pressedAt;
    std::optional<QRectF> m_marquee;
    QSet<QUuid> m_baseSelection;
};

} // namespace tessik
