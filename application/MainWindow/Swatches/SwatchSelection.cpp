/*
 * Turns mouse, marquee and key input on one page of swatches into changes of the selected ids and
 * the anchor, both held by the window model. The object keeps just the page's swatches, their
 * source, the tile frames and the state of a drag, so setSwatches and setFrames have to be kept up
 * to date for the rest to hit the right tiles. A drag runs press, dragTo, release. Copy and delete
 * gather the selected swatches in page order and hand them to SwatchActions, while rename posts a
 * request on the model.
 */
#include "MainWindow/Swatches/SwatchSelection.h"

#include "MainWindow/MainWindowModel.h"
#include "MainWindow/Swatches/SwatchActions.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <cmath>

namespace tessik {

void SwatchSelection::click(MainWindowModel& model, const QUuid& id, const QList<QUuid>& ids,
                            Qt::KeyboardModifiers modifiers) {
    QSet<QUuid> selection = model.selectedSwatchIDs();
    const std::optional<QUuid> anchor = model.selectionAnchor();
    // Ctrl is tested before Shift, so Ctrl+Shift toggles as well. The anchor moves here even when
    // the click deselects the tile, so an anchor need not be selected.
    if (modifiers & Qt::ControlModifier) {
        if (!selection.remove(id)) selection.insert(id);
        model.setSelectedSwatchIDs(selection);
        model.setSelectionAnchor(id);
    } else if ((modifiers & Qt::ShiftModifier) && anchor && ids.contains(*anchor) && ids.contains(id)) {
        // Both ids were found on the page, so neither index is -1. The range joins what was
        // already selected: with the anchor at 4, a click on 1 adds 1 to 4. The anchor stays put,
        // so the next Shift click measures from the same tile.
        const qsizetype a = ids.indexOf(*anchor);
        const qsizetype b = ids.indexOf(id);
        for (qsizetype i = std::min(a, b); i <= std::max(a, b); ++i)
            selection.insert(ids[i]);
        model.setSelectedSwatchIDs(selection);
    } else {
        // Shift also ends up here when there is no anchor or it is not on this page.
        model.setSelectedSwatchIDs({id});
        model.setSelectionAnchor(id);
    }
    // Read back after the change: a Ctrl click that removes the last selected tile leaves the
    // inspector as it was.
    if (!model.selectedSwatchIDs().isEmpty()) model.setInspectorShown(true);
}

QList<Swatch> SwatchSelection::menuTargets(const MainWindowModel& model, const Swatch& swatch,
                                           const SwatchArray& swatches) {
    const QSet<QUuid>& selection = model.selectedSwatchIDs();
    if (!selection.contains(swatch.id)) return {swatch};
    QList<Swatch> targets;
    for (const Swatch& candidate : swatches)
        if (selection.contains(candidate.id)) targets.append(candidate);
    return targets;
}

std::optional<QUuid> SwatchSelection::moveTarget(Direction direction, const QList<QUuid>& ids,
                                                 const QSet<QUuid>& selected,
                                                 const std::optional<QUuid>& anchor,
                                                 const SwatchFrames& frames) {
    if (ids.isEmpty()) return std::nullopt;
    std::optional<QUuid> current;
    // The anchor outlives its selection, since clear() and a Ctrl deselect leave it set. It counts
    // as the current swatch only while selected.
    if (anchor && selected.contains(*anchor)) {
        current = anchor;
    } else {
        for (const QUuid& id : ids)
            if (selected.contains(id)) {
                current = id;
                break;
            }
    }
    const bool backwards = direction == Direction::left || direction == Direction::up;
    // With no current swatch on this page, left and up enter at the last tile, right and down at
    // the first.
    if (!current || !ids.contains(*current)) return backwards ? ids.last() : ids.first();

    if (direction == Direction::left || direction == Direction::right) {
        const qsizetype at = ids.indexOf(*current) + (backwards ? -1 : 1);
        if (at < 0 || at >= ids.size()) return std::nullopt;
        return ids[at];
    }

    const auto here = frames.constFind(*current);
    if (here == frames.cend()) return std::nullopt;
    const QPointF from = here->center();
    std::optional<QUuid> best;
    qreal bestDy = 0, bestDx = 0;
    // Display order, so that a tie in both distances goes to the earlier tile.
    for (const QUuid& id : ids) {
        const auto frame = frames.constFind(id);
        if (id == *current || frame == frames.cend()) continue;
        const QPointF centre = frame->center();
        // The margin of 1 keeps tiles of the same row out when their centres differ by a fraction.
        // From y 50, a centre at 50.5 is not below, one at 52 is.
        const bool qualifies =
            direction == Direction::up ? centre.y() < from.y() - 1 : centre.y() > from.y() + 1;
        if (!qualifies) continue;
        const qreal dy = std::abs(centre.y() - from.y());
        const qreal dx = std::abs(centre.x() - from.x());
        // Vertical distance decides first, however far the tile is sideways. From (100, 50) going
        // down, a centre at (300, 90) beats one at (100, 150), because 40 is less than 100.
        if (!best || dy < bestDy || (dy == bestDy && dx < bestDx)) {
            best = id;
            bestDy = dy;
            bestDx = dx;
        }
    }
    return best;
}

bool SwatchSelection::intersects(const QRectF& a, const QRectF& b) {
    const QRectF r = a.normalized(), s = b.normalized();
    // Strict comparisons: tiles spanning 0 to 10 and 10 to 20 only touch and do not meet. A
    // marquee of no height at y 5 still crosses a tile from 0 to 10, which QRectF::intersects
    // would not report.
    return r.left() < s.right() && s.left() < r.right() && r.top() < s.bottom() && s.top() < r.bottom();
}

SwatchSelection::SwatchSelection(AppState& state, MainWindowModel& model) : m_state(state), m_model(model) {}

void SwatchSelection::setSwatches(const SwatchArray& swatches, const SwatchSource& source) {
    // The model's selection is not pruned here. It may hold ids that are not on the page, which is
    // why selected() and renameSelection() check against m_swatches.
    m_swatches = swatches;
    m_source = source;
}

QList<QUuid> SwatchSelection::ids() const {
    QList<QUuid> out;
    out.reserve(m_swatches.size());
    for (const Swatch& swatch : m_swatches)
        out.append(swatch.id);
    return out;
}

QList<Swatch> SwatchSelection::selected() const {
    QList<Swatch> out;
    const QSet<QUuid>& selection = m_model.selectedSwatchIDs();
    for (const Swatch& swatch : m_swatches)
        if (selection.contains(swatch.id)) out.append(swatch);
    return out;
}

void SwatchSelection::clickTile(const QUuid& id, Qt::KeyboardModifiers modifiers) {
    click(m_model, id, ids(), modifiers);
    // Runs whatever the click did to the selection, so a tile just toggled off still gives the
    // current colour.
    for (const Swatch& swatch : std::as_const(m_swatches))
        if (swatch.id == id) {
            m_state.setCurrentColor(swatch.color);
            break;
        }
}

void SwatchSelection::press(const QPointF& at) {
    m_pressedAt = at;
    m_marquee.reset();
}

void SwatchSelection::dragTo(const QPointF& at, Qt::KeyboardModifiers modifiers) {
    if (!m_pressedAt) return;
    if (!m_marquee) {
        const QPointF moved = at - *m_pressedAt;
        // Moving by (2, 3) is about 3.6 and still a click; (0, 4) starts the marquee. Once it
        // exists the distance is no longer checked, so it may shrink back below the minimum.
        if (std::hypot(moved.x(), moved.y()) < marqueeMinimumDistance) return;
        // Taken once, when the marquee starts; changing the modifiers later in the drag has no
        // effect.
        m_baseSelection = (modifiers & (Qt::ShiftModifier | Qt::ControlModifier))
                              ? m_model.selectedSwatchIDs()
                              : QSet<QUuid>();
    }
    m_marquee = QRectF(*m_pressedAt, at).normalized();
    // Each move starts again from the base, not from the last result, so tiles drop out when the
    // rectangle shrinks away from them.
    QSet<QUuid> selection = m_baseSelection;
    // Frames can still name tiles of an earlier layout for a moment; only
    // tiles shown now are selected.
    const QList<QUuid> shown = ids();
    const QSet<QUuid> shownSet(shown.cbegin(), shown.cend());
    for (auto it = m_frames.cbegin(); it != m_frames.cend(); ++it)
        if (shownSet.contains(it.key()) && intersects(it.value(), *m_marquee)) selection.insert(it.key());
    m_model.setSelectedSwatchIDs(selection);
}

void SwatchSelection::release() {
    // Must be tested before the resets below, which erase the difference between a click and a
    // marquee.
    if (m_pressedAt && !m_marquee) clear();
    m_pressedAt.reset();
    m_marquee.reset();
}

void SwatchSelection::move(Direction direction, Qt::KeyboardModifiers modifiers) {
    const auto target =
        moveTarget(direction, ids(), m_model.selectedSwatchIDs(), m_model.selectionAnchor(), m_frames);
    if (!target) return;
    // Unlike a Shift click, a Shift arrow moves the anchor along, so the next arrow goes on from
    // the new tile. Going back deselects nothing.
    if (modifiers & Qt::ShiftModifier) {
        QSet<QUuid> selection = m_model.selectedSwatchIDs();
        selection.insert(*target);
        m_model.setSelectedSwatchIDs(selection);
    } else {
        m_model.setSelectedSwatchIDs({*target});
    }
    m_model.setSelectionAnchor(*target);
    for (const Swatch& swatch : std::as_const(m_swatches))
        if (swatch.id == *target) {
            m_state.setCurrentColor(swatch.color);
            break;
        }
}

void SwatchSelection::selectAll() {
    const QList<QUuid> all = ids();
    m_model.setSelectedSwatchIDs(QSet<QUuid>(all.cbegin(), all.cend()));
}

void SwatchSelection::clear() {
    m_model.setSelectedSwatchIDs({});
}

bool SwatchSelection::copySelection() {
    const QList<Swatch> swatches = selected();
    if (swatches.isEmpty()) return false;
    SwatchActions(m_state, m_model, swatches, m_source)
        .copy(m_state.library().format(m_state.settings().defaultFormatID()));
    return true;
}

void SwatchSelection::deleteSelection() {
    const QList<Swatch> swatches = selected();
    if (swatches.isEmpty()) return;
    SwatchActions(m_state, m_model, swatches, m_source).delete_();
}

bool SwatchSelection::renameSelection() {
    // Counts the model's whole selection, so one tile here plus an id from elsewhere is refused.
    if (m_source.isHistory() || m_model.selectedSwatchIDs().size() != 1) return false;
    const QUuid id = *m_model.selectedSwatchIDs().cbegin();
    if (!ids().contains(id)) return false;
    m_model.setInspectorShown(true);
    // A request still pending for this swatch is asked again.
    m_model.setSwatchRenameRequest(std::nullopt);
    m_model.setSwatchRenameRequest(id);
    return true;
}

bool SwatchSelection::keyPress(const QKeyEvent& event) {
    const int key = event.key();
    if (event.matches(QKeySequence::SelectAll)) {
        selectAll();
        return true;
    }
    if (event.matches(QKeySequence::Copy)) {
        copySelection();
        return true;
    }
    switch (key) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        deleteSelection();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return copySelection();
    case Qt::Key_Escape:
        clear();
        return true;
    case Qt::Key_F2:
        // The keypad flag is ignored; with other modifiers, such as Shift, F2 is left unused and
        // nothing is renamed.
        return (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && renameSelection();
    case Qt::Key_Up:
        move(Direction::up, event.modifiers());
        return true;
    case Qt::Key_Down:
        move(Direction::down, event.modifiers());
        return true;
    case Qt::Key_Left:
        move(Direction::left, event.modifiers());
        return true;
    case Qt::Key_Right:
        move(Direction::right, event.modifiers());
        return true;
    default:
        return false;
    }
}

} // namespace tessik
