#include "DockView.h"

#include "Dock/DockAccessibility.h"
#include "Dock/DockMenus.h"
#include "Formats/FormatRenderer.h"
#include "Platform/ColorBridging.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/IconImage.h"
#include "Views/TextElision.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace tessik {
namespace {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

DockView::DockView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    installDockAccessibility();
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QStringLiteral("Color Dock"));
    m_copiedTimer.setSingleShot(true);
    m_copiedTimer.setInterval(copiedMilliseconds);
    connect(&m_copiedTimer, &QTimer::timeout, this, [this] {
        if (m_geometry.card) m_geometry.card->copied.reset();
        update();
    });
    m_cardHideTimer.setSingleShot(true);
    m_cardHideTimer.setInterval(cardHideMilliseconds);
    connect(&m_cardHideTimer, &QTimer::timeout, this, [this] {
        // The card stays while the pointer is anywhere over the dock (bar or card),
        // though not over the shadow's margin round it.
        if (!QRect(mapToGlobal(QPoint(0, 0)), size()).contains(QCursor::pos())) closeCard();
    });
    reload();
}

DockView::~DockView() {
    if (m_menu) m_menu->close();
}

void DockView::reload() {
    const AppSettings& settings = m_state.settings();
    m_geometry.groups = dockGroups(m_state.library(), settings.dockPaletteIDs());
    m_hovered.reset();
    m_geometry.card.reset();
    rebuild();
}

void DockView::rebuild() {
    const AppSettings& settings = m_state.settings();
    m_geometry.swatchSize = DockGeometry::roundedSwatchSize(settings.dockSwatchSize());
    m_geometry.vertical = settings.dockOrientation() == DockOrientation::vertical;
    m_geometry.rebuild();
    update();
    ++m_generation;
    notifyAccessibility(this);
    if (onLayoutChange) onLayoutChange();
}

QRectF DockView::barRectOnScreen() const {
    const QPoint origin = window()->geometry().topLeft() + mapTo(window(), QPoint(0, 0));
    return m_geometry.toQt(m_geometry.barRect()).translated(origin);
}

QPainterPath DockView::outline() const {
    const QTransform flip(1, 0, 0, -1, 0, m_geometry.size().height());
    return flip.map(m_geometry.shapePath());
}

QPointF DockView::itemCenterForTesting(int index) const {
    return itemRectQt(index).center();
}

QRectF DockView::itemRectQt(int index) const {
    return m_geometry.toQt(m_geometry.itemRect(m_geometry.items[index]));
}

std::optional<QPointF> DockView::cardCellCenterForTesting(int index) const {
    const auto cell = m_geometry.cardCellRect(index);
    if (!cell) return std::nullopt;
    return m_geometry.toQt(*cell).center();
}

void DockView::copy(AppState& state, const ColorValue& color, const ColorFormat& format) {
    state.copyColor(FormatRenderer::render(format.templateText, color), color, std::nullopt);
    state.sound(Sounds::Event::copy);
}

QString DockView::rendered(const ColorValue& color) const {
    return FormatRenderer::render(m_state.library().format(m_state.settings().defaultFormatID()).templateText,
                                  color);
}

QColor DockView::shownColor(const ColorValue& color) const {
    return toQColor(m_state.shown(color));
}

bool DockView::pressItem(int index) {
    if (index < 0 || index >= m_geometry.items.size()) return false;
    const DockItem item = m_geometry.items[index];
    if (item.isMore()) {
        closeCard();
        const QRectF r = itemRectQt(index);
        openMainMenu(mapToGlobal(QPointF(r.center().x(), r.bottom()).toPoint()));
        return true;
    }
    copy(m_state, item.swatch.color, m_state.library().format(m_state.settings().defaultFormatID()));
    flashCopied(item.swatch.color);
    return true;
}

// --- Pointer

void DockView::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) {
        if (event->buttons() & Qt::LeftButton) {
            QWidget* panel = window();
            QPointF origin = event->globalPosition() - m_dragOffset;
            if (screenFrame) {
                origin.setX(std::min(std::max(origin.x(), screenFrame->left()),
                                     screenFrame->right() - panel->width()));
                origin.setY(std::min(std::max(origin.y(), screenFrame->top()),
                                     screenFrame->bottom() - panel->height()));
            }
            panel->move(origin.toPoint());
        }
        return;
    }
    hoverAt(event->position());
}

