#pragma once

// What the swatch grid paints alike for many tiles, kept between paints as
// device-pixel pictures, so a screen of tiles costs a few rectangle fills and
// small copies instead of anti-aliased paths and text layout per tile:
//
// - A tile is its square filled with the colour, then the rounding: an edge
//   picture that paints the window colour over the square's corners (with the
//   coverage the rounded shape leaves them) and, over that, the hairline or
//   the selection rings. Compositing is associative, so this is the rounded
//   fill and the rings over the window colour, pixel for pixel. One edge
//   picture serves every colour of a tile size, pixel ratio and palette.
// - A caption's font, elision and glyph layout are kept per text and width.
//
// The pictures only match what the rounded paths would paint when tiles sit
// on whole device pixels, the painter only moves and scales, and the grid is
// painted over its palette's solid window colour; anything else is painted
// the plain way. Main thread only, like all painting.

#include "Color/ColorValue.h"
#include "Palettes/Palette.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QStaticText>

class QPainter;

namespace tessik {

class SwatchGridTiles {
public:
    // Paints one cell as SwatchCell::paint would: tile, gamut badge, caption.
    void paintCell(QPainter& painter, const QRectF& tile, const QRectF& caption, const Swatch& swatch,
                   const ColorValue& shown, bool selected, const QPalette& palette);

    // Pictures and layouts kept, for tests: edge pictures and captions.
    qsizetype edgePictures() const { return m_edges.size(); }
    qsizetype captions() const { return m_captions.size(); }

private:
    struct EdgeKey {
        int side = 0;         // the tile's side in device pixels
        double ratio = 1;     // device pixels per point
        QRgb window = 0;      // painted over the corners
        QRgb ink = 0;         // the hairline's and rings' base colour
        QRgb base = 0;        // the inner selection ring's colour
        bool selected = false;
        bool operator==(const EdgeKey&) const = default;
    };
    friend size_t qHash(const EdgeKey& key, size_t seed) {
        return qHashMulti(seed, key.side, key.ratio, key.window, key.ink, key.base, key.selected);
    }
    // A part of a tile's rounding, placed from the tile's top-left corner.
    struct EdgePiece {
        QPointF at;
        QImage image;
    };
    struct Caption {
        QFont font;
        QStaticText text;
        double lineHeight = 0;    // centred in the caption rectangle
        double baselineShift = 0; // where the static text's top goes from the line's top
    };

    bool paintTileFast(QPainter& painter, const QRectF& tile, const ColorValue& color, const ColorValue& shown,
                       bool selected, const QPalette& palette);
    const QList<EdgePiece>& edgePieces(const EdgeKey& key);
    const Caption& caption(const QString& text, double width);

    QHash<EdgeKey, QList<EdgePiece>> m_edges;
    QHash<QString, Caption> m_captions; // by text, for one width
    double m_captionWidth = -1;
};

} // namespace tessik
