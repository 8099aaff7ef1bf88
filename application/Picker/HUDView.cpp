/*
 * Measures the strings, has hud::layoutCard turn the measurements into rectangles, and paints the
 * card from them. Sizing, masking and painting each compute the layout afresh from the same
 * members and fonts, so they agree without a cached copy. The mask depends on both the content and
 * the compositor state, so either setter renews it before asking for a repaint.
 */
#include "HUDView.h"

#include "Picker/HUDLayout.h"
#include "Picker/LoupeShadow.h"
#include "Platform/ColorBridging.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <cmath>

namespace tessik {

namespace {

QString copiedText() {
    return QCoreApplication::translate("HUDPanel", "copied");
}

hud::CardLayout layoutFor(const QString& text, bool hasChip, const std::optional<QString>& detail,
                          const QFont& textFont, const QFont& detailFont) {
    const QFontMetricsF main(textFont);
    const QFontMetricsF small(detailFont);
    hud::CardMetrics metrics;
    // Rounded up so the text has room: an advance of 41.2 counts as 42.
    metrics.textWidth = std::ceil(main.horizontalAdvance(text));
    metrics.copiedWidth = std::ceil(main.horizontalAdvance(copiedText()));
    metrics.rowHeight = std::ceil(main.height());
    metrics.hasChip = hasChip;
    if (detail) {
        metrics.detailWidth = std::ceil(small.horizontalAdvance(*detail));
        metrics.detailHeight = std::ceil(small.height());
    }
    return hud::layoutCard(metrics);
}

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

HUDView::HUDView(QWidget* parent) : QWidget(parent) {}

QFont HUDView::textFont() const {
    QFont f = font();
    f.setPixelSize(12);
    return f;
}

QFont HUDView::detailFont() const {
    QFont f = font();
    f.setPixelSize(11);
    return f;
}

void HUDView::setContent(const QString& text, const std::optional<ColorValue>& color,
                         const std::optional<QString>& detail) {
    m_text = text;
    m_color = color;
    m_detail = detail;
    // sizeHint() reads the members just stored, so they must be set first.
    resize(sizeHint());
    updateShape();
    update();
}

void HUDView::setComposited(bool composited) {
    m_composited = composited;
    updateShape();
    update();
}

QSize HUDView::sizeHint() const {
    const auto layout = layoutFor(m_text, m_color.has_value(), m_detail, textFont(), detailFont());
    return layout.panelSize.toSize();
}

void HUDView::updateShape() {
    if (m_composited) {
        // A mask left from a time without a compositor would cut off the shadow.
        clearMask();
        return;
    }
    const auto layout = layoutFor(m_text, m_color.has_value(), m_detail, textFont(), detailFont());
    // A mask has no partial coverage, so the rounded outline is reduced to whole-pixel points.
    setMask(QRegion(rounded(layout.card, hud::cornerRadius).toFillPolygon().toPolygon()));
}

void HUDView::paintEvent(QPaintEvent*) {
    const auto layout = layoutFor(m_text, m_color.has_value(), m_detail, textFont(), detailFont());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Source mode replaces the pixels, alpha included; a transparent fill under SourceOver would
    // change nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    const QColor foreground = palette().color(QPalette::WindowText);
    QColor secondary = foreground;
    secondary.setAlphaF(0.55);
    QColor material = palette().color(QPalette::Window);

    if (m_composited) {
        material.setAlphaF(0.92);
        const double blur = 6;
        // The image starts one blur radius outside the card and sits 1 lower: a card at (10, 10)
        // puts it at (4, 5).
        painter.drawImage(layout.card.topLeft() - QPointF(blur, blur) + QPointF(0, 1),
                          loupe::roundedShadow(layout.card.size(), hud::cornerRadius, blur,
                                               QColor::fromRgbF(0, 0, 0, 0.1), devicePixelRatioF()));
    }
    painter.fillPath(rounded(layout.card, hud::cornerRadius), material);
    QColor border = foreground;
    border.setAlphaF(0.08);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // A pen of width 1 straddles its path, so the path runs half a unit inside: a left edge at 10
    // is stroked at 10.5 and covers 10 to 11. The radius shrinks by the same half to keep the
    // corners concentric.
    painter.drawRoundedRect(layout.card.adjusted(0.5, 0.5, -0.5, -0.5), hud::cornerRadius - 0.5,
                            hud::cornerRadius - 0.5);

    // Reading m_color relies on layoutCard() giving a chip only when hasChip was set.
    if (layout.chip) painter.fillPath(rounded(*layout.chip, 3), toQColor(*m_color));
    painter.setFont(textFont());
    painter.setPen(foreground);
    painter.drawText(layout.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
    painter.setPen(secondary);
    painter.drawText(layout.copied, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, copiedText());
    if (layout.detail) {
        painter.setFont(detailFont());
        painter.drawText(*layout.detail, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, *m_detail);
    }
}

} // namespace tessik
