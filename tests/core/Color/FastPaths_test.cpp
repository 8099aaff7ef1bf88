// The fast paths of the colour maths against the plain C-library forms, over
// a spread of colours in and far out of sRGB.

#include "Color/FastMath.h"
#include "Color/GamutMapping.h"
#include "Color/ColorValue.h"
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
        EXPECT_LE(std::fabs(fast - truth), std::nextafter(std::fabs(truth), INFINITY) - std::fabs(truth)) << x;
    }
    EXPECT_NEAR(FastMath::cbrt(-27.0), -3.0, 5e-16);
    for (double x : {0.0, -0.0, 1e-310, double(INFINITY), -double(INFINITY)})
        EXPECT_EQ(FastMath::cbrt(x), std::cbrt(x)) << x;
    EXPECT_TRUE(std::isnan(FastMath::cbrt(NAN)));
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

} // namespace
} // namespace tessik
