#pragma once

// The loupe's frame kept as device pixels, so a paint only redraws what
// moves. Everything that stays put while the loupe follows the cursor — the
// plate and its shadow, the hairline, the lens's rounded mask and the
// band's coverage — is rendered once per size, pixel ratio and appearance;
// a frame then composites the lens's pixels through the cached mask and
// fills the band's own pixels with the sheen's colours at the current angle.
//
// Only plain blits and short loops over the lens's rim run per frame: a
// rounded clip or an anti-aliased path over the whole lens costs several
// milliseconds at pixel ratio 2.

#include <QColor>
#include <QConicalGradient>
#include <QImage>
#include <QRect>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QPainter;

namespace tessik::loupe {

// Memory for a layer whose size follows the loupe's, kept across sizes: a
// Ctrl-scroll changes the size at every notch, and fresh memory for a
// layer as large as the loupe costs as much in page faults as drawing it.
// It grows by a quarter more than asked, so growing step by step seldom
// takes new memory.
class LayerMemory {
public:
    // An image of the size over the kept memory, at the pixel ratio,
    // cleared unless `clear` is false (then it holds what it held).
    // The image handed out before it shows the same memory: take a size only
    // when the last one's pixels are done with.
    QImage take(QSize size, QImage::Format format, double ratio, bool clear = true);

private:
    QImage m_storage;
};

class LoupeLayers {
public:
    struct Shape {
        double scale = 0;
        double bandWidth = 0; // 0: no chrome band
        double ratio = 0;     // device pixels per point
        QRgb shadow = 0;      // the plate's shadow colour (it follows the appearance)
        bool operator==(const Shape&) const = default;
    };

    // Renders the layers for a shape; nothing when they are already for it.
    void prepare(const Shape& shape);

    // The device pixels the lens's content covers: the lens rectangle
    // rounded out to whole pixels, in the loupe's own device pixels.
    QRect lensPixels() const { return m_lensPixels; }

    // Paints one frame with the painter's transform at the device's pixel
    // ratio. `lens` is the opaque content of lensPixels(), one image pixel
    // per device pixel; `sheenRadians` turns the band's colours clockwise.
    void paint(QPainter& painter, const QImage& lens, double sheenRadians);

private:
    void build();
    void composeRim(const QImage& lens);
    void fillBand(double sheenRadians);

    Shape m_shape;
    QSize m_size;        // the whole loupe, in device pixels
    QRect m_lensPixels;  // the lens, rounded out
    QRect m_platePixels; // the plate with a pixel for its soft edge
    // Inside the lens, clear of its rounded corners and hairline, nothing
    // but the lens's content shows: a cross of a wide and a tall rectangle.
    QRect m_coreWide, m_coreTall;
    // The columns [first, last] of row y inside the cross; empty when none.
    std::pair<int, int> coreSpan(int y) const;
    // Calls visit(x) for the pixels of row y within bounds and outside the core.
    template <typename Visit> void forRim(int y, const QRect& bounds, Visit visit) const;

    // Everything but the lens's content and the band, composited: the
    // shadow and plate where the lens does not cover them, and the hairline.
    QImage m_under;
    // How much of the lens's content shows through, per lens pixel (the
    // rounded mask less what the hairline covers).
    QImage m_lensCover;
    // The frame being composited; outside the plate it is m_under for good.
    QImage m_frame;
    LayerMemory m_underMemory, m_frameMemory, m_coverMemory, m_plateMemory, m_lensCoverMemory;

    struct BandPixel {
        int offset;   // into m_frame's pixels
        int coverage; // 1…255
        int phase;    // where the pixel's centre lies round the plate's centre, as an index into the
                      // sheen's colour table at no turn, in 65536ths (1023 steps a turn, 0…1535)
    };
    std::vector<BandPixel> m_band;
};

// The captured pixels as squares of `unit` device pixels, never resampled,
// into an opaque lens buffer: `origin` is where the capture's top left falls
// in the buffer's pixels; pixels past the capture get `outside`.
void drawMagnified(QImage& lens, QPointF origin, double unit, const QImage& captured, QRgb outside);

// Paints into `image` (at its pixel ratio, in points, anti-aliased) a tile
// at a time over the device pixels `area`, split at column `split`: Qt's
// raster engine hands an anti-aliased fill of more than about 96 spans to
// its thread pool, and on a busy machine waiting for the pool costs far
// more than the fill. A tile of 16 rows either side of a rounded shape's
// middle stays under that; the pixels are the same as painted whole.
void paintInTiles(QImage& image, const QRect& area, int split, const std::function<void(QPainter&)>& draw);

// Draws an image of device pixels pixel for pixel at a point, where the
// painter's own scale by the pixel ratio would send it through the scaler.
void drawDevicePixels(QPainter& painter, QPointF at, const QImage& image);

// The band's sheen: the ring's colours round the centre, clockwise from
// 3 o'clock, as a conical gradient (centred on the origin, at angle 0).
const QConicalGradient& chromeGradient();

// The same colours as the painter samples the gradient: 1024 steps, from
// 3 o'clock counter-clockwise.
const std::array<QRgb, 1024>& chromeColourTable();

} // namespace tessik::loupe
