#include "MainWindow/Swatches/SwatchGrid.h"

#include "MainWindow/MainWindowModel.h"
#include "MainWindow/NavigateLater.h"
#include "MainWindow/Swatches/ApartLater.h"
#include "MainWindow/Swatches/SwatchCell.h"
#include "MainWindow/Swatches/SwatchDrag.h"
#include "MainWindow/Swatches/SwatchDragPreview.h"
#include "MainWindow/Swatches/SwatchDragStarter.h"
#include "MainWindow/Swatches/SwatchGridPaint.h"
#include "MainWindow/Swatches/SwatchGridSelection.h"
#include "MainWindow/Swatches/SwatchGridTiles.h"
#include "MainWindow/Swatches/SwatchSelectionMenu.h"
#include "MainWindow/Swatches/SwatchTileDrop.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/ContextMenu.h"
#include "Views/FocusMark.h"
#include "Views/TextElision.h"
#include "Views/ViewStyle.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <cmath>

namespace tessik {

SwatchGrid::SwatchGrid(AppState& state, MainWindowModel& model, SwatchGridSelection& selection,
                       QWidget* parent)
    : QAbstractScrollArea(parent), m_state(state), m_model(model), m_selection(selection),
      m_tiles(std::make_unique<SwatchGridTiles>()) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setBackgroundRole(QPalette::Window);
    // The paint fills the window colour itself, around the cells it draws
    // from kept pictures, rather than under everything first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);

    connect(&model, &MainWindowModel::selectedSwatchIDsChanged, this, [this] {
        // After a click on a tile the grid takes the keys that follow.
        if (!m_model.selectedSwatchIDs().isEmpty() && !hasFocus()) setFocus(Qt::OtherFocusReason);
        viewport()->update();
    });
    connect(&model, &MainWindowModel::selectionAnchorChanged, this, &SwatchGrid::scrollToAnchor);
    connect(&model, &MainWindowModel::gridZoomChanged, this, &SwatchGrid::relayout);
    connect(&state.settings(), &AppSettings::visionSimulationChanged, viewport(),
            qOverload<>(&QWidget::update));
    installPaintedAccessibility();
}

SwatchGrid::~SwatchGrid() {
    m_captionsCancel.set();
}

QList<PaintedElement> SwatchGrid::accessibleElements() const {
    QList<PaintedElement> out;
    const double offset = verticalScrollBar()->value();
    const QRectF area(0, offset, viewport()->width(), viewport()->height());
    const QPointF origin = QPointF(viewport()->geometry().topLeft()) - QPointF(0, offset);
    const auto toWidget = [&](const QRectF& content) { return content.translated(origin).toAlignedRect(); };
    const QSet<QUuid>& selected = m_model.selectedSwatchIDs();
    const QList<SwatchGridLayout::Range> ranges = m_layout.visible(area);
    for (qsizetype s = 0; s < m_layout.sections().size(); ++s) {
        const auto& section = m_layout.sections()[s];
        if (section.title && section.header.intersects(area)) {
            PaintedElement header;
            if (m_opensSections) {
                header.label =
                    QStringLiteral("Open ") + TextElision::bounded(*section.title, TextElision::spokenMost);
                header.rect = toWidget(SwatchGridLayout::openButton(section.header));
                const QUuid id = section.paletteID;
                MainWindowModel* model = &m_model;
                header.press = [model, id] { navigateLater(*model, MainWindowRoute::palette(id)); };
            } else {
                const QString& detail = m_sections.value(s).detail;
                header.label =
                    detail.isEmpty() ? *section.title : *section.title + QStringLiteral(", ") + detail;
                header.role = QAccessible::Heading;
                header.rect = toWidget(section.header);
            }
            out.append(header);
        }
        for (const auto& range : ranges) {
            if (range.section != s) continue;
            for (qsizetype i = range.begin; i < range.end; ++i) {
                const Swatch& swatch = m_sections[s].swatches[i];
                PaintedElement tile;
                tile.label = swatch.displayName() + QStringLiteral(", ") + swatch.color.roughDescription();
                tile.rect = toWidget(m_layout.cellRect(s, i));
                tile.selectable = true;
                tile.selected = selected.contains(swatch.id);
                SwatchGridSelection* selection = &m_selection;
                const QUuid id = swatch.id;
                tile.press = [selection, id] { selection->clickTile(id, {}); };
                out.append(tile);
            }
        }
    }
    return out;
}

