#include "Extract/ResultTile.h"

#include "State/AppState.h"
#include "Views/FocusMark.h"
#include "Views/IconImage.h"
#include "Views/SwatchTile.h"
#include "Views/ViewStyle.h"

#include <QFontMetrics>
#include <QPainter>

namespace tessik {
namespace {

constexpr int gap = 4;
// Room above the tile for the focus ring drawn round it.
constexpr int ringRoom = 3;

} // namespace

ResultTile::ResultTile(AppState& state, const PaletteExtractor::Extracted& colour, QWidget* parent)
    : QAbstractButton(parent), m_state(state), m_colour(colour) {
    setObjectName(QStringLiteral("resultTile-") + colour.color.hex());
    setCursor(Qt::PointingHandCursor);
    // A Tab stop: Space leaves the colour out or takes it back.
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    setAccessibleName(m_colour.color.roughDescription() + QStringLiteral(", included"));
}

QString ResultTile::hexText() const {
    return QStringLiteral("#") + m_colour.color.hex().toUpper();
}

void ResultTile::setLeftOut(bool leftOut) {
    if (leftOut == m_leftOut) return;
    m_leftOut = leftOut;
    setAccessibleName(m_colour.color.roughDescription() +
                      (leftOut ? QStringLiteral(", left out") : QStringLiteral(", included")));
    update();
}

QSize ResultTile::sizeHint() const {
    const QFontMetrics metrics(styledFont(TextStyle::caption2));
    return {width, ringRoom + tileSide + gap + metrics.height()};
}

void ResultTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile((width - tileSide) / 2.0, ringRoom, tileSide, tileSide);
    paintFocusMark(painter, this, tile.adjusted(-ringRoom, -ringRoom, ringRoom, ringRoom), 7 + ringRoom);
    painter.setOpacity(m_leftOut ? leftOutOpacity : 1.0);
    paintSwatchTile(painter, tile, m_colour.color, m_state.shown(m_colour.color), 7, false, palette());
    if (m_leftOut) {
        const QRectF mark(tile.center().x() - 7, tile.center().y() - 7, 14, 14);
        // A soft dark halo keeps the white mark readable on light colours.
        paintIcon(painter, Icon::clear, mark.translated(0, 0).adjusted(-1, -1, 1, 1), QColor(0, 0, 0, 84));
        paintIcon(painter, Icon::clear, mark, Qt::white);
    }
    QFont font = styledFont(TextStyle::caption2);
    font.setStrikeOut(m_leftOut);
    painter.setFont(font);
    QColor ink = secondaryInk(palette());
    if (m_leftOut) ink = withOpacity(ink, 0.6); // tertiary
    painter.setPen(ink);
    const QRectF text(0, tile.bottom() + gap, width, height() - tile.bottom() - gap);
    painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop, hexText());
}

} // namespace tessik
