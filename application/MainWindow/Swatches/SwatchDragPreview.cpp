#include "MainWindow/Swatches/SwatchDragPreview.h"

#include "State/AppState.h"
#include "Views/SwatchTile.h"
#include "Views/ViewStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace tessik {

namespace {

QFont badgeFont() {
    return styledFont(TextStyle::caption2, QFont::DemiBold);
}

QSizeF badgeSize(const QString& text) {
    const QFontMetricsF metrics(badgeFont());
    const double height = metrics.height() + 4;
    // A capsule is never narrower than it is tall.
    return {std::max(metrics.horizontalAdvance(text) + 12, height), height};
}

} // namespace

SwatchDragPreview::Layout SwatchDragPreview::layout(qsizetype count) {
    Layout layout;
    const qsizetype shown = std::clamp<qsizetype>(count, 1, maximumTiles);
    const double step = tileSize - overlap;
    const double rowWidth = tileSize + double(shown - 1) * step;
    layout.size = QSizeF(rowWidth + 2 * padding, tileSize + 2 * padding);
    if (count <= 0) return layout;
    for (qsizetype i = 0; i < shown; ++i)
        layout.tiles.append(
            {QRectF(padding + double(i) * step, padding, tileSize, tileSize), double(i - 1) * 4});
    if (count >= 2) layout.badge = QString::number(count);
    return layout;
}

QPixmap SwatchDragPreview::render(const AppState& state, const QList<ColorValue>& colors,
                                  const QPalette& palette, qreal devicePixelRatio) {
    const Layout plan = layout(colors.size());
    QPixmap pixmap((plan.size * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    for (qsizetype i = 0; i < plan.tiles.size(); ++i) {
        const Tile& tile = plan.tiles[i];
        painter.save();
        painter.translate(tile.rect.center());
        painter.rotate(tile.angle);
        const QRectF local(-tileSize / 2, -tileSize / 2, tileSize, tileSize);
        paintSwatchTile(painter, local, colors[i], state.shown(colors[i]), cornerRadius, false, palette);
        // The border separates the leaning tiles from one another.
        painter.setPen(QPen(palette.color(QPalette::Window), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(local.adjusted(0.75, 0.75, -0.75, -0.75), cornerRadius - 0.75,
                                cornerRadius - 0.75);
        painter.restore();
    }
    if (plan.badge) {
        const QSizeF size = badgeSize(*plan.badge);
        // Over the row's top-right corner, moved out by 8 each way: into the padding.
        const double rowRight = plan.size.width() - padding;
        const QRectF capsule(rowRight + padding - size.width(), 0, size.width(), size.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(accentInk(palette));
        painter.drawRoundedRect(capsule, size.height() / 2, size.height() / 2);
        painter.setPen(Qt::white);
        painter.setFont(badgeFont());
        painter.drawText(capsule, Qt::AlignCenter, *plan.badge);
    }
    return pixmap;
}

} // namespace tessik