void DockView::hoverAt(const QPointF& widgetPoint) {
    const QPointF p = toModel(widgetPoint);
    const std::optional<int> i = m_geometry.hit(p);
    const std::optional<int> k = m_geometry.cardHit(p);
    bool changed = false;
    if (i != m_hovered) {
        m_hovered = i;
        changed = true;
    }
    if (m_geometry.card && m_geometry.card->hovered != k) {
        m_geometry.card->hovered = k;
        changed = true;
    }
    if (i && !m_geometry.items[*i].isMore()) {
        const DockItem& item = m_geometry.items[*i];
        if (!m_geometry.card || m_geometry.card->base.id != item.swatch.id) {
            // A pending close keeps running: it closes only if the pointer has left by then.
            openCard(item.swatch, (item.u0 + item.u1) / 2);
            return;
        }
    }
    if (changed) update();
    m_cardHideTimer.stop();
}

void DockView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (m_hovered || (m_geometry.card && m_geometry.card->hovered)) {
        m_hovered.reset();
        if (m_geometry.card) m_geometry.card->hovered.reset();
        update();
    }
    m_cardHideTimer.start();
}

void DockView::openCard(const Swatch& swatch, double anchorU) {
    if (!m_geometry.card) {
        std::optional<QRectF> bar;
        if (window()->isVisible()) bar = barRectOnScreen();
        m_geometry.resolvedSide =
            bar ? DockGeometry::cardSide(m_geometry.vertical, *bar, screenFrame, m_geometry.cardHeight())
                : DockGeometry::cardSide(m_geometry.vertical, QRectF(), std::nullopt, 0);
    }
    DockCard card;
    card.base = swatch;
    card.colors = swatch.color.scale(DockGeometry::cardColorCount, 0.97, 0.18, 0.85);
    card.anchorU = anchorU;
    m_geometry.cardTextWidth = cardTextWidth(card);
    m_geometry.card = std::move(card);
    ++m_generation;
    update();
    if (onLayoutChange) onLayoutChange();
}

void DockView::closeCard() {
    if (!m_geometry.card) return;
    m_geometry.card.reset();
    ++m_generation;
    update();
    if (onLayoutChange) onLayoutChange();
}

void DockView::flashCopied(const ColorValue& color) {
    if (m_geometry.card) m_geometry.card->copied = color;
    m_copiedTimer.start();
    update();
}

void DockView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        rightClick(event->position(), event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    const QPointF p = toModel(event->position());
    m_pressed = m_geometry.hit(p);
    std::optional<int> cell;
    if (m_geometry.card) cell = m_geometry.card->pressed = m_geometry.cardHit(p);
    update();
    if (!m_pressed && !cell) {
        m_dragging = true;
        m_dragOffset = event->globalPosition() - QPointF(window()->pos());
    }
}

void DockView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (m_dragging) {
        m_dragging = false;
        if (onMoved) onMoved(barRectOnScreen().center());
        return;
    }
    const QPointF p = toModel(event->position());
    const std::optional<int> pressed = std::exchange(m_pressed, std::nullopt);
    std::optional<int> cellPressed;
    if (m_geometry.card) cellPressed = std::exchange(m_geometry.card->pressed, std::nullopt);
    if (pressed && m_geometry.hit(p) == pressed && *pressed < m_geometry.items.size()) {
        const DockItem item = m_geometry.items[*pressed];
        if (item.isMore()) {
            closeCard();
            openMainMenu(event->globalPosition().toPoint());
        } else {
            pressItem(*pressed);
        }
    } else if (m_geometry.card && cellPressed && m_geometry.cardHit(p) == cellPressed) {
        const ColorValue color = m_geometry.card->colors[size_t(*cellPressed)];
        copy(m_state, color, m_state.library().format(m_state.settings().defaultFormatID()));
        flashCopied(color);
    }
    update();
}

