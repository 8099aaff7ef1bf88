/*
 * Paints swatch cells from pieces kept between paints, and goes back to plain painting wherever a
 * kept piece would not match. paintCell first tries a picture of the whole cell; when that is
 * refused, paintCellParts puts the cell together from tile, gamut badge and caption, and the same
 * function also fills a new cell picture. A tile is a filled square with shared edge pieces laid
 * over it. Edges, captions and cells each have their own cache with its own rule for letting go.
 * The age of a cell is counted in paints, so beginPaint and endPaint have to enclose each paint of
 * the grid.
 */
#include "MainWindow/Swatches/SwatchGridTiles.h"

#include "MainWindow/Swatches/SwatchCell.h"
#include "Platform/ColorBridging.h"
#include "Views/Checkerboard.h"
#include "Views/ElisionCache.h"
#include "Views/IconImage.h"
#include "Views/SwatchTile.h"
#include "Views/ViewStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tessik {

namespace {

// How far in from a tile's side the hairline and the selection rings reach.
constexpr double ringDepth = 4;
// Captions kept: a few screens' worth; past it the cache starts over.
constexpr qsizetype captionLimit = 4096;

// The tolerance takes up the rounding error of scaled coordinates. At a ratio of 1.5 a tile at 10
// lands on 15 and passes, while one at 11 lands on 16.5 and does not.
bool whole(double value) {
    return std::abs(value - std::round(value)) < 1e-6;
}

} // namespace

void SwatchGridTiles::paintCell(QPainter& painter, const QRectF& tile, const QRectF& captionRect,
                                const Swatch& swatch, const ColorValue& shown, bool selected,
                                const QPalette& palette, const TextElision::Apart& apart) {
    if (!paintKeptCell(painter, tile, captionRect, swatch, shown, selected, palette, apart))
        paintCellParts(painter, tile, captionRect, swatch, shown, selected, palette, apart);
}

void SwatchGridTiles::paintCellParts(QPainter& painter, const QRectF& tile, const QRectF& captionRect,
                                     const Swatch& swatch, const ColorValue& shown, bool selected,
                                     const QPalette& palette, const TextElision::Apart& apart) {
    // The fast way draws nothing before it returns false, so the plain one starts on an untouched
    // tile.
    if (!paintTileFast(painter, tile, swatch.color, shown, selected, palette))
        paintSwatchTile(painter, tile, swatch.color, shown, SwatchCell::cornerRadius, selected, palette);
    if (SwatchCell::outOfGamut(swatch.color)) {
        const double inset = SwatchCell::badgePadding;
        IconCache::shared()
            .image(Icon::warning, SwatchCell::badgeIcon)
            .paint(painter, SwatchCell::badgeRect(tile).adjusted(inset, inset, -inset, -inset),
                   QColor(255, 149, 0));
    }

    drawCaption(painter, captionRect, caption({SwatchCell::caption(swatch), apart}, captionRect.width()),
                secondaryInk(palette));
}

void SwatchGridTiles::drawCaption(QPainter& painter, const QRectF& captionRect, const Caption& shown,
                                  const QColor& ink) {
    // The static text was laid out for this font; drawn under another, Qt would have to lay it out
    // again.
    if (painter.font() != shown.font) painter.setFont(shown.font);
    painter.setPen(ink);
    // Centres the line in the rectangle, then moves from the line's top to the text's own. In a
    // caption 20 high, a line of 14 starts 3 below the top, plus the shift.
    painter.drawStaticText(QPointF(captionRect.left(), captionRect.top() + shown.baselineShift +
                                                           (captionRect.height() - shown.lineHeight) / 2),
                           shown.text);
}

namespace {

// A picture made to stand in for part of `device`: the same pixel ratio and
// the same resolution, so fonts come out at the same pixel size.
QImage pictureFor(const QPaintDevice* device, int width, int height, double ratio, QImage::Format format) {
    // The new image's pixels are uninitialised, so the caller has to fill it before painting.
    QImage picture(width, height, format);
    picture.setDevicePixelRatio(ratio);
    if (device) {
        // QImage keeps its resolution in dots per metre, and an inch is 0.0254 m: 96 dpi becomes
        // 3780.
        picture.setDotsPerMeterX(qRound(device->logicalDpiX() / 0.0254));
        picture.setDotsPerMeterY(qRound(device->logicalDpiY() / 0.0254));
    }
    return picture;
}

} // namespace

