#pragma once

// One swatch of the grid, painted: the colour tile, a warning badge at its
// top-right corner when the colour lies outside sRGB, and the caption (the
// name, or the hex when unnamed) below it.

#include "Color/ColorValue.h"
#include "Palettes/Palette.h"
#include "Views/TextElision.h"

#include <QFont>
#include <QPalette>
#include <QRectF>
#include <QString>

class QPainter;

namespace tessik {

struct SwatchCell {
    static constexpr double cornerRadius = 10;
    static constexpr double badgeIcon = 12;
    static constexpr double badgePadding = 6;

    // "#0D75EE" for an unnamed swatch.
    static QString caption(const Swatch& swatch);
    // A gamma-encoded sRGB component beyond the rounding slack.
    static bool outOfGamut(const ColorValue& color);
    // The warning badge's square for a tile (its hit area for the help text).
    static QRectF badgeRect(const QRectF& tile);
    static QString badgeHelp() { return QStringLiteral("Outside the sRGB gamut"); }

    // The caption's font and text for a width: the caption size, cut short
    // with an ellipsis when it does not fit, where it agrees with the
    // captions beside it.
    struct CaptionLayout {
        QFont font;
        QString text;
    };
    static CaptionLayout layOutCaption(const QString& text, double width,
                                       const TextElision::Apart& apart = {});
    // Whether a caption shows whole in a width, as `layOutCaption` draws it.
    static bool captionFits(const QString& text, double width);
    // At least the width of the swatch's caption at the caption size (for
    // an unnamed swatch, that of the widest hex), so a wider caption fits.
    static double captionWidthBound(const Swatch& swatch);
    // How many graphemes of a caption the widest screen could show from each end.
    static qsizetype captionMostShown();

    // `shown` is the colour after the colour-vision simulation.
    static void paint(QPainter& painter, const QRectF& tile, const QRectF& caption, const Swatch& swatch,
                      const ColorValue& shown, bool selected, const QPalette& palette,
                      const TextElision::Apart& apart = {});
};

} // namespace tessik
