#include "LoupeShadow.h"

#include "Picker/LoupeLayers.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace tessik::loupe {

namespace {

// Three passes of a box of the given radius, each way, come close to a
// Gaussian. Every pass is the sum over the window divided by its width,
// with nothing outside the image; the division is a table look-up and the
// vertical passes run along rows with a running sum per column, so the
// mask is read in order (a column at a time strides through memory).
void boxBlur(QImage& mask, int radius) {
    const int w = mask.width();
    const int h = mask.height();
    const int bpl = int(mask.bytesPerLine());
    uchar* bits = mask.bits();
    const int window = 2 * radius + 1;
    std::vector<uchar> divide(size_t(255 * window + 1));
    for (size_t i = 0; i < divide.size(); ++i)
        divide[i] = uchar(int(i) / window);

    // A row with `radius` zeros either side, so the running sum needs no tests.
    std::vector<int> line(size_t(w + 2 * radius + 1));
    std::vector<uchar> rows(size_t(w) * size_t(h));
    std::vector<uchar> previous(static_cast<size_t>(w)); // the last row blurred, as it was before
    std::vector<int> sums(size_t(std::max(w, 1)));
    for (int pass = 0; pass < 3; ++pass) {
        // Rows alike before the pass are alike after it: a rounded shape's
        // straight middle and the empty margins are blurred once.
        for (int y = 0; y < h; ++y) {
            uchar* row = bits + y * bpl;
            if (y > 0 && std::memcmp(row, previous.data(), size_t(w)) == 0) {
                std::memcpy(row, row - bpl, size_t(w));
                continue;
            }
            std::memcpy(previous.data(), row, size_t(w));
            int* padded = line.data() + radius; // padded[i] is pixel i
            for (int x = 0; x < w; ++x)
                padded[x] = row[x];
            int sum = 0;
            for (int i = 0; i <= radius && i < w; ++i)
                sum += padded[i];
            for (int x = 0; x < w; ++x) {
                row[x] = divide[size_t(sum)];
                sum += padded[x + radius + 1] - padded[x - radius];
            }
        }
        for (int y = 0; y < h; ++y)
            std::memcpy(rows.data() + size_t(y) * size_t(w), bits + y * bpl, size_t(w));
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = 0; y <= radius && y < h; ++y) {
            const uchar* in = rows.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x)
                sums[size_t(x)] += in[x];
        }
        for (int y = 0; y < h; ++y) {
            uchar* out = bits + y * bpl;
            for (int x = 0; x < w; ++x)
                out[x] = divide[size_t(sums[size_t(x)])];
            if (y - radius >= 0) {
                const uchar* leaving = rows.data() + size_t(y - radius) * size_t(w);
                for (int x = 0; x < w; ++x)
                    sums[size_t(x)] -= leaving[x];
            }
            if (y + radius + 1 < h) {
                const uchar* entering = rows.data() + size_t(y + radius + 1) * size_t(w);
                for (int x = 0; x < w; ++x)
                    sums[size_t(x)] += entering[x];
            }
        }
    }
}

// A blur this wide is made on a grid `factor` device pixels to a pixel with
// a box of `radius` of its pixels, and read back smoothly: the shadow
// varies so slowly that the coarse grid loses nothing the eye could see,
// and the plate's shadow at pixel ratio 2 costs a twentieth of blurring
// every device pixel.
struct Coarse {
    int factor = 1;
    int radius = 0;
};

Coarse coarseGrid(int radius) {
    // The coarse box is at least 13 of its pixels wide, so reading between
    // them is off by well under a level; of the factors that allow, the one
    // whose box comes closest to the fine box's width.
    const int window = 2 * radius + 1;
    Coarse best{1, radius};
    int bestMiss = window;
    for (int f = 2; window / f >= 13; ++f) {
        const int r = int(std::lround((double(window) / f - 1) / 2));
        const int miss = std::abs(f * (2 * r + 1) - window);
        if (miss <= bestMiss) {
            best = {f, r};
            bestMiss = miss;
        }
    }
    return best;
}

