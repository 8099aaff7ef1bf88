#include "Picker/LoupeShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace tessik::loupe {
namespace {

int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

// A stretched shadow is the shadow blurred afresh, whether it is stretched
// (wide, at any fraction of a pixel) or blurred afresh (too narrow).
TEST(StretchedShadow, MatchesTheShadowBlurredAfreshAtEveryWidth) {
    const QColor colour = QColor::fromRgbF(0, 0, 0, 0.15);
    StretchedShadow shadows;
    struct Case {
        double width, blur, ratio;
    };
    const Case cases[] = {{300, 7.8, 2}, {180, 7.8, 2},  {96, 7.8, 2},    {40, 7.8, 2},
                          {171, 3, 1},   {250.25, 3, 2}, {200, 4.5, 1.5}, {300, 7.8, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const QImage stretched = shadows.shadow(QSizeF(c.width, 20), 5, c.blur, colour, c.ratio);
        const QImage fresh = roundedShadow(QSizeF(c.width, 20), 5, c.blur, colour, c.ratio);
        ASSERT_EQ(stretched.size(), fresh.size());
        EXPECT_EQ(stretched.devicePixelRatio(), c.ratio);
        EXPECT_LE(largestDifference(stretched, fresh), 1);
    }
}

// The blur, written for speed, against the plain sum over each window: three
// passes each way of a box of radius blur / 2 device pixels, rounded down,
// with nothing outside the image. The mask is stretched from a narrow one,
// so it is held to the whole rectangle filled by the painter as well. A
// blur wide enough is made on a coarser grid and read back smoothly: that
// one may be off by a few levels of 255 (a shadow shows a third of them),
// never by more.
TEST(RoundedShadowMask, IsThePlainBoxBlurOfTheFilledRectangle) {
    struct Case {
        QSizeF size;
        double radius, blur, ratio;
        int tolerance = 0;
    };
    const Case cases[] = {{{60, 40}, 5, 6, 2},
                          {{97.3, 35.1}, 8.6, 7.5, 1.5},
                          {{20, 20}, 3, 1, 1},
                          {{90.3, 60.7}, 12.4, 30, 2, 3},
                          {{70, 70}, 20, 27.3, 1.5, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        const double k = c.ratio;
        const QSize pixels(int(std::ceil((c.size.width() + 2 * c.blur) * k)),
                           int(std::ceil((c.size.height() + 2 * c.blur) * k)));
        QImage filled(pixels, QImage::Format_Alpha8);
        filled.fill(0);
        {
            QPainter p(&filled);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(k, k);
            QPainterPath path;
            path.addRoundedRect(QRectF(QPointF(c.blur, c.blur), c.size), c.radius, c.radius);
            p.fillPath(path, Qt::black);
        }
        const int r = std::max(0, int(std::lround(c.blur / 2 * k - 0.5)));
        std::vector<int> v(size_t(pixels.width() * pixels.height()));
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                v[size_t(y * pixels.width() + x)] = filled.constScanLine(y)[x];
        const auto at = [&](int x, int y) { return v[size_t(y * pixels.width() + x)]; };
        for (int pass = 0; pass < 6 && r > 0; ++pass) {
            std::vector<int> next(v.size());
            for (int y = 0; y < pixels.height(); ++y)
                for (int x = 0; x < pixels.width(); ++x) {
                    int sum = 0;
                    for (int d = -r; d <= r; ++d) {
                        const int sx = pass % 2 ? x : x + d;
                        const int sy = pass % 2 ? y + d : y;
                        if (sx >= 0 && sx < pixels.width() && sy >= 0 && sy < pixels.height())
                            sum += at(sx, sy);
                    }
                    next[size_t(y * pixels.width() + x)] = sum / (2 * r + 1);
                }
            v = next;
        }
        const QImage mask = roundedShadowMask(c.size, c.radius, c.blur, k);
        ASSERT_EQ(mask.size(), pixels);
        int off = 0;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                off = std::max(off, std::abs(mask.constScanLine(y)[x] - at(x, y)));
        EXPECT_LE(off, c.tolerance);
    }
}

// The plate's shadow, stretched both ways and written straight onto a clear
// image, is the shadow blurred whole.
TEST(StretchedShadow, StretchedBothWaysMatchesTheShadowBlurredWhole) {
    const QColor colour = QColor::fromRgbF(0, 0, 0, 0.28);
    struct Case {
        QSizeF size;
        double radius, blur, ratio;
    };
    const Case cases[] = {{{476, 476}, 24.8, 46.8, 2},
                          {{184, 184}, 10, 18, 1},
                          {{250.2, 250.2}, 14, 24.7, 1.5},
                          {{111, 111}, 5.3, 10.8, 2},
                          {{300, 120}, 8, 18, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        const QImage whole = roundedShadow(c.size, c.radius, c.blur, colour, c.ratio);
        // Partly off the target's edge.
        QImage target(whole.size() + QSize(20, 20), QImage::Format_ARGB32_Premultiplied);
        target.fill(0);
        const QPoint at(-7, 13);
        paintStretchedRoundedShadow(target, at, c.size, c.radius, c.blur, colour, c.ratio);
        QImage expected(target.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(0);
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                if (expected.rect().contains(x + at.x(), y + at.y()))
                    expected.setPixel(x + at.x(), y + at.y(), whole.pixel(x, y));
        expected.setDevicePixelRatio(target.devicePixelRatio());
        EXPECT_LE(largestDifference(target, expected), 1);
    }
}

} // namespace
} // namespace tessik::loupe