bool SwatchGridTiles::paintKeptCell(QPainter& painter, const QRectF& tile, const QRectF& captionRect,
                                    const Swatch& swatch, const ColorValue& shown, bool selected,
                                    const QPalette& palette, const TextElision::Apart& apart) {
    // The picture replaces the cell's rectangle whole: it must sit on whole
    // device pixels over the solid window colour, the caption right under the tile.
    const QTransform device = painter.deviceTransform();
    // Only moves and one even, positive scale get through; a turned, sheared, mirrored or unevenly
    // scaled cell could not be a plain copy of pixels.
    if (device.type() > QTransform::TxScale || device.m11() != device.m22() || !(device.m11() > 0))
        return false;
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1)
        return false;
    const QBrush& window = palette.brush(QPalette::Window);
    if (window.style() != Qt::SolidPattern || window.color().alpha() != 255) return false;
    // The tile and its caption must share their left edge and width, so that the one rectangle
    // made from them below holds both.
    if (captionRect.left() != tile.left() || captionRect.width() != tile.width() ||
        captionRect.top() < tile.bottom())
        return false;
    const QRectF cell(tile.topLeft(), QPointF(tile.right(), captionRect.bottom()));
    const QRectF pixels = device.mapRect(cell);
    if (!whole(pixels.left()) || !whole(pixels.top()) || !whole(pixels.width()) || !whole(pixels.height()))
        return false;
    const double ratio = device.m11();
    const CellStyle style{int(std::round(pixels.width())),
                          int(std::round(pixels.height())),
                          ratio,
                          window.color().rgba(),
                          palette.color(QPalette::WindowText).rgba(),
                          palette.color(QPalette::Base).rgba(),
                          secondaryInk(palette).rgba()};
    // Kept cells all belong to one style, so a new size, ratio or colour drops every one of them.
    // The byte count is reset along with them, or endPaint would trim against pictures that are
    // gone.
    if (style != m_cellStyle) {
        m_cells.clear();
        m_cellBytes = 0;
        m_cellStyle = style;
    }

    const auto found = m_cells.find(swatch.id);
    if (found == m_cells.end()) {
        // The first sight: painted the plain way, kept from the next paint on.
        m_cells.insert(swatch.id, KeptCell{swatch.color, shown, swatch.name, apart, selected, {}, m_paint});
        return false;
    }
    KeptCell& kept = *found;
    // A cell that changed is back at its first sight: its old picture leaves the byte count before
    // it is overwritten, and this paint goes the plain way. If the cell comes unchanged in the
    // next paint, its picture is made then.
    if (!(kept.color == swatch.color && kept.shown == shown && kept.name == swatch.name &&
          kept.apart == apart && kept.selected == selected)) {
        m_cellBytes -= kept.picture.sizeInBytes();
        kept = KeptCell{swatch.color, shown, swatch.name, apart, selected, {}, m_paint};
        return false;
    }
    kept.paint = m_paint;
    if (kept.picture.isNull()) {
        // A caption that reaches outside leaves the entry without a picture, so the cell is
        // painted in parts each time. Asking again is cheap, as the answer is remembered with the
        // caption. This relies on m_cellStyle having been brought up to date above.
        if (!captionInside({SwatchCell::caption(swatch), apart}, captionRect, painter.device())) return false;
        QImage picture = pictureFor(painter.device(), style.width, style.height, ratio, QImage::Format_RGB32);
        picture.fill(window.color());
        QPainter cellPainter(&picture);
        cellPainter.setRenderHints(painter.renderHints());
        // Puts the cell's top-left corner at the picture's origin; the picture's pixel ratio does
        // the scaling.
        cellPainter.translate(-cell.topLeft());
        // This uses the edge and caption caches but never m_cells, so the reference `kept` stays
        // valid across the call.
        paintCellParts(cellPainter, tile, captionRect, swatch, shown, selected, palette, apart);
        cellPainter.end();
        m_cellBytes += picture.sizeInBytes();
        kept.picture = std::move(picture);
    }
    painter.drawImage(cell.topLeft(), kept.picture);
    return true;
}

