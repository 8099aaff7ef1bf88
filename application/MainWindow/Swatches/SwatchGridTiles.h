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
// - A cell painted again as it was (the same swatch, colour, name and
//   selection, at the same size) is kept whole, tile and caption, as one
//   opaque picture: a repaint that only moves tiles (a pick put in front of
//   a day of the recent picks) copies one picture a cell. A cell is kept
//   from its second paint on, so a first screen costs no more than before,
//   and only while its caption's ink stays inside the cell.
//
// The pictures only match what the rounded paths would paint when tiles sit
// on whole device pixels, the painter only moves and scales, and the grid is
// painted over its palette's solid window colour; anything else is painted
// the plain way. Main thread only, like all painting.

#include "Color/ColorValue.h"
#include "Palettes/Palette.h"
#include "Views/TextElision.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QStaticText>
#include <QUuid>
#include <optional>

class QPaintDevice;
class QPainter;

namespace tessik {

class SwatchGridTiles {
public:
    // Paints one cell as SwatchCell::paint would: tile, gamut badge, caption.
    // `apart` tells the caption from those beside it.
    void paintCell(QPainter& painter, const QRectF& tile, const QRectF& caption, const Swatch& swatch,
                   const ColorValue& shown, bool selected, const QPalette& palette,
                   const TextElision::Apart& apart = {});

    // The two halves of paintCell: the cell from its kept picture (made now
    // when it was painted alike before), false when it has none; and the
    // cell painted in parts over the window colour.
    bool paintKeptCell(QPainter& painter, const QRectF& tile, const QRectF& caption, const Swatch& swatch,
                       const ColorValue& shown, bool selected, const QPalette& palette,
                       const TextElision::Apart& apart = {});
    void paintCellParts(QPainter& painter, const QRectF& tile, const QRectF& caption, const Swatch& swatch,
                        const ColorValue& shown, bool selected, const QPalette& palette,
                        const TextElision::Apart& apart = {});

    // Around one paint of many cells: the cells not painted by the last
    // two paints are let go once the kept cell pictures pass their budget.
    void beginPaint() { ++m_paint; }
    void endPaint();

    // Pictures and layouts kept, for tests: edge pictures, captions, whole cells.
    qsizetype edgePicturesForTesting() const { return m_edges.size(); }
    qsizetype captionsForTesting() const { return m_captions.size(); }
    qsizetype cellPicturesForTesting() const;

    // What the kept cell pictures may take, in bytes.
    static constexpr qsizetype cellBudget = 24 * 1024 * 1024;

private:
    struct EdgeKey {
        int side = 0;     // the tile's side in device pixels
        double ratio = 1; // device pixels per point
        QRgb window = 0;  // painted over the corners
        QRgb ink = 0;     // the hairline's and rings' base colour
        QRgb base = 0;    // the inner selection ring's colour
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
    // What every cell picture of one paint shares: sizes in device pixels and colours.
    struct CellStyle {
        int width = 0;
        int height = 0;
        double ratio = 1;
        QRgb window = 0;
        QRgb ink = 0;
        QRgb base = 0;
        QRgb caption = 0;
        bool operator==(const CellStyle&) const = default;
    };
    struct Caption {
        QFont font;
        QStaticText text;
        double lineHeight = 0;    // centred in the caption rectangle
        double baselineShift = 0; // where the static text's top goes from the line's top
        // Whether its ink stays inside a cell, for the cell style it was measured for.
        std::optional<bool> inside;
        CellStyle insideStyle;
    };

    // A caption is kept by its text and where it parts from its neighbours.
    struct CaptionKey {
        QString text;
        TextElision::Apart apart;
        bool operator==(const CaptionKey&) const = default;
    };
    friend size_t qHash(const CaptionKey& key, size_t seed) {
        return qHashMulti(seed, key.text, key.apart.sharedStart, key.apart.sharedEnd);
    }

    // A cell seen before: what it showed, and its picture once it was seen twice.
    struct KeptCell {
        ColorValue color;
        ColorValue shown;
        QString name;
        TextElision::Apart apart;
        bool selected = false;
        QImage picture;
        quint64 paint = 0; // the last paint that drew it
    };

    // Whether the caption's ink stays inside a cell of the current style.
    bool captionInside(const CaptionKey& key, const QRectF& caption, const QPaintDevice* device);

    bool paintTileFast(QPainter& painter, const QRectF& tile, const ColorValue& color,
                       const ColorValue& shown, bool selected, const QPalette& palette);
    const QList<EdgePiece>& edgePieces(const EdgeKey& key);
    const Caption& caption(const CaptionKey& key, double width);
    static void drawCaption(QPainter& painter, const QRectF& captionRect, const Caption& shown,
                            const QColor& ink);

    QHash<EdgeKey, QList<EdgePiece>> m_edges;
    QHash<CaptionKey, Caption> m_captions; // for one width
    double m_captionWidth = -1;
    QHash<QUuid, KeptCell> m_cells; // by swatch, all of one style
    CellStyle m_cellStyle;
    qsizetype m_cellBytes = 0;
    quint64 m_paint = 0;
};

} // namespace tessik