// How much of each pixel a rounded rectangle (in the mask's pixels) covers:
// exact across each of 16 rows a pixel, where the rounded ends are cut.
void fillRoundedCoverage(QImage& mask, const QRectF& rect, double radius) {
    constexpr int rows = 16;
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    const int w = mask.width();
    std::vector<double> cover(size_t(std::max(w, 1)));
    std::vector<double> whole(size_t(w) + 1); // whole pixels covered, as steps summed along the row
    const int top = std::max(0, int(std::floor(rect.top())));
    const int bottom = std::min(mask.height() - 1, int(std::ceil(rect.bottom())) - 1);
    for (int y = top; y <= bottom; ++y) {
        std::fill(cover.begin(), cover.end(), 0.0);
        std::fill(whole.begin(), whole.end(), 0.0);
        for (int s = 0; s < rows; ++s) {
            const double at = y + (s + 0.5) / rows;
            if (at < rect.top() || at > rect.bottom()) continue;
            const double dy = at < rect.top() + r      ? rect.top() + r - at
                              : at > rect.bottom() - r ? at - (rect.bottom() - r)
                                                       : 0;
            const double inset = dy > 0 ? r - std::sqrt(std::max(0.0, r * r - dy * dy)) : 0;
            const double left = std::clamp(rect.left() + inset, 0.0, double(w));
            const double right = std::clamp(rect.right() - inset, 0.0, double(w));
            if (right <= left) continue;
            const int first = int(left);
            const int last = std::min(w - 1, int(std::ceil(right)) - 1);
            if (first == last) {
                cover[size_t(first)] += right - left;
                continue;
            }
            cover[size_t(first)] += first + 1 - left;
            cover[size_t(last)] += right - last;
            if (first + 1 < last) {
                whole[size_t(first + 1)] += 1;
                whole[size_t(last)] -= 1;
            }
        }
        double run = 0;
        for (int x = 0; x < w; ++x)
            cover[size_t(x)] += run += whole[size_t(x)];
        uchar* out = mask.scanLine(y);
        for (int x = 0; x < w; ++x)
            out[x] = uchar(std::min(1.0, cover[size_t(x)] / rows) * 255 + 0.5);
    }
}

// Where device pixel i's centre falls between two coarse pixels, and the
// second one's weight in 256ths.
struct Tap {
    int first, second, weight;
};

std::vector<Tap> taps(int count, int factor, int coarseCount) {
    std::vector<Tap> list(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const double at = (i + 0.5) / factor - 0.5;
        const int first = int(std::floor(at));
        const int weight = int(std::lround((at - first) * 256));
        list[size_t(i)] = {std::clamp(first, 0, coarseCount - 1), std::clamp(first + 1, 0, coarseCount - 1),
                           weight};
    }
    return list;
}

// The blur on the coarse grid, and how to read a device pixel's value from it.
class CoarseMask {
public:
    CoarseMask(QSizeF size, double radius, double blur, double k, QSize pixels, Coarse coarse) {
        const double c = k / coarse.factor; // coarse pixels per point
        m_small = QImage(int(std::ceil((size.width() + 2 * blur) * c)),
                         int(std::ceil((size.height() + 2 * blur) * c)), QImage::Format_Alpha8);
        m_small.fill(0);
        fillRoundedCoverage(m_small, QRectF(QPointF(blur, blur) * c, size * c), radius * c);
        if (coarse.radius > 0) boxBlur(m_small, coarse.radius);
        m_width = m_small.width();
        m_across = taps(pixels.width(), coarse.factor, m_width);
        m_down = taps(pixels.height(), coarse.factor, m_small.height());
        m_line.resize(size_t(m_width));
    }
    // Readies row y of device pixels for value().
    void row(int y) {
        const Tap& d = m_down[size_t(y)];
        const uchar* upper = m_small.constScanLine(d.first);
        const uchar* lower = m_small.constScanLine(d.second);
        for (int x = 0; x < m_width; ++x)
            m_line[size_t(x)] = upper[x] * (256 - d.weight) + lower[x] * d.weight;
    }
    uchar value(int x) const {
        const Tap& a = m_across[size_t(x)];
        return uchar(
            (m_line[size_t(a.first)] * (256 - a.weight) + m_line[size_t(a.second)] * a.weight + (1 << 15)) >>
            16);
    }

private:
    QImage m_small;
    int m_width = 0;
    std::vector<Tap> m_across, m_down;
    std::vector<int> m_line;
};

QImage coarseShadowMask(QSizeF size, double radius, double blur, double k, QSize pixels, Coarse coarse) {
    CoarseMask coarseMask(size, radius, blur, k, pixels, coarse);
    QImage mask(pixels, QImage::Format_Alpha8);
    const int width = pixels.width();
    for (int y = 0; y < pixels.height(); ++y) {
        coarseMask.row(y);
        uchar* out = mask.scanLine(y);
        for (int x = 0; x < width; ++x)
            out[x] = coarseMask.value(x);
    }
    return mask;
}

} // namespace

int stretchedIndex(int i, int middle, int extra) {
    return i <= middle ? i : i <= middle + extra ? middle : i - extra;
}