bool SwatchGridTiles::captionInside(const CaptionKey& key, const QRectF& captionRect,
                                    const QPaintDevice* device) {
    // Makes sure the entry exists. The lookup has to come after it, since caption() may clear or
    // grow the cache and leave an earlier iterator dangling.
    caption(key, captionRect.width());
    const auto found = m_captions.find(key);
    if (found->inside && found->insideStyle == m_cellStyle) return *found->inside;
    // Drawn alone with room around it, at the cell's own offsets within
    // whole pixels: any ink outside the cell would be cut off by its picture.
    // The room is a caption's height each way (a fallback font can reach far).
    const double ratio = m_cellStyle.ratio;
    // A caption 16 points high at ratio 2 gives 32 pixels of room on every side of the cell.
    const int room = int(std::ceil(captionRect.height() * ratio));
    const int width = m_cellStyle.width + 2 * room;
    const int height = m_cellStyle.height + 2 * room;
    QImage probe = pictureFor(device, width, height, ratio, QImage::Format_RGB32);
    // Black ink on white makes the test simple: whatever is no longer pure white, even a faint
    // anti-aliased pixel, was touched by the caption.
    probe.fill(Qt::white);
    {
        QPainter painter(&probe);
        painter.setRenderHint(QPainter::Antialiasing);
        // The caption's place in the cell: below the tile, at the cell's bottom.
        const QRectF at(room / ratio, (room + m_cellStyle.height) / ratio - captionRect.height(),
                        captionRect.width(), captionRect.height());
        drawCaption(painter, at, *found, Qt::black);
    }
    bool inside = true;
    const QRgb white = QColor(Qt::white).rgb();
    for (int y = 0; y < height && inside; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(probe.constScanLine(y));
        const bool outsideRow = y < room || y >= room + m_cellStyle.height;
        for (int x = 0; x < width; ++x) {
            // Pixels within the cell may hold ink; only the border of room around it is tested.
            if (!outsideRow && x >= room && x < room + m_cellStyle.width) continue;
            // The top byte of an RGB32 pixel carries no colour, so it is set to opaque before
            // comparing.
            if ((line[x] | 0xff000000) != white) {
                inside = false;
                break;
            }
        }
    }
    found->inside = inside;
    found->insideStyle = m_cellStyle;
    return inside;
}

void SwatchGridTiles::endPaint() {
    // Two limits, because a cell without a picture adds no bytes but still takes an entry: 24 MiB
    // of pictures, or 24576 cells. Cells from the latest two paints stay even when they alone
    // exceed a limit, so a large screen is not rebuilt over and over.
    if (m_cellBytes <= cellBudget && m_cells.size() <= cellBudget / 1024) return;
    // Cells from before the last two paints go: a screen scrolled away.
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        // In paint 10, a cell last drawn in 8 goes and one drawn in 9 stays. Adding to the left
        // side keeps the unsigned count from wrapping below zero.
        if (it->paint + 1 < m_paint) {
            m_cellBytes -= it->picture.sizeInBytes();
            it = m_cells.erase(it);
        } else {
            ++it;
        }
    }
}

qsizetype SwatchGridTiles::cellPicturesForTesting() const {
    qsizetype count = 0;
    // Cells seen only once, or whose caption reaches outside, have an entry but no picture and are
    // not counted.
    for (const KeptCell& cell : m_cells)
        count += cell.picture.isNull() ? 0 : 1;
    return count;
}

bool SwatchGridTiles::paintTileFast(QPainter& painter, const QRectF& tile, const ColorValue& color,
                                    const ColorValue& shown, bool selected, const QPalette& palette) {
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() != device.m22() || !(device.m11() > 0))
        return false;
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1)
        return false;
    const QBrush& window = palette.brush(QPalette::Window);
    if (window.style() != Qt::SolidPattern || window.color().alpha() != 255) return false;
    const double ratio = device.m11();
    const QRectF pixels = device.mapRect(tile);
    // Edge pictures are square and known by one side length, so a tile that is not exactly square
    // is left to the plain way.
    if (!whole(pixels.left()) || !whole(pixels.top()) || !whole(pixels.width()) ||
        pixels.width() != pixels.height())
        return false;
    const int side = int(std::round(pixels.width()));
    const int corner = int(std::ceil(SwatchCell::cornerRadius * ratio));
    // Leaves at least one pixel between the corners, so no edge piece comes out empty: with
    // corners of 12 pixels the side must be 25 or more.
    if (side < 2 * corner + 1) return false;

    // Whether the checkerboard shows depends on the swatch's own alpha, while the fill uses the
    // shown colour. Opacity can simply go back to 1, since any other value was turned away above.
    if (color.alpha < 1) {
        painter.setOpacity(0.5);
        paintCheckerboard(painter, tile);
        painter.setOpacity(1);
    }
    painter.fillRect(tile, toQColor(shown));

    // The swatch's colour is left out of the key on purpose: the edges hold only window and ring
    // colours, so tiles of every colour share them.
    const EdgeKey key{side,
                      ratio,
                      window.color().rgba(),
                      palette.color(QPalette::WindowText).rgba(),
                      palette.color(QPalette::Base).rgba(),
                      selected};
    for (const EdgePiece& piece : edgePieces(key))
        painter.drawImage(tile.topLeft() + piece.at, piece.image);
    return true;
}

