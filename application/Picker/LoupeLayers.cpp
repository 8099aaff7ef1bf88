#include "LoupeLayers.h"

#include "Picker/LoupeChrome.h"
#include "Picker/LoupeLayout.h"
#include "Picker/LoupeShadow.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

namespace tessik::loupe {

namespace {

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// x × a / 255 on all four channels of a premultiplied pixel at once.
inline uint byteMul(uint x, uint a) {
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// Channel-wise sum, held at 255 where rounding would carry into the next.
inline uint addSaturated(uint x, uint y) {
    uint rb = (x & 0xff00ff) + (y & 0xff00ff);
    uint ag = ((x >> 8) & 0xff00ff) + ((y >> 8) & 0xff00ff);
    uint over = rb & 0x1000100;
    rb = (rb | (over - (over >> 8))) & 0xff00ff;
    over = ag & 0x1000100;
    ag = (ag | (over - (over >> 8))) & 0xff00ff;
    return rb | (ag << 8);
}

// Integer device-pixel bounds of a rectangle in points, grown by `grow`
// pixels and kept within `limit`.
QRect pixelBounds(const QRectF& rect, double ratio, int grow, const QRect& limit) {
    const int left = int(std::floor(rect.left() * ratio)) - grow;
    const int top = int(std::floor(rect.top() * ratio)) - grow;
    const int right = int(std::ceil(rect.right() * ratio)) + grow;
    const int bottom = int(std::ceil(rect.bottom() * ratio)) + grow;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & limit;
}

// atan2 within 2e-6 radians, a thousandth of a step of the sheen's colour
// table: the library's own took a third of a new size's band.
double bandAngle(double y, double x) {
    const double ax = std::abs(x);
    const double ay = std::abs(y);
    const double most = std::max(ax, ay);
    if (most == 0) return 0;
    const double a = std::min(ax, ay) / most;
    const double s = a * a;
    double r =
        ((((-0.0117212 * s + 0.05265332) * s - 0.11643287) * s + 0.19354346) * s - 0.33262347) * s * a +
        0.99997726 * a;
    if (ay > ax) r = std::numbers::pi / 2 - r;
    if (x < 0) r = std::numbers::pi - r;
    return y < 0 ? -r : r;
}

// Where the gradient's table is read, in 65536ths of a step: 1023 steps a turn.
constexpr double phaseUnit = 65536;

} // namespace

QImage LayerMemory::take(QSize size, QImage::Format format, double ratio, bool clear) {
    if (size.isEmpty()) return {};
    if (m_storage.format() != format || m_storage.width() < size.width() ||
        m_storage.height() < size.height()) {
        const QSize grown = m_storage.format() == format ? m_storage.size().expandedTo(size) : size;
        m_storage = QImage(grown + grown / 4, format);
    }
    QImage view(m_storage.bits(), size.width(), size.height(), m_storage.bytesPerLine(), format);
    if (clear) view.fill(0);
    view.setDevicePixelRatio(ratio);
    return view;
}

const QConicalGradient& chromeGradient() {
    // Qt's conical gradient runs counter-clockwise, so the stops are laid in
    // reverse.
    static const QConicalGradient gradient = [] {
        QConicalGradient conic(QPointF(0, 0), 0);
        const QList<QColor> colours = LoupeChrome::colors();
        const QList<double> stops = LoupeChrome::locations();
        QGradientStops list;
        list.reserve(colours.size() + 1);
        for (qsizetype i = colours.size() - 1; i >= 1; --i)
            list.append({1 - stops[i], colours[i]});
        list.append({1, colours.first()});
        list.prepend({0, colours.first()});
        conic.setStops(list);
        return conic;
    }();
    return gradient;
}

const std::array<QRgb, 1024>& chromeColourTable() {
    // The painter samples any gradient from one table of 1024 colours built
    // from its stops; a horizontal gradient whose ends sit on the centres of
    // the first and last of 1024 pixels lays that table out pixel by pixel.
    static const std::array<QRgb, 1024> table = [] {
        QImage strip(1024, 1, QImage::Format_ARGB32_Premultiplied);
        QLinearGradient linear(0.5, 0, 1023.5, 0);
        linear.setStops(chromeGradient().stops());
        {
            QPainter p(&strip);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(strip.rect(), linear);
        }
        std::array<QRgb, 1024> colours{};
        const auto* line = reinterpret_cast<const QRgb*>(strip.constScanLine(0));
        std::copy(line, line + 1024, colours.begin());
        return colours;
    }();
    return table;
}

void LoupeLayers::prepare(const Shape& shape) {
    if (shape == m_shape && !m_under.isNull()) return;
    m_shape = shape;
    build();
}

void LoupeLayers::build() {
    const double s = m_shape.scale;
    const double bw = m_shape.bandWidth;
    const double k = m_shape.ratio > 0 ? m_shape.ratio : 1;
    const double side = viewSide(s);
    m_size = QSize(int(std::ceil(side * k)), int(std::ceil(side * k)));
    const QRect all(QPoint(0, 0), m_size);
    const QRectF lens = lensRect(s);
    const QRectF plate = plateRect(s, bw);
    const double lensCorner = lensRadius(s);
    m_lensPixels = pixelBounds(lens, k, 0, all);
    m_platePixels = pixelBounds(plate, k, 1, all);
    // Two pixels in from the straight edges clears the hairline and the
    // mask's soft edge; the corners' radius more clears the rounded corners.
    const double edge = 2;
    const double corner = lensCorner * k + edge;
    const auto inner = [&](double left, double top, double right, double bottom) {
        const QRect r(QPoint(int(std::ceil(lens.left() * k + left)), int(std::ceil(lens.top() * k + top))),
                      QPoint(int(std::floor(lens.right() * k - right)) - 1,
                             int(std::floor(lens.bottom() * k - bottom)) - 1));
        return r.isValid() ? r : QRect();
    };
    m_coreWide = inner(edge, corner, edge, corner);
    m_coreTall = inner(corner, edge, corner, edge);

    // The plate and its shadow, as the lens would leave them if it drew
    // nothing. The shadow sits 4 × s above the plate: the offset is meant
    // in y-up units, which is how the loupe has always looked.
    // Every image here is over memory kept from the last size; the frame's
    // and the layer's last images go first, so their memory is not shared.
    m_under = QImage();
    m_frame = QImage();
    QImage under = m_underMemory.take(m_size, QImage::Format_ARGB32_Premultiplied, k, false);
    {
        const double blur = 18 * s;
        // Placed on the nearest device pixel, as the painter places an image.
        const QPointF at = (plate.topLeft() - QPointF(blur, blur) + QPointF(0, -4 * s)) * k;
        const QPoint corner(int(std::floor(at.x() + 0.5)), int(std::floor(at.y() + 0.5)));
        // The shadow writes every pixel it covers (at large sizes the whole
        // layer): only what lies past it is cleared.
        // Under the lens's core the layer is never read (the lens's content
        // covers it), so the shadow need not be written there.
        QRect shadow = paintStretchedRoundedShadow(under, corner, plate.size(), plateRadius(s, bw), blur,
                                                   QColor::fromRgba(m_shape.shadow), k, m_coreWide);
        if (shadow.isEmpty()) shadow = QRect(-1, -1, 0, 0);
        const int width = m_size.width();
        for (int y = 0; y < m_size.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(under.scanLine(y));
            if (y < shadow.top() || y > shadow.bottom()) {
                std::fill(line, line + width, 0u);
                continue;
            }
            std::fill(line, line + std::clamp(shadow.left(), 0, width), 0u);
            std::fill(line + std::clamp(shadow.right() + 1, 0, width), line + width, 0u);
        }
    }
    // The rounded shapes (plate, lens mask, hairline, band) are drawn for a
    // loupe narrower by `extra` device pixels each way and read through
    // its middle row and column, repeated: the rows and columns clear of the
    // corners are all alike. Filling them at full size sent thousands of
    // spans a shape through the raster engine's thread pool.
    const double cornerClear = 2 * (plateRadius(s, bw) + 2);
    const int extra = std::max(0, int(std::floor((lens.width() - cornerClear) * k)));
    const QRectF lensN(lens.topLeft(), lens.size() - QSizeF(extra, extra) / k);
    const QRectF plateN = lensN.adjusted(-bw, -bw, bw, bw);
    const QSize narrowSize = m_size - QSize(extra, extra);
    const int middle = int(std::floor(lensN.center().x() * k));
    std::vector<int> narrowIndex(size_t(std::max(m_size.width(), m_size.height())));
    for (size_t i = 0; i < narrowIndex.size(); ++i)
        narrowIndex[i] = stretchedIndex(int(i), middle, extra);

    QImage plateCover = m_plateMemory.take(narrowSize, QImage::Format_Alpha8, k);
    QImage mask = m_coverMemory.take(narrowSize, QImage::Format_Alpha8, k);
    QImage hairline = m_frameMemory.take(narrowSize, QImage::Format_ARGB32_Premultiplied, k);
    const QRect narrowAll(QPoint(0, 0), narrowSize);
    const QRect plateArea = pixelBounds(plateN, k, 1, narrowAll);
    const QRect lensArea = pixelBounds(lensN, k, 1, narrowAll);
    const QPainterPath platePath = roundedPath(plateN, plateRadius(s, bw));
    const QPainterPath lensPath = roundedPath(lensN, lensCorner);
    paintInTiles(plateCover, plateArea, middle, [&](QPainter& p) { p.fillPath(platePath, Qt::white); });
    paintInTiles(mask, lensArea, middle, [&](QPainter& p) { p.fillPath(lensPath, Qt::white); });
    {
        const QPen pen(QColor::fromRgbF(0.6, 0.6, 0.6, 0.7), 1 / k);
        const double h = 0.5 / k;
        const QRectF outline = lensN.adjusted(h, h, -h, -h);
        paintInTiles(hairline, lensArea, middle, [&](QPainter& p) {
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(outline, lensCorner, lensCorner);
        });
    }
    // The opaque black plate over the shadow; only its rim is ever shown.
    for (int y = m_platePixels.top(); y <= m_platePixels.bottom(); ++y) {
        auto* u = reinterpret_cast<QRgb*>(under.scanLine(y));
        const uchar* cover = plateCover.constScanLine(narrowIndex[size_t(y)]);
        forRim(y, m_platePixels, [&](int x) {
            const uint c = cover[narrowIndex[size_t(x)]];
            if (c) u[x] = (c << 24) + byteMul(u[x], 255 - c);
        });
    }
    plateCover = QImage();

    // Where the lens is: the plate shows where the mask does not, the
    // hairline lies over both, and the content shows through the rest.
    // Only the rim round the core is ever composited from these.
    // Its memory is kept across sizes and not cleared: only the rim's
    // pixels are ever read, and the loop below writes every one of them.
    m_lensCover = QImage(); // the memory's last image, handed out again
    m_lensCover = m_lensCoverMemory.take(m_lensPixels.size(), QImage::Format_Alpha8, 1, false);
    for (int y = m_lensPixels.top(); y <= m_lensPixels.bottom(); ++y) {
        auto* u = reinterpret_cast<QRgb*>(under.scanLine(y));
        const uchar* m = mask.constScanLine(narrowIndex[size_t(y)]);
        const auto* h = reinterpret_cast<const QRgb*>(hairline.constScanLine(narrowIndex[size_t(y)]));
        uchar* cover = m_lensCover.scanLine(y - m_lensPixels.top());
        forRim(y, m_lensPixels, [&](int x) {
            const int n = narrowIndex[size_t(x)];
            const uint shown = m[n];
            const uint clear = 255 - qAlpha(h[n]);
            u[x] = addSaturated(byteMul(byteMul(u[x], 255 - shown), clear), h[n]);
            cover[x - m_lensPixels.left()] = uchar(byteMul(shown, clear) & 0xff);
        });
    }
    hairline = QImage();
    mask = QImage();
    under.setDevicePixelRatio(1);
    m_under = under;
    m_frame = m_frameMemory.take(m_size, QImage::Format_ARGB32_Premultiplied, 1, false);
    // Inside the plate every frame writes the rim and the lens's content
    // covers the core, so only what lies outside it is copied.
    for (int y = 0; y < m_size.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(m_frame.scanLine(y));
        const auto* in = reinterpret_cast<const QRgb*>(m_under.constScanLine(y));
        if (y < m_platePixels.top() || y > m_platePixels.bottom()) {
            std::memcpy(out, in, size_t(m_size.width()) * sizeof(QRgb));
            continue;
        }
        std::memcpy(out, in, size_t(m_platePixels.left()) * sizeof(QRgb));
        const int after = m_platePixels.right() + 1;
        std::memcpy(out + after, in + after, size_t(m_size.width() - after) * sizeof(QRgb));
    }
    const int frameStride = int(m_frame.bytesPerLine() / sizeof(QRgb));

    // The band's own pixels, with the angle of each round the plate's
    // centre as the painter's conical gradient measures it.
    m_band.clear();
    if (bw > 0) {
        QImage ring = m_coverMemory.take(narrowSize, QImage::Format_Alpha8, k);
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.addRoundedRect(plateN, plateRadius(s, bw), plateRadius(s, bw));
        path.addRoundedRect(lensN, lensCorner, lensCorner);
        paintInTiles(ring, pixelBounds(plateN, k, 1, QRect(QPoint(0, 0), narrowSize)), middle,
                     [&](QPainter& p) { p.fillPath(path, Qt::white); });
        const QPointF centre = plate.center();
        const double step = 1 / k;
        for (int y = m_platePixels.top(); y <= m_platePixels.bottom(); ++y) {
            const uchar* line = ring.constScanLine(narrowIndex[size_t(y)]);
            forRim(y, m_platePixels, [&](int x) {
                const int coverage = line[narrowIndex[size_t(x)]];
                if (coverage == 0) return;
                const double rx = step * (x + 0.5) - centre.x();
                const double ry = step * (y + 0.5) - centre.y();
                const double phase = (1 - bandAngle(ry, rx) / (2 * std::numbers::pi)) * 1023 * phaseUnit;
                m_band.push_back({y * frameStride + x, coverage, int(phase + 0.5)}); // phase > 0
            });
        }
    }
}

void LoupeLayers::composeRim(const QImage& lens) {
    const QRect& plate = m_platePixels;
    const QRect& pixels = m_lensPixels;
    for (int y = plate.top(); y <= plate.bottom(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(m_frame.scanLine(y));
        const auto* under = reinterpret_cast<const QRgb*>(m_under.constScanLine(y));
        const bool inLens = y >= pixels.top() && y <= pixels.bottom();
        const QRgb* content =
            inLens ? reinterpret_cast<const QRgb*>(lens.constScanLine(y - pixels.top())) : nullptr;
        const uchar* cover = inLens ? m_lensCover.constScanLine(y - pixels.top()) : nullptr;
        const auto span = [&](int from, int to) { // [from, to)
            for (int x = from; x < to; ++x) {
                QRgb v = under[x];
                if (inLens && x >= pixels.left() && x <= pixels.right()) {
                    const int i = x - pixels.left();
                    if (const uint a = cover[i]) v = addSaturated(v, byteMul(content[i] | 0xff000000u, a));
                }
                out[x] = v;
            }
        };
        const auto [first, last] = coreSpan(y);
        if (first <= last) {
            span(plate.left(), first);
            span(last + 1, plate.right() + 1);
        } else {
            span(plate.left(), plate.right() + 1);
        }
    }
}

template <typename Visit> void LoupeLayers::forRim(int y, const QRect& bounds, Visit visit) const {
    const auto [first, last] = coreSpan(y);
    for (int x = bounds.left(); x <= bounds.right(); ++x) {
        if (first <= last && x == first) x = last + 1;
        if (x > bounds.right()) break;
        visit(x);
    }
}

std::pair<int, int> LoupeLayers::coreSpan(int y) const {
    for (const QRect* r : {&m_coreWide, &m_coreTall})
        if (!r->isNull() && y >= r->top() && y <= r->bottom()) return {r->left(), r->right()};
    return {0, -1};
}

void LoupeLayers::fillBand(double sheenRadians) {
    if (m_band.empty()) return;
    const std::array<QRgb, 1024>& colours = chromeColourTable();
    // The gradient is turned by the sheen the way the painter turns it: by
    // its angle in degrees, measured anticlockwise.
    const double degrees = -sheenRadians * 180 / std::numbers::pi;
    const double turn = degrees * (std::numbers::pi / 180);
    // The table repeats every 1024 steps, so the turn is taken modulo that
    // and every index stays positive.
    const double steps = std::fmod(-turn / (2 * std::numbers::pi) * 1023, 1024);
    const int shift = int(std::lround((steps < 0 ? steps + 1024 : steps) * phaseUnit)) + int(phaseUnit / 2);
    auto* out = reinterpret_cast<QRgb*>(m_frame.bits());
    for (const BandPixel& p : m_band) {
        const QRgb colour = colours[size_t(((p.phase + shift) >> 16) & 1023)];
        out[p.offset] = p.coverage == 255 ? colour
                                          : addSaturated(byteMul(colour, uint(p.coverage)),
                                                         byteMul(out[p.offset], uint(255 - p.coverage)));
    }
}

void LoupeLayers::paint(QPainter& painter, const QImage& lens, double sheenRadians) {
    if (m_under.isNull()) return;
    composeRim(lens);
    fillBand(sheenRadians);

    const double k = m_shape.ratio > 0 ? m_shape.ratio : 1;
    painter.save();
    // One image pixel to one device pixel: plain blits.
    painter.setWorldTransform(QTransform::fromScale(1 / k, 1 / k), true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const auto blit = [&](const QImage& image, const QRect& target, QPoint origin) {
        if (target.isEmpty()) return;
        painter.drawImage(QRectF(target), image, QRectF(target.translated(-origin)));
    };
    // Bands of rows with the same stretch of core: the frame left and
    // right of it, the lens's content over it.
    std::vector<int> cuts{0, m_size.height()};
    for (const QRect* r : {&m_coreWide, &m_coreTall})
        if (!r->isNull()) cuts.insert(cuts.end(), {r->top(), r->bottom() + 1});
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const int top = cuts[i];
        const int bottom = cuts[i + 1] - 1;
        if (top < 0 || bottom >= m_size.height() || top > bottom) continue;
        const auto [first, last] = coreSpan(top);
        if (first > last) {
            blit(m_frame, QRect(QPoint(0, top), QPoint(m_size.width() - 1, bottom)), {});
            continue;
        }
        blit(m_frame, QRect(QPoint(0, top), QPoint(first - 1, bottom)), {});
        blit(lens, QRect(QPoint(first, top), QPoint(last, bottom)), m_lensPixels.topLeft());
        blit(m_frame, QRect(QPoint(last + 1, top), QPoint(m_size.width() - 1, bottom)), {});
    }
    painter.restore();
}

void paintInTiles(QImage& image, const QRect& area, int split, const std::function<void(QPainter&)>& draw) {
    constexpr int rows = 16;
    const QRect bounds = area & image.rect();
    if (bounds.isEmpty()) return;
    const double k = image.devicePixelRatio();
    const int depth = image.depth() / 8;
    const int middle = std::clamp(split, bounds.left(), bounds.right() + 1);
    const std::array<std::pair<int, int>, 2> halves{{{bounds.left(), middle}, {middle, bounds.right() + 1}}};
    for (int top = bounds.top(); top <= bounds.bottom(); top += rows) {
        const int height = std::min(rows, bounds.bottom() + 1 - top);
        for (const auto& [left, right] : halves) {
            if (right <= left) continue;
            QImage tile(image.bits() + qsizetype(top) * image.bytesPerLine() + left * depth, right - left,
                        height, image.bytesPerLine(), image.format());
            tile.setDevicePixelRatio(k);
            QPainter p(&tile);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(-left / k, -top / k);
            draw(p);
        }
    }
}

void drawDevicePixels(QPainter& painter, QPointF at, const QImage& image) {
    const double k = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QTransform world = painter.worldTransform();
    const QPointF device = world.map(at) * k;
    const bool whole = std::abs(device.x() - std::round(device.x())) < 1e-6 &&
                       std::abs(device.y() - std::round(device.y())) < 1e-6;
    if (world.type() > QTransform::TxTranslate || !whole || std::abs(image.devicePixelRatio() - k) > 1e-9) {
        painter.drawImage(at, image);
        return;
    }
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1 / k, 1 / k));
    painter.drawImage(QRectF(QPointF(std::round(device.x()), std::round(device.y())), QSizeF(image.size())),
                      image, QRectF(image.rect()));
    painter.restore();
}

void drawMagnified(QImage& lens, QPointF origin, double unit, const QImage& captured, QRgb outside) {
    const QImage source =
        captured.format() == QImage::Format_RGB32 || captured.format() == QImage::Format_ARGB32_Premultiplied
            ? captured
            : captured.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = lens.width();
    // Each device pixel shows the captured pixel under its centre; a centre
    // right on an edge between two goes to the first, as the painter's own
    // scaler has it.
    const auto sourceIndex = [&](int i, double start, int count) {
        const double at = std::floor((i + 0.5 - start) / unit - 1e-9);
        return at >= 0 && at < count ? int(at) : -1;
    };
    std::vector<int> columns(size_t(std::max(width, 0)));
    for (int x = 0; x < width; ++x)
        columns[size_t(x)] = sourceIndex(x, origin.x(), source.width());

    int previousRow = -2;
    const QRgb* previous = nullptr;
    for (int y = 0; y < lens.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(lens.scanLine(y));
        const int row = sourceIndex(y, origin.y(), source.height());
        if (row == previousRow && previous) {
            std::memcpy(line, previous, size_t(width) * sizeof(QRgb));
            continue;
        }
        if (row < 0) {
            std::fill(line, line + width, outside);
        } else {
            // Over the black plate: a premultiplied pixel made opaque.
            const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(row));
            for (int x = 0; x < width; ++x)
                line[x] = columns[size_t(x)] < 0 ? outside : in[columns[size_t(x)]] | 0xff000000u;
        }
        previousRow = row;
        previous = line;
    }
}

} // namespace tessik::loupe