QImage roundedShadowMask(QSizeF size, double radius, double blur, double pixelRatio) {
    const double k = pixelRatio > 0 ? pixelRatio : 1;
    const QSize pixels(int(std::ceil((size.width() + 2 * blur) * k)),
                       int(std::ceil((size.height() + 2 * blur) * k)));
    if (pixels.isEmpty()) return {};
    const int boxRadius = std::max(0, int(std::lround(blur / 2 * k - 0.5)));
    if (const Coarse coarse = coarseGrid(boxRadius); coarse.factor > 1)
        return coarseShadowMask(size, radius, blur, k, pixels, coarse);

    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    // The rectangle is filled narrower and shorter by whole device pixels
    // and its middle row and column repeated: a fill of the whole sends its
    // many spans through the raster engine's thread pool.
    const int extraX = std::max(0, int(std::floor((size.width() - 2 * (radius + 2)) * k)));
    const int extraY = std::max(0, int(std::floor((size.height() - 2 * (radius + 2)) * k)));
    const QSizeF narrowSize(size.width() - extraX / k, size.height() - extraY / k);
    QImage narrow(pixels - QSize(extraX, extraY), QImage::Format_Alpha8);
    narrow.fill(0);
    narrow.setDevicePixelRatio(k);
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(blur, blur), narrowSize), radius, radius);
        paintInTiles(narrow, narrow.rect(), int((blur + narrowSize.width() / 2) * k),
                     [&](QPainter& p) { p.fillPath(path, Qt::black); });
    }
    const int middleX = int(std::floor((blur + narrowSize.width() / 2) * k));
    const int middleY = int(std::floor((blur + narrowSize.height() / 2) * k));
    std::vector<int> columns(size_t(pixels.width()));
    for (int x = 0; x < pixels.width(); ++x)
        columns[size_t(x)] = stretchedIndex(x, middleX, extraX);
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* in = narrow.constScanLine(stretchedIndex(y, middleY, extraY));
        uchar* out = mask.scanLine(y);
        for (int x = 0; x < pixels.width(); ++x)
            out[x] = in[columns[size_t(x)]];
    }
    if (boxRadius > 0) boxBlur(mask, boxRadius);
    return mask;
}

