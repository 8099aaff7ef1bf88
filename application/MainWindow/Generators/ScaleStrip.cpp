/*
 * Paints a scale as a row of equal tiles and turns pointer events into tile indices. The mouse,
 * tooltip and menu handlers go through tileAt, which yields no tile outside the strip, and then
 * act on the colour at that index. Widths, text tiers and ink come from ScaleStripRules; the code
 * here measures, draws and dispatches. setScale replaces colours, labels and mark together, while
 * hovering changes only m_hover. Copies and tooltips look up the default format at the moment of
 * use.
 */
#include "ScaleStrip.h"

#include "Formats/FormatRenderer.h"
#include "MainWindow/Generators/CopyFormats.h"
#include "Platform/ColorBridging.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "Views/ContextMenu.h"
#include "Views/ViewStyle.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace tessik {

using namespace ScaleStripRules;

ScaleStrip::ScaleStrip(AppState& state, std::vector<ColorValue> colors, QStringList labels,
                       std::optional<int> markedIndex, double height, ExtraMenu extraMenu, QWidget* parent)
    : QWidget(parent), m_state(state), m_colors(std::move(colors)), m_labels(std::move(labels)),
      m_marked(markedIndex), m_height(height), m_extraMenu(std::move(extraMenu)) {
    // Without tracking, Qt sends move events only while a button is held, and the hover would not
    // follow a bare pointer.
    setMouseTracking(true);
    setFixedHeight(qRound(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Tiles show the simulated colour.
    connect(&state.settings(), &AppSettings::visionSimulationChanged, this, qOverload<>(&QWidget::update));
    installPaintedAccessibility();
}

// The hover index is kept even if the new scale is shorter. An index past the end matches no tile
// while painting, and the next pointer move replaces it.
void ScaleStrip::setScale(std::vector<ColorValue> colors, QStringList labels,
                          std::optional<int> markedIndex) {
    m_colors = std::move(colors);
    m_labels = std::move(labels);
    m_marked = markedIndex;
    update();
}

QSize ScaleStrip::sizeHint() const {
    return {400, qRound(m_height)};
}
QSize ScaleStrip::minimumSizeHint() const {
    return {40, qRound(m_height)};
}

QRectF ScaleStrip::tileRect(int index) const {
    const double w = tileWidth(width(), int(m_colors.size()));
    return {index * w, 0, w, m_height};
}

// With a width of 400 and 10 colours a tile is 40 wide, so x = 95 gives int(2.375) = 2. The rect
// test is needed because int() truncates towards zero: x = -10 would give -0.25 and pass as tile
// 0.
std::optional<int> ScaleStrip::tileAt(const QPointF& point) const {
    if (m_colors.empty() || !rect().contains(point.toPoint())) return std::nullopt;
    const double w = tileWidth(width(), int(m_colors.size()));
    const int index = int(point.x() / w);
    if (index < 0 || index >= int(m_colors.size())) return std::nullopt;
    return index;
}

QString ScaleStrip::toolTipFor(int index) const {
    const ColorValue& color = m_colors.at(index);
    const ColorFormat format = CopyFormats::defaultFormat(m_state);
    return tooltip(FormatRenderer::render(format.templateText, color), color);
}

void ScaleStrip::copyTile(int index) {
    if (index < 0 || index >= int(m_colors.size())) return;
    CopyFormats::copy(m_state, CopyFormats::defaultFormat(m_state), m_colors[index]);
}

QList<PaintedElement> ScaleStrip::accessibleElements() const {
    QList<PaintedElement> out;
    for (int i = 0; i < int(m_colors.size()); ++i) {
        PaintedElement tile;
        tile.label = m_labels.value(i) + QStringLiteral(", ") + m_colors[size_t(i)].roughDescription();
        tile.rect = tileRect(i).toAlignedRect();
        ScaleStrip* self = const_cast<ScaleStrip*>(this);
        // The action keeps an index, not a colour: after setScale it copies whatever the tile then
        // holds, and copyTile drops an index that no longer exists. Copying is not const, hence
        // the cast above.
        tile.press = [self, i] { self->copyTile(i); };
        out.append(tile);
    }
    return out;
}

void ScaleStrip::fillMenu(QMenu& menu, int index) {
    const ColorValue color = m_colors.at(index);
    CopyFormats::addCopyItems(menu, m_state, color);
    menu.addSeparator();
    // The callback gets a reference to the local copy, which ends with this function; menu items
    // that run later must capture the colour by value.
    if (m_extraMenu) m_extraMenu(menu, color);
}

// Moving from tile 2 to 3 leaves 2, enters 3 and repaints once; moving within tile 3 changes no
// index and repaints nothing.
void ScaleStrip::pointerAt(std::optional<int> tile) {
    const auto before = m_hover.index();
    if (before && before != tile) m_hover.leave(*before);
    if (tile) m_hover.enter(*tile);
    if (m_hover.index() != before) update();
}

bool ScaleStrip::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto tile = tileAt(help->pos())) {
            QToolTip::showText(help->globalPos(), toolTipFor(*tile), this, tileRect(*tile).toRect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void ScaleStrip::mouseMoveEvent(QMouseEvent* event) {
    pointerAt(tileAt(event->position()));
}

void ScaleStrip::leaveEvent(QEvent*) {
    pointerAt(std::nullopt);
}

void ScaleStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const auto tile = tileAt(event->position())) copyTile(*tile);
}

void ScaleStrip::contextMenuEvent(QContextMenuEvent* event) {
    const auto tile = tileAt(event->pos());
    if (!tile) return;
    QMenu menu(this);
    fillMenu(menu, *tile);
    ContextMenu::exec(menu, event->globalPos());
}

void ScaleStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(0, 0, width(), m_height);
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.save();
    painter.setClipPath(shape);
    for (int i = 0; i < int(m_colors.size()); ++i)
        paintTile(painter, i, tileRect(i));
    painter.restore();
    // A hairline drawn inside the rounded edge.
    painter.setPen(QPen(withOpacity(primaryInk(palette()), 0.08), 1));
    painter.setBrush(Qt::NoBrush);
    // A 1 px pen centred 0.5 px inside the edge covers just the outermost pixel; the radius goes
    // from 12 to 11.5 to keep the curve parallel to the clip.
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
}

