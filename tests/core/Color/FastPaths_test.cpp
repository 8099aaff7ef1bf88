// The fast paths of the colour maths against the plain C-library forms, over
// a spread of colours in and far out of sRGB.

#include "Color/ColorValue.h"
#include "Color/FastMath.h"
#include "Color/GamutMapping.h"
#include "support/LibmColorMath.h"

#include <gtest/gtest.h>
#include <random>

namespace tessik {
namespace {

std::vector<ColorValue> spread() {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> in(0, 1), wide(-0.3, 1.6);
    std::vector<ColorValue> colors;
    for (int i = 0; i < 20000; ++i)
        colors.push_back(i % 3 == 0 ? ColorValue(wide(rng), wide(rng), wide(rng))
                                    : ColorValue::sRGB(in(rng), in(rng), in(rng)));
    colors.push_back(ColorValue(0, 0, 0));
    colors.push_back(ColorValue(1, 1, 1));
    colors.push_back(ColorValue(0.5, 0.5, 0.5));
    return colors;
}

TEST(FastPaths, CubeRootIsWithinOneUlp) {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> exponent(-300, 300);
    for (int i = 0; i < 200000; ++i) {
        const double x = std::pow(10.0, exponent(rng)) * (i % 2 ? 1 : -1);
        const double truth = double(cbrtl((long double)x));
        const double fast = FastMath::cbrt(x);
        EXPECT_LE(std::fabs(fast - truth), std::nextafter(std::fabs(truth), INFINITY) - std::fabs(truth))
            << x;
    }
    EXPECT_NEAR(FastMath::cbrt(-27.0), -3.0, 5e-16);
    for (double x : {0.0, -0.0, 1e-310, double(INFINITY), -double(INFINITY)})
        EXPECT_EQ(FastMath::cbrt(x), std::cbrt(x)) << x;
    EXPECT_TRUE(std::isnan(FastMath::cbrt(NAN)));
}

// Units in the last place between a double and the true value.
double ulpsFrom(double value, long double truth) {
    const double rounded = double(truth);
    const double ulp = std::nextafter(std::fabs(rounded), INFINITY) - std::fabs(rounded);
    return double(std::fabs((long double)value - truth) / ulp);
}

// The cube root looks its start up by octave and 1/64 of an octave: every
// node's edges, and a step either side, in octaves from tiny to huge.
TEST(FastPaths, CubeRootIsWithinOneUlpAtEveryNodeEdge) {
    for (int octave : {-1021, -1000, -4, -3, -2, -1, 0, 1, 2, 3, 4, 700, 1020})
        for (int j = 0; j <= 64; ++j) {
            const double edge = std::ldexp(1 + j / 64.0, octave);
            for (double x : {std::nextafter(edge, 0.0), edge, std::nextafter(edge, INFINITY)})
                for (double v : {x, -x}) {
                    const double ulps = ulpsFrom(FastMath::cbrt(v), cbrtl((long double)v));
                    ASSERT_LE(ulps, 1.0) << v;
                }
        }
}

TEST(FastPaths, ArcTangentIsWithinTwoUlp) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> angle(-M_PI, M_PI), logRadius(-40, 40), exponent(-300, 300),
        unit(0, 1);
    for (int i = 0; i < 400000; ++i) {
        double y, x;
        if (i % 2) { // every direction at ordinary sizes, as hues are
            const double a = angle(rng), r = std::exp(logRadius(rng));
            y = r * std::sin(a);
            x = r * std::cos(a);
        } else { // magnitudes far apart and near the limits of the range
            y = std::pow(10.0, exponent(rng)) * (unit(rng) < 0.5 ? -1 : 1);
            x = std::pow(10.0, exponent(rng)) * (unit(rng) < 0.5 ? -1 : 1);
        }
        ASSERT_LE(ulpsFrom(FastMath::atan2(y, x), atan2l((long double)y, (long double)x)), 2.0)
            << y << ", " << x;
    }
    // The octants' borders: equal magnitudes, and one step either side.
    for (double y : {1.0, -1.0, 3e-200, -7e150})
        for (double x : {y, -y, std::nextafter(y, 0.0), -std::nextafter(y, 0.0), std::nextafter(y, 2 * y)})
            EXPECT_LE(ulpsFrom(FastMath::atan2(y, x), atan2l((long double)y, (long double)x)), 2.0)
                << y << ", " << x;
}

TEST(FastPaths, ArcTangentSpecialCasesAreTheLibrarys) {
    const double inf = INFINITY, nan = NAN, tiny = 4e-320;
    for (double y : {0.0, -0.0, 1.0, -1.0, tiny, -tiny, inf, -inf, nan})
        for (double x : {0.0, -0.0, 2.0, -2.0, tiny, -tiny, inf, -inf, nan}) {
            const double fast = FastMath::atan2(y, x), plain = std::atan2(y, x);
            if (std::isnan(plain)) {
                EXPECT_TRUE(std::isnan(fast)) << y << ", " << x;
            } else {
                EXPECT_LE(ulpsFrom(fast, plain), 2.0) << y << ", " << x;
                EXPECT_EQ(std::signbit(fast), std::signbit(plain)) << y << ", " << x;
            }
        }
}

// The hue in degrees against atan2 in long double, over every direction and
// the sizes of Lab and OKLab components, far apart too.
TEST(FastPaths, HueDegreesIsWithinSixUlp) {
    auto truth = [](double y, double x) {
        long double h = atan2l(y, x) * (180.0L / 3.141592653589793238462643383279503L);
        if (h < 0) h += 360;
        return h;
    };
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> angle(-M_PI, M_PI), logRadius(-30, 8), exponent(-17, 17),
        unit(0, 1);
    for (int i = 0; i < 400000; ++i) {
        double y, x;
        if (i % 2) {
            const double a = angle(rng), r = std::exp(logRadius(rng));
            y = r * std::sin(a);
            x = r * std::cos(a);
        } else {
            y = std::pow(10.0, exponent(rng)) * (unit(rng) < 0.5 ? -1 : 1);
            x = std::pow(10.0, exponent(rng)) * (unit(rng) < 0.5 ? -1 : 1);
        }
        const long double t = truth(y, x);
        const double fast = FastMath::hueDegrees(y, x);
        if (double(t) == 360.0) { // just below a whole turn: that turn is 0
            ASSERT_EQ(fast, 0.0) << y << ", " << x;
            continue;
        }
        ASSERT_LE(ulpsFrom(fast, t), 6.0) << y << ", " << x;
    }
    // The octants' borders, and the edges of the range taken without atan2.
    for (double y : {1.0, -1.0, 0x1p-60, -0x1p60, std::nextafter(0x1p60, INFINITY)})
        for (double x : {y, -y, std::nextafter(y, 0.0), -std::nextafter(y, 0.0), std::nextafter(y, 2 * y),
                         std::nextafter(0x1p-60, 0.0), 1e-300})
            EXPECT_LE(ulpsFrom(FastMath::hueDegrees(y, x), truth(y, x)), 6.0) << y << ", " << x;
}

// Zeros, infinities and NaN come out as the angle through atan2 gives them,
// in [0, 360) with no negative zero, NaN as 0.
TEST(FastPaths, HueDegreesSpecialCases) {
    const double inf = INFINITY, nan = NAN;
    for (double y : {0.0, -0.0, 1.0, -1.0, 4e-320, -4e-320, inf, -inf, nan})
        for (double x : {0.0, -0.0, 2.0, -2.0, 4e-320, -4e-320, inf, -inf, nan}) {
            double plain = std::atan2(y, x) * (180.0 / M_PI);
            plain += plain < 0 ? 360.0 : 0.0;
            if (plain >= 360) plain -= 360;
            if (std::isnan(plain)) plain = 0;
            const double fast = FastMath::hueDegrees(y, x);
            EXPECT_NEAR(fast, plain, 1e-12) << y << ", " << x;
            EXPECT_EQ(std::signbit(fast), std::signbit(plain)) << y << ", " << x;
        }
}

TEST(FastPaths, ConversionsMatchThePlainFormsTo1e12) {
    for (const ColorValue& c : spread()) {
        const OKLCH a = c.oklch(), b = libm::oklch(c);
        ASSERT_NEAR(a.l, b.l, 1e-12);
        ASSERT_NEAR(a.c, b.c, 1e-12);
        if (b.c > 1e-9) ASSERT_NEAR(std::remainder(a.h - b.h, 360.0), 0, 1e-9);
        const Lab x = c.lab(), y = libm::lab(c);
        ASSERT_NEAR(x.l, y.l, 1e-12);
        ASSERT_NEAR(x.a, y.a, 1e-12);
        ASSERT_NEAR(x.b, y.b, 1e-12);
    }
}

TEST(FastPaths, DifferencesAndGamutMappingMatchThePlainForms) {
    const std::vector<ColorValue> colors = spread();
    for (std::size_t i = 0; i + 1 < colors.size(); ++i) {
        const Lab a = libm::lab(colors[i]), b = libm::lab(colors[i + 1]);
        ASSERT_NEAR(ColorMath::deltaE2000(a, b), libm::deltaE2000(a, b), 1e-9);
        const ColorValue fast = colors[i].gamutMappedToSRGB(), plain = libm::gamutMappedToSRGB(colors[i]);
        ASSERT_NEAR(fast.lr, plain.lr, 1e-9);
        ASSERT_NEAR(fast.lg, plain.lg, 1e-9);
        ASSERT_NEAR(fast.lb, plain.lb, 1e-9);
        ASSERT_EQ(fast.source, plain.source);
    }
}

// Inputs the search cannot narrow come back as their own clip, component by
// component as the plain form gives it: NaN as 0, −0 as −0.
TEST(FastPaths, GamutMappingClipsNonFiniteInputsAsThePlainForm) {
    const double nan = NAN, inf = INFINITY;
    for (const ColorValue& c : {ColorValue(-0.0, 2, nan), ColorValue(nan, -0.0, 0.5),
                                ColorValue(inf, -0.0, -inf), ColorValue(-0.0, -0.0, nan)}) {
        const ColorValue fast = c.gamutMappedToSRGB(), plain = libm::gamutMappedToSRGB(c);
        for (auto [f, p] : {std::pair{fast.lr, plain.lr}, {fast.lg, plain.lg}, {fast.lb, plain.lb}}) {
            EXPECT_EQ(f, p);
            EXPECT_EQ(std::signbit(f), std::signbit(p));
        }
    }
}

} // namespace
} // namespace tessik