QImage roundedShadow(QSizeF size, double radius, double blur, const QColor& colour, double pixelRatio) {
    const double k = pixelRatio > 0 ? pixelRatio : 1;
    const QImage mask = roundedShadowMask(size, radius, blur, k);
    if (mask.isNull()) return {};
    QImage shadow(mask.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(colour);
    {
        QPainter p(&shadow);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
    }
    shadow.setDevicePixelRatio(k);
    return shadow;
}

QImage StretchedShadow::shadow(QSizeF size, double radius, double blur, const QColor& colour,
                               double pixelRatio) {
    const double k = pixelRatio > 0 ? pixelRatio : 1;
    // Three box passes reach 1.5 × blur either way; the narrow rectangle's
    // middle is clear of its ends by well over that, on both sides.
    // The narrow one is narrower by whole device pixels, so the rounded
    // ends fall on the same fractions of a pixel in both.
    const double clear = 2 * (radius + 4 * blur + 2);
    const double extra = std::floor((size.width() - clear) * k);
    if (extra < 0) return roundedShadow(size, radius, blur, colour, k);
    const double narrowWidth = size.width() - extra / k;

    const Key key{size.height(), narrowWidth, radius, blur, k, colour.rgba()};
    if (m_narrow.isNull() || !(key == m_key)) {
        m_narrow = roundedShadow(QSizeF(narrowWidth, size.height()), radius, blur, colour, k);
        m_key = key;
    }
    if (m_narrow.isNull()) return {};
    return stretchColumn(m_narrow, m_narrow.width() / 2, int(std::lround(extra)));
}

namespace {

struct StretchPlan {
    QSizeF narrow; // in points
    int extraX = 0, extraY = 0;
};

StretchPlan planStretch(QSizeF size, double radius, double blur, double k) {
    // Three box passes reach 1.5 × blur either way; the narrow one is
    // smaller by whole device pixels, so its ends fall on the same fractions
    // of a pixel.
    const double clear = 2 * (radius + 1.5 * blur + 2);
    const double extraX = std::max(0.0, std::floor((size.width() - clear) * k));
    const double extraY = std::max(0.0, std::floor((size.height() - clear) * k));
    return {QSizeF(size.width() - extraX / k, size.height() - extraY / k), int(extraX), int(extraY)};
}

} // namespace

QRect paintStretchedRoundedShadow(QImage& target, QPoint at, QSizeF size, double radius, double blur,
                                  const QColor& colour, double pixelRatio, const QRect& hidden) {
    const double k = pixelRatio > 0 ? pixelRatio : 1;
    const StretchPlan plan = planStretch(size, radius, blur, k);
    const QSize pixels(int(std::ceil((plan.narrow.width() + 2 * blur) * k)),
                       int(std::ceil((plan.narrow.height() + 2 * blur) * k)));
    if (pixels.isEmpty()) return {};
    // A coarse blur is read straight into the target, never made whole.
    const Coarse coarse = coarseGrid(std::max(0, int(std::lround(blur / 2 * k - 0.5))));
    std::optional<CoarseMask> coarseMask;
    QImage mask;
    if (coarse.factor > 1)
        coarseMask.emplace(plan.narrow, radius, blur, k, pixels, coarse);
    else
        mask = roundedShadowMask(plan.narrow, radius, blur, k);
    const int middleX = pixels.width() / 2;
    const int middleY = pixels.height() / 2;
    const int width = pixels.width() + plan.extraX;
    const int height = pixels.height() + plan.extraY;
    const QRect shown = QRect(at, QSize(width, height)) & target.rect();
    if (shown.isEmpty()) return {};

    // The colour at each coverage, as the painter masks a filled image.
    const QRgb premultiplied = qPremultiply(colour.rgba());
    std::array<QRgb, 256> tinted{};
    for (uint a = 0; a < 256; ++a) {
        quint64 t = ((quint64(premultiplied) | (quint64(premultiplied) << 24)) & 0x00ff00ff00ff00ffULL) * a;
        t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
        t &= 0x00ff00ff00ff00ffULL;
        tinted[a] = QRgb(uint(t) | uint(t >> 24));
    }
    std::vector<int> columns(size_t(shown.width()));
    for (int x = 0; x < shown.width(); ++x)
        columns[size_t(x)] = stretchedIndex(shown.left() + x - at.x(), middleX, plan.extraX);
    // The columns of `hidden`, from the left of what is shown.
    const int hideFrom = hidden.isEmpty() ? 0 : std::clamp(hidden.left() - shown.left(), 0, shown.width());
    const int hideTo =
        hidden.isEmpty() ? 0 : std::clamp(hidden.right() + 1 - shown.left(), hideFrom, shown.width());
    std::vector<QRgb> narrowRow(size_t(pixels.width()));
    // The shown columns as runs of the narrow row: copied where they follow
    // it column by column, one column repeated across the stretched middle.
    struct Run {
        int at, length, from;
        bool repeated;
    };
    std::vector<Run> runs;
    for (int x = 0; x < shown.width();) {
        const int from = columns[size_t(x)];
        int end = x + 1;
        const bool repeated = end < shown.width() && columns[size_t(end)] == from;
        while (end < shown.width() && columns[size_t(end)] == (repeated ? from : from + (end - x)))
            ++end;
        runs.push_back({x, end - x, from, repeated});
        x = end;
    }
    int lastSource = -1;
    const QRgb* lastLine = nullptr;
    for (int y = shown.top(); y <= shown.bottom(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(y)) + shown.left();
        const int source = stretchedIndex(y - at.y(), middleY, plan.extraY);
        if (source == lastSource && lastLine) {
            // A row like the last one made, but for what is hidden.
            if (y >= hidden.top() && y <= hidden.bottom() && hideTo > hideFrom) {
                std::memcpy(out, lastLine, size_t(hideFrom) * sizeof(QRgb));
                std::memcpy(out + hideTo, lastLine + hideTo, size_t(shown.width() - hideTo) * sizeof(QRgb));
            } else {
                std::memcpy(out, lastLine, size_t(shown.width()) * sizeof(QRgb));
            }
            continue;
        }
        if (coarseMask) {
            // Each column of the narrow shadow once, then spread: the
            // stretched middle is one column repeated.
            coarseMask->row(source);
            for (int n = columns.front(); n <= columns.back(); ++n)
                narrowRow[size_t(n)] = tinted[coarseMask->value(n)];
            for (const Run& r : runs) {
                if (r.repeated)
                    std::fill(out + r.at, out + r.at + r.length, narrowRow[size_t(r.from)]);
                else
                    std::memcpy(out + r.at, narrowRow.data() + r.from, size_t(r.length) * sizeof(QRgb));
            }
        } else {
            const uchar* in = mask.constScanLine(source);
            for (int x = 0; x < shown.width(); ++x)
                out[x] = tinted[in[columns[size_t(x)]]];
        }
        lastSource = source;
        lastLine = out;
    }
    return shown;
}

QImage stretchColumn(const QImage& image, int column, int extra) {
    if (image.isNull() || extra <= 0 || column < 0 || column >= image.width()) return image;
    QImage wide(image.width() + extra, image.height(), image.format());
    for (int y = 0; y < wide.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(wide.scanLine(y));
        std::copy(in, in + column + 1, out);
        std::fill(out + column + 1, out + column + 1 + extra, in[column]);
        std::copy(in + column + 1, in + image.width(), out + column + 1 + extra);
    }
    wide.setDevicePixelRatio(image.devicePixelRatio());
    return wide;
}

} // namespace tessik::loupe