void DockView::rightClick(const QPointF& widgetPoint, const QPoint& globalPoint) {
    const QPointF p = toModel(widgetPoint);
    const std::optional<int> i = m_geometry.hit(p);
    if (i && !m_geometry.items[*i].isMore()) {
        popUp(DockMenus::swatchMenu(m_geometry.items[*i].swatch.color, m_state, this), globalPoint);
        return;
    }
    if (m_geometry.card) {
        if (const auto k = m_geometry.cardHit(p)) {
            popUp(DockMenus::swatchMenu(m_geometry.card->colors[size_t(*k)], m_state, this), globalPoint);
            return;
        }
    }
    closeCard();
    openMainMenu(globalPoint);
}

void DockView::openMainMenu(const QPoint& globalPoint) {
    popUp(DockMenus::mainMenu(m_state, this), globalPoint);
}

void DockView::popUp(QMenu* menu, const QPoint& globalPoint) {
    if (m_menu) m_menu->close();
    m_menu = menu;
    menu->popup(globalPoint);
}

void DockView::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (m_geometry.fits()) return;
    // Trackpads give pixel deltas; a wheel notch is 120 units and moves 10 points.
    const bool precise = !event->pixelDelta().isNull();
    const QPointF delta = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0;
    double step = m_geometry.vertical ? -delta.y() : -delta.x() - delta.y();
    step *= precise ? 1 : 10;
    if (!m_geometry.scrollBy(step)) return;
    m_hovered.reset();
    m_geometry.card.reset();
    rebuild();
}

void DockView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ++m_generation;
    notifyAccessibility(this);
}

// --- Drawing

void DockView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QColor windowColor = pal.color(QPalette::Window);
    const bool dark = windowColor.lightnessF() < 0.5;
    const QPainterPath shape = outline();

    // The glass: translucent over a compositor, the plain window colour without one
    // (the window is then masked to the outline).
    painter.fillPath(shape, withAlpha(windowColor, m_translucent ? 0.78 : 1.0));
    const double opacity = m_state.settings().popoverOpacity();
    if (opacity > 0) painter.fillPath(shape, withAlpha(windowColor, std::min(opacity, 1.0)));

    drawBar(painter, dark);
    if (m_geometry.card) drawCard(painter);
}