// The reference points into the cache and holds only until the next call, which may clear or grow
// it. The caller draws the pieces at once.
const QList<SwatchGridTiles::EdgePiece>& SwatchGridTiles::edgePieces(const EdgeKey& key) {
    const auto found = m_edges.constFind(key);
    if (found != m_edges.cend()) return *found;

    // The rounding of one tile at the origin: the window colour where the
    // rounded shape leaves the square uncovered (by what it leaves), then the rings.
    const double ratio = key.ratio;
    QImage picture(key.side, key.side, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(QColor::fromRgba(key.window));
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF rect(0, 0, key.side / ratio, key.side / ratio);
        QPainterPath shape;
        shape.addRoundedRect(rect, SwatchCell::cornerRadius, SwatchCell::cornerRadius);
        // Takes away the window colour by as much as the rounded shape covers: a pixel fully
        // inside turns clear, one covered by a quarter keeps three quarters. The mode must be back
        // to normal before the rings, or they would erase too.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.fillPath(shape, Qt::black);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QPalette colors;
        colors.setColor(QPalette::WindowText, QColor::fromRgba(key.ink));
        colors.setColor(QPalette::Base, QColor::fromRgba(key.base));
        paintSwatchTileRings(painter, rect, SwatchCell::cornerRadius, key.selected, colors);
    }

    // Only the four corners and four bands along the sides hold anything:
    // the middle is clear and is not drawn at all.
    const int side = key.side;
    // Has to be the same sum as in paintTileFast, whose check on the side keeps `middle` positive.
    const int corner = int(std::ceil(SwatchCell::cornerRadius * ratio));
    // At ratio 2 the rings' depth of 4 is 8 pixels. A band deeper than the corner would overlap
    // its neighbour near the corner, and half-clear pixels there would be drawn twice.
    const int band = std::min(corner, int(std::ceil(ringDepth * ratio)));
    const int middle = side - 2 * corner;
    const QRect pieces[] = {
        {0, 0, corner, corner},
        {side - corner, 0, corner, corner},
        {0, side - corner, corner, corner},
        {side - corner, side - corner, corner, corner},
        {corner, 0, middle, band},
        {corner, side - band, middle, band},
        {0, corner, band, middle},
        {side - band, corner, band, middle},
    };
    QList<EdgePiece> out;
    for (const QRect& piece : pieces) {
        QImage image = picture.copy(piece);
        image.setDevicePixelRatio(ratio);
        // Pieces are cut in pixels but placed in points: one starting at pixel 88 goes 44 points
        // in at ratio 2.
        out.append({QPointF(piece.topLeft()) / ratio, image});
    }
    // A window resized through many widths would otherwise keep every size.
    if (m_edges.size() > 64) m_edges.clear();
    return *m_edges.insert(key, out);
}

// Serves one width at a time: a different width empties the cache, so cells of mixed widths in one
// paint would keep laying out afresh. The returned reference holds only until the next call.
const SwatchGridTiles::Caption& SwatchGridTiles::caption(const CaptionKey& key, double width) {
    if (width != m_captionWidth) {
        m_captions.clear();
        m_captionWidth = width;
    }
    const auto found = m_captions.constFind(key);
    if (found != m_captions.cend()) return *found;
    if (m_captions.size() >= captionLimit) m_captions.clear();

    const SwatchCell::CaptionLayout layout = SwatchCell::layOutCaption(key.text, width, key.apart);
    // Laid out once per shown text: another width that shows the same
    // text, or a width come back to, lays nothing out again.
    const ElisionCache::KeptLine line = ElisionCache::keptLine(layout.text, layout.font);
    // `inside` starts out empty; captionInside measures it the first time a cell with this caption
    // is about to be kept as a picture.
    Caption entry;
    entry.font = layout.font;
    entry.text = line.text;
    entry.lineHeight = line.lineHeight;
    entry.baselineShift = line.baselineShift;
    return *m_captions.insert(key, entry);
}

} // namespace tessik