void SwatchGrid::setPalette(const Palette& palette) {
    QList<Section> sections{{palette.id, std::nullopt, palette.swatches}};
    for (const Palette& child : palette.children)
        sections.append({child.id, child.name, child.swatches});
    setSections(palette.id, sections, palette.sharedSwatches());
}

void SwatchGrid::setSections(const QUuid& rootID, const QList<Section>& sections, const SwatchArray& all) {
    m_rootID = rootID;
    m_sections = sections;
    for (Section& section : m_sections)
        section.swatchesMayHaveChanged();
    m_all = all;
    m_selection.setSwatches(m_all, m_rootID);
    relayout();
}

void SwatchGrid::editSections(const std::function<void(QList<Section>&)>& edit, const SwatchArray& all) {
    // What is on screen before the edit, to repaint only what it changes
    // there (a tile put into one day of the recent picks leaves the days
    // below it alone). Taken as a small list, not as a copy of the sections,
    // which would make the edit copy the part of a section it changes.
    const int offset = verticalScrollBar()->value();
    const QRectF area(0, offset, viewport()->width(), viewport()->height());
    const SwatchGridScreen before = swatchGridScreen(m_layout, m_sections, area);
    edit(m_sections);
    for (Section& section : m_sections)
        section.swatchesMayHaveChanged();
    m_all = all;
    m_selection.setSwatches(m_all, m_rootID);
    m_layout = SwatchGridLayout(m_sections, viewport()->width(), m_model.gridZoom(),
                                SwatchGridLayout::fontMetrics());
    m_framesStale = true;
    updateScrollBars();
    // A scroll (the content got shorter) or a marquee repaints it all.
    if (verticalScrollBar()->value() != offset || m_selection.marquee()) {
        viewport()->update();
        return;
    }
    // One rectangle around it all: a paint clipped to a rectangle copies the
    // kept cell pictures line by line, one clipped to a region of several
    // goes through them span by span, which costs more than the few cells
    // the bounding box adds.
    QRectF changed;
    for (const QRectF& rect : changedGridArea(before, swatchGridScreen(m_layout, m_sections, area)))
        changed = changed.isNull() ? rect : changed.united(rect);
    if (changed.isNull()) return;
    // A caption's or ring's anti-aliasing may reach a little past its cell, never past half the gap.
    const double margin = SwatchGridLayout::gap / 2;
    viewport()->update(
        changed.translated(0, -offset).adjusted(-margin, -margin, margin, margin).toAlignedRect());
}

void SwatchGrid::setDragStarterForTesting(SwatchDragStarter* starter) {
    m_dragStarter = starter;
}

void SwatchGrid::setTakesDrops(bool takes) {
    setAcceptDrops(takes);
    viewport()->setAcceptDrops(takes);
}

void SwatchGrid::relayout() {
    // Measured against the viewport: the scroll bar's room is already taken off.
    m_layout = SwatchGridLayout(m_sections, viewport()->width(), m_model.gridZoom(),
                                SwatchGridLayout::fontMetrics());
    m_framesStale = true;
    updateScrollBars();
    viewport()->update();
}

void SwatchGrid::updateFrames() const {
    if (!m_framesStale) return;
    m_frames = swatchGridFrames(m_layout, m_sections);
    m_framesStale = false;
    m_selection.setFrames(m_frames);
}

const QHash<QUuid, QRectF>& SwatchGrid::frames() const {
    updateFrames();
    return m_frames;
}

void SwatchGrid::updateScrollBars() {
    const int content = int(std::ceil(m_layout.contentSize().height()));
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(24);
}

QPointF SwatchGrid::toContent(const QPoint& viewportPos) const {
    return QPointF(viewportPos) + QPointF(0, verticalScrollBar()->value());
}

