/*
 * Paints one swatch with its tile, warning badge and caption, and answers how wide a caption can
 * get and whether it fits. Painting and measuring share one caption font, so widths worked out for
 * the layout agree with what is drawn. Values that depend on the font alone are computed once and
 * kept.
 */
#include "MainWindow/Swatches/SwatchCell.h"

#include "Views/ElisionCache.h"
#include "Views/IconImage.h"
#include "Views/SwatchTile.h"
#include "Views/ViewStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace tessik {

QString SwatchCell::caption(const Swatch& swatch) {
    // Unnamed swatches show their hex value in capitals, which captionWidthBound relies on.
    if (!swatch.name.isEmpty()) return swatch.name;
    return QLatin1Char('#') + swatch.color.hex().toUpper();
}

bool SwatchCell::outOfGamut(const ColorValue& color) {
    const auto rgb = color.srgb();
    // The small tolerance lets rounding errors pass: 1.0000005 counts as inside, 1.00001 as
    // outside. Written as a negated range so that a NaN channel counts as outside too.
    for (double c : {rgb.r, rgb.g, rgb.b})
        if (!(c >= -1e-6 && c <= 1.000001)) return true;
    return false;
}

QRectF SwatchCell::badgeRect(const QRectF& tile) {
    const double side = badgeIcon + 2 * badgePadding;
    // Sits in the tile's top right corner. The side includes the padding, which paint takes off
    // again to place the icon.
    return QRectF(tile.right() - side, tile.top(), side, side);
}

void SwatchCell::paint(QPainter& painter, const QRectF& tile, const QRectF& captionRect, const Swatch& swatch,
                       const ColorValue& shown, bool selected, const QPalette& palette,
                       const TextElision::Apart& apart) {
    paintSwatchTile(painter, tile, swatch.color, shown, cornerRadius, selected, palette);
    // Judged by the swatch's own colour, not by the one shown in the tile.
    if (outOfGamut(swatch.color))
        IconCache::shared()
            .image(Icon::warning, badgeIcon)
            .paint(painter,
                   badgeRect(tile).adjusted(badgePadding, badgePadding, -badgePadding, -badgePadding),
                   QColor(255, 149, 0));

    const CaptionLayout shownCaption = layOutCaption(caption(swatch), captionRect.width(), apart);
    painter.setFont(shownCaption.font);
    painter.setPen(secondaryInk(palette));
    painter.drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownCaption.text);
}

namespace {

const QFont& captionFont() {
    static const QFont font = styledFont(TextStyle::caption);
    return font;
}

} // namespace

qsizetype SwatchCell::captionMostShown() {
    static const qsizetype most = TextElision::mostShownOnScreen(captionFont());
    return most;
}

double SwatchCell::captionWidthBound(const Swatch& swatch) {
    static const QFontMetricsF metrics(captionFont());
    // A long name is measured only as far as a screen could show it.
    if (!swatch.name.isEmpty())
        return ElisionCache::measure(captionFont())(TextElision::bounded(swatch.name, captionMostShown()));
    // The same bound serves every unnamed swatch: the hash sign, six times the widest digit, and 1
    // to spare. With a hash sign 8 wide and a widest digit of 7 that is 8 + 42 + 1 = 51.
    static const double hex = [] {
        double digit = 0;
        for (const QChar c : QStringLiteral("0123456789ABCDEF"))
            digit = std::max(digit, metrics.horizontalAdvance(c));
        return metrics.horizontalAdvance(QLatin1Char('#')) + 6 * digit + 1;
    }();
    return hex;
}

SwatchCell::CaptionLayout SwatchCell::layOutCaption(const QString& text, double width,
                                                    const TextElision::Apart& apart) {
    // One line at the caption size, cut short with an ellipsis: captions side
    // by side are all drawn in one size, never a long one smaller than its
    // neighbour.
    const QFont& base = captionFont();
    return {base, ElisionCache::elideApart(text, apart, width, base)};
}

bool SwatchCell::captionFits(const QString& text, double width) {
    const QFont& base = captionFont();
    static const double narrowest = TextElision::narrowestGlyph(base);
    // The length is tested first, so a very long text is refused without being measured. If
    // mostShown gives 10, a text of 22 UTF-16 units fails at once and one of 21 is measured.
    return text.size() <= 2 * TextElision::mostShown(width, narrowest) + 1 &&
           ElisionCache::measure(base)(text) <= width;
}

} // namespace tessik