void ScaleStrip::paintTile(QPainter& painter, int index, const QRectF& rect) {
    const ColorValue& color = m_colors[index];
    painter.fillRect(rect, toQColor(m_state.shown(color)));

    const double w = rect.width();
    const Tier level = tier(w);
    const QColor ink = inkIsBlack(color) ? QColor(Qt::black) : QColor(Qt::white);
    const bool hovered = m_hover.index() == index;
    const bool marked = m_marked == index;
    const double pad = padding(w);
    const QRectF inner = rect.adjusted(pad, pad, -pad, -pad);

    painter.save();
    // setClipRect replaces the rounded clip, so it must come after the fill. The restore at the
    // end brings the rounded clip back for the next tile.
    painter.setClipRect(rect);
    painter.setPen(ink);
    double x = inner.left();
    const QFont labelFont = level == Tier::full ? styledFont(TextStyle::callout, QFont::DemiBold)
                                                : styledFont(TextStyle::caption2, QFont::DemiBold);
    const QFontMetricsF labelMetrics(labelFont);
    if (level != Tier::bare) {
        painter.setFont(labelFont);
        const QString text = label(m_labels, index);
        painter.drawText(QPointF(x, inner.top() + labelMetrics.ascent()), text);
        x += labelMetrics.horizontalAdvance(text) + (text.isEmpty() ? 0 : 3);
    }
    if (marked) {
        const double dot = 5;
        const double centreY = inner.top() + (level == Tier::bare ? dot / 2 : labelMetrics.ascent() * 0.62);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(ink, 0.9));
        painter.drawEllipse(QRectF(x, centreY - dot / 2, dot, dot));
        painter.setPen(ink);
    }
    if (level == Tier::full) {
        const QFont codeFont = styledFont(TextStyle::caption);
        const QFont copyFont = styledFont(TextStyle::caption2);
        const QFontMetricsF codeMetrics(codeFont), copyMetrics(copyFont);
        // Text is stacked upwards from the bottom. On a hovered strip of height 120, Copy takes
        // the lowest line and the hex code moves up by that line's height plus 2; at height 64
        // codeLine itself returns Copy in place of the code.
        double bottom = inner.bottom();
        if (copyLineBelow(hovered, m_height)) {
            painter.setFont(copyFont);
            painter.setPen(withOpacity(ink, 0.75));
            painter.drawText(QPointF(inner.left(), bottom - copyMetrics.descent()), QStringLiteral("Copy"));
            painter.setPen(ink);
            bottom -= copyMetrics.height() + 2;
        }
        painter.setFont(codeFont);
        painter.drawText(QPointF(inner.left(), bottom - codeMetrics.descent()),
                         codeLine(color, hovered, m_height));
    }
    painter.restore();
}

} // namespace tessik