const Swatch* SwatchGrid::swatchOf(const SwatchGridLayout::Cell& cell) const {
    if (cell.section < 0 || cell.section >= m_sections.size()) return nullptr;
    const auto& swatches = m_sections[cell.section].swatches;
    if (cell.index < 0 || cell.index >= swatches.size()) return nullptr;
    return &swatches[cell.index];
}

std::optional<QRectF> SwatchGrid::tileInViewportForTesting(const QUuid& id) const {
    for (qsizetype s = 0; s < m_sections.size(); ++s)
        for (qsizetype i = 0; i < m_sections[s].swatches.size(); ++i)
            if (m_sections[s].swatches[i].id == id)
                return m_layout.tileRect(s, i).translated(0, -verticalScrollBar()->value());
    return std::nullopt;
}

std::optional<Swatch> SwatchGrid::swatchAt(const QPoint& viewportPos) const {
    const auto cell = m_layout.cellAt(toContent(viewportPos));
    if (!cell) return std::nullopt;
    if (const Swatch* swatch = swatchOf(*cell)) return *swatch;
    return std::nullopt;
}

void SwatchGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const double offset = verticalScrollBar()->value();
    painter.translate(0, -offset);
    // Only what meets the part asked for: an edit repaints the cells it moved.
    const QRectF area = QRectF(event->rect()).intersected(QRectF(viewport()->rect())).translated(0, offset);
    const QPalette& colors = palette();

    // The window colour goes under everything but the cells drawn from kept
    // pictures. Their rectangles are whole points, so on whole device pixels
    // only at a whole pixel ratio; at any other the window colour goes under
    // all of it first, as the widget's own background would.
    const QRegion background = event->region().translated(0, int(offset));
    const double ratio = viewport()->devicePixelRatioF();
    if (ratio != std::round(ratio)) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const QRect& rect : background)
            painter.fillRect(rect, colors.brush(QPalette::Window));
        painter.restore();
    }
    m_lastPainted = paintSwatchGrid(
        painter, m_layout, m_sections, area, m_model.selectedSwatchIDs(),
        [this](const ColorValue& color) { return m_state.shown(color); }, colors, m_opensSections,
        m_tiles.get(), ratio == std::round(ratio) ? &background : nullptr);

    if (const auto marquee = m_selection.marquee()) {
        const QColor primary = primaryInk(colors);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(*marquee, withOpacity(primary, 0.06));
        painter.setPen(QPen(withOpacity(primary, 0.4), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(marquee->adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (showsFocusMark(this)) paintKeyboardMark(painter, offset);
    compareCaptionsLater();
}

void SwatchGrid::compareCaptionsLater() {
    using Work = SwatchGridSection::CaptionsWork;
    for (const Section& section : std::as_const(m_sections)) {
        if (section.captionsWork != Work::wanted) continue;
        section.captionsWork = Work::pending;
        const SwatchArray swatches = section.captionsFor;
        const QUuid id = section.paletteID;
        auto captions = [swatches] {
            QStringList out;
            out.reserve(swatches.size());
            for (const Swatch& swatch : swatches)
                out.append(SwatchCell::caption(swatch));
            return out;
        };
        ApartLater::start(m_state, this, m_captionsCancel, swatches.size(), std::move(captions),
                          SwatchCell::captionMostShown(),
                          [this, id, swatches](QList<TextElision::Apart> aparts) {
                              for (const Section& each : std::as_const(m_sections))
                                  if (each.paletteID == id) each.takeCaptionsApart(swatches, aparts);
                              viewport()->update();
                          });
    }
}

void SwatchGrid::paintKeyboardMark(QPainter& painter, double offset) const {
    const QSet<QUuid>& selected = m_model.selectedSwatchIDs();
    const auto anchor = m_model.selectionAnchor();
    std::optional<QRectF> cell;
    // Nothing selected: the whole grid is ringed, without placing every tile.
    if (selected.isEmpty()) {
        drawFocusRing(painter, palette(),
                      QRectF(viewport()->rect()).translated(0, offset).adjusted(1, 1, -1, -1), 6);
        return;
    }
    if (anchor && selected.contains(*anchor) && frames().contains(*anchor)) cell = frames().value(*anchor);
    // Else the first selected tile in reading order, as the arrow keys take it.
    if (!cell)
        for (auto it = frames().cbegin(); it != frames().cend(); ++it)
            if (selected.contains(it.key()) &&
                (!cell || std::pair(it->top(), it->left()) < std::pair(cell->top(), cell->left())))
                cell = it.value();
    if (cell)
        drawFocusRing(painter, palette(), cell->adjusted(-4, -4, 4, 4), 8);
    else
        drawFocusRing(painter, palette(),
                      QRectF(viewport()->rect()).translated(0, offset).adjusted(1, 1, -1, -1), 6);
}

void SwatchGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void SwatchGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void SwatchGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void SwatchGrid::scrollContentsBy(int, int) {
    viewport()->update();
}

void SwatchGrid::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) relayout();
}

void SwatchGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    const QPointF at = toContent(event->position().toPoint());
    Press press{event->position().toPoint(), std::nullopt, std::nullopt, false};
    if (const auto cell = m_layout.cellAt(at)) {
        if (const Swatch* swatch = swatchOf(*cell)) press.swatch = *swatch;
    } else if (const auto header = m_layout.headerAt(at);
               header && m_opensSections &&
               SwatchGridLayout::openButton(m_layout.sections()[*header].header).contains(at)) {
        press.header = header;
    } else {
        updateFrames();
        m_selection.press(at);
    }
    m_press = press;
    event->accept();
}

void SwatchGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!m_press || !(event->buttons() & Qt::LeftButton)) return QAbstractScrollArea::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    if (m_press->swatch) {
        if (!m_press->dragging &&
            (pos - m_press->at).manhattanLength() >= QApplication::startDragDistance()) {
            m_press->dragging = true;
            const Swatch swatch = *m_press->swatch;
            startDrag(swatch);
            // The desktop's drag loop ate the release.
            m_press.reset();
        }
    } else if (!m_press->header) {
        updateFrames();
        m_selection.dragTo(toContent(pos), event->modifiers());
        viewport()->update();
    }
    event->accept();
}

void SwatchGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_press) return QAbstractScrollArea::mouseReleaseEvent(event);
    const Press press = *m_press;
    m_press.reset();
    const QPointF at = toContent(event->position().toPoint());
    if (press.swatch) {
        if (!press.dragging) m_selection.clickTile(press.swatch->id, event->modifiers());
    } else if (press.header) {
        const auto& section = m_layout.sections()[*press.header];
        if (SwatchGridLayout::openButton(section.header).contains(at))
            navigateLater(m_model, MainWindowRoute::palette(section.paletteID));
    } else {
        m_selection.release();
    }
    viewport()->update();
    event->accept();
}

void SwatchGrid::startDrag(const Swatch& swatch) {
    const QList<Swatch> targets = m_selection.targets(swatch);
    // The recent picks' grid has no palette of its own.
    const std::optional<QUuid> from = m_rootID.isNull() ? std::nullopt : std::optional<QUuid>(m_rootID);
    const SwatchDrag drag = SwatchDrag::fromSwatches(
        targets, from, m_state.library().format(m_state.settings().defaultFormatID()));
    QList<ColorValue> colors;
    for (const Swatch& s : targets)
        colors.append(s.color);
    const QPixmap preview = SwatchDragPreview::render(m_state, colors, palette(), devicePixelRatioF());
    // The pointer holds the first tile by its middle.
    const int middle = int(SwatchDragPreview::padding + SwatchDragPreview::tileSize / 2);
    const QPoint hotSpot(middle, middle);
    (m_dragStarter ? *m_dragStarter : SwatchDragStarter::desktop()).start(viewport(), drag, preview, hotSpot);
}

void SwatchGrid::copy() {
    m_selection.copySelection();
}

void SwatchGrid::selectAll() {
    m_selection.selectAll();
    viewport()->update();
}