void DockView::drawBar(QPainter& painter, bool dark) {
    const DockGeometry& g = m_geometry;
    const QColor separator = withAlpha(palette().color(QPalette::WindowText), 0.18);
    const double radius = g.cornerRadius();
    const double e = g.lastVisibleU();

    painter.save();
    painter.setClipRect(g.toQt(g.visibleBarRect()));
    for (const auto& run : g.groupRuns) {
        QPainterPath path;
        path.addRoundedRect(g.toQt(g.runRect(run)), radius, radius);
        painter.save();
        painter.setClipPath(path, Qt::IntersectClip);
        for (const DockItem& item : g.items) {
            if (item.isMore() || item.u0 < run.first - 0.5 || item.u1 > run.second + 0.5) continue;
            // Neighbouring cells overlap by half a point so no seam shows between them.
            painter.fillRect(g.toQt(g.itemRect(item)).adjusted(-0.25, -0.25, 0.25, 0.25),
                             shownColor(item.swatch.color));
        }
        painter.restore();
        painter.setPen(QPen(separator, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    if (m_pressed && *m_pressed < g.items.size()) {
        const DockItem& item = g.items[*m_pressed];
        if (!item.isMore() && item.u0 + 0.5 >= 7 && item.u0 + 0.5 <= e)
            painter.fillRect(g.toQt(g.itemRect(item)), QColor(0, 0, 0, 46));
    }
    painter.restore();

    if (!g.items.isEmpty() && g.items.last().isMore()) {
        const int last = int(g.items.size()) - 1;
        const QRectF r = g.toQt(g.itemRect(g.items.last()));
        if (m_hovered == last) {
            QPainterPath hover;
            hover.addRoundedRect(r, radius, radius);
            painter.fillPath(hover, dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 26));
        }
        const double side = std::min(g.c() * 0.7, 14.0);
        const QRectF iconRect(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
        IconCache::shared()
            .image(Icon::more, side)
            .paint(painter, iconRect, palette().color(QPalette::WindowText));
    }
}

QFont DockView::cardFont() const {
    QFont font = this->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    return font;
}

double DockView::cardTextWidth(const DockCard& card) const {
    // The longest value the card can show is a tint's "Copied …"; the title
    // beside it may shorten to a few letters, the value never does.
    const QFontMetricsF metrics(cardFont());
    double value = 0;
    for (const ColorValue& color : card.colors)
        value = std::max(value, metrics.horizontalAdvance(QStringLiteral("Copied ") + rendered(color)));
    const QString title = card.base.name.isEmpty() ? rendered(card.base.color) : card.base.name;
    // The title counts for 60 points at most: no more of it is measured.
    const QString measured =
        TextElision::bounded(title, TextElision::mostShown(60, TextElision::narrowestGlyph(cardFont())));
    return std::ceil(9 + std::min(metrics.horizontalAdvance(measured), 60.0) + 10 + value + 2 + 9);
}

void DockView::drawCard(QPainter& painter) {
    const DockGeometry& g = m_geometry;
    const DockCard& card = *g.card;
    const QRectF k = g.toQt(*g.cardRect());
    const QRectF b = g.toQt(g.barRect());
    const QColor label = palette().color(QPalette::WindowText);
    const QColor secondary = withAlpha(label, 0.55);
    const QColor separator = withAlpha(label, 0.18);

    // Seam: a dashed line along the bar's edge that faces the card.
    painter.save();
    QPen dashed(separator, 1);
    dashed.setDashPattern({3, 3});
    painter.setPen(dashed);
    switch (g.resolvedSide) {
    case DockSide::above:
        painter.drawLine(QPointF(k.left() + 7, b.top() - 0.5), QPointF(k.right() - 7, b.top() - 0.5));
        break;
    case DockSide::below:
        painter.drawLine(QPointF(k.left() + 7, b.bottom() + 0.5), QPointF(k.right() - 7, b.bottom() + 0.5));
        break;
    case DockSide::left:
        painter.drawLine(QPointF(b.left() - 0.5, k.bottom() - 7), QPointF(b.left() - 0.5, k.top() + 7));
        break;
    case DockSide::right:
        painter.drawLine(QPointF(b.right() + 0.5, k.bottom() - 7), QPointF(b.right() + 0.5, k.top() + 7));
        break;
    }
    painter.restore();

    // Texts: the title at the left, the value (or "Copied …") at the right.
    const QFont font = cardFont();
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double rowTop = k.top() + 7;
    QString value;
    QColor valueColor = secondary;
    if (card.copied) {
        value = QStringLiteral("Copied ") + rendered(*card.copied);
        valueColor = label;
    } else if (card.hovered) {
        value = rendered(card.colors[size_t(*card.hovered)]);
    }
    double valueWidth = 0;
    if (!value.isEmpty()) {
        const double natural = metrics.horizontalAdvance(value);
        valueWidth = std::min(natural, k.width() - 18);
        // A value that fits is drawn whole: eliding to its own measured
        // width cuts it, since the text engine rounds glyph advances up.
        const QString shown =
            natural <= k.width() - 18 ? value : metrics.elidedText(value, Qt::ElideRight, valueWidth);
        painter.setPen(valueColor);
        painter.drawText(QRectF(k.right() - 9 - valueWidth - 2, rowTop, valueWidth + 2, 16),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, shown);
    }
    const QString title = card.base.name.isEmpty() ? rendered(card.base.color) : card.base.name;
    const double space = k.width() - 18 - (value.isEmpty() ? 0 : valueWidth + 10);
    if (space > 30) {
        painter.setPen(secondary);
        painter.drawText(QRectF(k.left() + 9, rowTop, space, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(
                             TextElision::bounded(title, TextElision::mostShown(
                                                             space, TextElision::narrowestGlyph(cardFont()))),
                             Qt::ElideRight, space));
    }

    // The strip of tints and shades.
    const double radius = g.cornerRadius();
    QPainterPath strip;
    strip.addRoundedRect(g.toQt(*g.cardStrip()), radius, radius);
    painter.save();
    painter.setClipPath(strip);
    for (int i = 0; i < int(card.colors.size()); ++i)
        painter.fillRect(g.toQt(*g.cardCellRect(i)).adjusted(-0.25, 0, 0.25, 0),
                         shownColor(card.colors[size_t(i)]));
    if (card.pressed) painter.fillRect(g.toQt(*g.cardCellRect(*card.pressed)), QColor(0, 0, 0, 46));
    painter.restore();
    painter.setPen(QPen(separator, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(strip);
}

} // namespace tessik