void SwatchGrid::keyPressEvent(QKeyEvent* event) {
    updateFrames();
    if (m_selection.keyPress(*event)) {
        event->accept();
        viewport()->update();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void SwatchGrid::contextMenuEvent(QContextMenuEvent* event) {
    const auto swatch = swatchAt(event->pos());
    if (!swatch) return QAbstractScrollArea::contextMenuEvent(event);
    const QList<Swatch> targets = m_selection.targets(*swatch);
    event->accept();
    if (m_contextMenu) return m_contextMenu(targets, event->globalPos());
    // The source is the page's palette, also for tiles of a sub-palette's section.
    QMenu menu(this);
    SwatchSelectionMenu::build(menu, m_state, m_model, targets, SwatchSource::palette(m_rootID));
    ContextMenu::exec(menu, event->globalPos());
}

void SwatchGrid::dragEnterEvent(QDragEnterEvent* event) {
    // Files are left to pass up to the window's import.
    if (SwatchDrag::canRead(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SwatchGrid::dragMoveEvent(QDragMoveEvent* event) {
    // Tiles take drops, and the empty space around them is the page's; the
    // grid draws no highlight while one hovers.
    const QMimeData& data = *event->mimeData();
    const bool taken = swatchAt(event->position().toPoint()) ? SwatchDrag::canRead(data)
                                                             : (pageDrop && pageDrop(data, false));
    if (taken)
        event->acceptProposedAction();
    else
        event->ignore();
}

void SwatchGrid::dropEvent(QDropEvent* event) {
    const QPoint at = event->position().toPoint();
    bool taken = false;
    if (swatchAt(at)) {
        const auto drag = SwatchDrag::fromMimeData(*event->mimeData());
        taken = drag && dropAt(at, *drag);
    } else if (pageDrop) {
        taken = pageDrop(*event->mimeData(), true);
    }
    if (taken) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

bool SwatchGrid::dropAt(const QPoint& viewportPos, const SwatchDrag& drag) {
    const auto cell = m_layout.cellAt(toContent(viewportPos));
    if (!cell) return false;
    const Swatch* target = swatchOf(*cell);
    if (!target) return false;
    // Copies: the library's change notices rebuild the sections under us.
    const QUuid paletteID = m_sections[cell->section].paletteID;
    const QUuid targetID = target->id;
    return dropOnSwatch(m_state.library(), paletteID, targetID, drag);
}

bool SwatchGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPointF at = toContent(help->pos());
        QString text;
        if (const auto cell = m_layout.cellAt(at)) {
            const Swatch* swatch = swatchOf(*cell);
            if (swatch && SwatchCell::outOfGamut(swatch->color) &&
                SwatchCell::badgeRect(m_layout.tileRect(cell->section, cell->index)).contains(at)) {
                text = SwatchCell::badgeHelp();
            } else if (swatch) {
                // A shortened caption is told whole over its tile and caption.
                const QString caption = SwatchCell::caption(*swatch);
                const double width = m_layout.captionRect(cell->section, cell->index).width();
                if (SwatchCell::layOutCaption(caption, width,
                                              m_sections[cell->section].captionApart(cell->index, width))
                        .text != caption)
                    text = caption;
            }
        } else if (const auto header = m_layout.headerAt(at); header && m_opensSections) {
            const auto& section = m_layout.sections()[*header];
            if (SwatchGridLayout::openButton(section.header).contains(at))
                text = QStringLiteral("Open ") + *section.title;
        }
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), TextElision::bounded(text, font()), viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void SwatchGrid::scrollToAnchor() {
    const auto anchor = m_model.selectionAnchor();
    if (!anchor) return;
    const auto frame = frames().constFind(*anchor);
    if (frame == m_frames.cend()) return;
    const double top = verticalScrollBar()->value();
    const double bottom = top + viewport()->height();
    if (frame->top() < top)
        verticalScrollBar()->setValue(int(std::floor(frame->top() - SwatchGridLayout::gap)));
    else if (frame->bottom() > bottom)
        verticalScrollBar()->setValue(
            int(std::ceil(frame->bottom() + SwatchGridLayout::gap - viewport()->height())));
}

} // namespace tessik
