/*
 * Checks the simulation of colour vision deficiencies on linear channel values against the
 * expected matrix coefficients. Single primaries isolate columns, a mixed colour exercises whole
 * rows, and further cases cover neutrals, clipping, alpha and source. The separation test then
 * builds on this by comparing how far apart two colours remain under each kind of vision.
 */
#include "Vision/ColorVision.h"

#include <gtest/gtest.h>

using namespace tessik;

namespace {
// The tolerance is absolute and applies to each linear channel; alpha is not compared.
void expectLinear(const ColorValue& c, double r, double g, double b, double tolerance) {
    EXPECT_NEAR(c.lr, r, tolerance);
    EXPECT_NEAR(c.lg, g, tolerance);
    EXPECT_NEAR(c.lb, b, tolerance);
}
} // namespace

TEST(ColorVision, NormalChangesNothing) {
    // Out-of-range channels must come back as they are, since normal vision skips the clipping
    // applied to the other kinds.
    const ColorValue wide(1.3, -0.2, 0.5, 0.4, ColorProfile::displayP3);
    EXPECT_EQ(simulate(ColorVision::normal, wide), wide);
}

// Each primary reads one column of the matrix (negative entries clamped to 0),
// so all three columns of every matrix are pinned down.
TEST(ColorVision, PrimariesReadTheMatrixColumns) {
    struct Case {
        ColorVision vision;
        double red[3], green[3], blue[3];
    };
    // Results are clamped at the top as well: protanopia's green-to-red coefficient is 1.052583,
    // so 1 is expected.
    const Case cases[] = {
        {ColorVision::protanopia, {0.152286, 0.114503, 0}, {1, 0.786281, 0}, {0, 0.099216, 1}},
        {ColorVision::deuteranopia,
         {0.367322, 0.280085, 0},
         {0.860646, 0.672501, 0.042940},
         {0, 0.047413, 0.968881}},
        {ColorVision::tritanopia, {1, 0, 0.004733}, {0, 0.930809, 0.691367}, {0, 0.147602, 0.303900}},
        {ColorVision::achromatopsia,
         {0.2126, 0.2126, 0.2126},
         {0.7152, 0.7152, 0.7152},
         {0.0722, 0.0722, 0.0722}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toRawValue(c.vision).toStdString());
        // Channels of 0 and 1 are the same in encoded and linear sRGB, so each result is a bare
        // matrix column.
        const ColorValue r = simulate(c.vision, ColorValue::sRGB(1, 0, 0));
        expectLinear(r, c.red[0], c.red[1], c.red[2], 1e-12);
        const ColorValue g = simulate(c.vision, ColorValue::sRGB(0, 1, 0));
        expectLinear(g, c.green[0], c.green[1], c.green[2], 1e-12);
        const ColorValue b = simulate(c.vision, ColorValue::sRGB(0, 0, 1));
        expectLinear(b, c.blue[0], c.blue[1], c.blue[2], 1e-12);
    }
}

TEST(ColorVision, MixedColoursUseEveryRow) {
    // A colour with all three channels lit: a corrupted row would show here
    // even where single primaries clamp it away.
    const ColorValue c(0.2, 0.5, 0.8);
    // The expected values all lie between 0 and 1, so no clamp hides an error. Red here is
    // 0.251106 - 0.038375 - 0.143023, about 0.0697.
    expectLinear(simulate(ColorVision::tritanopia, c), 1.255528 * 0.2 - 0.076749 * 0.5 - 0.178779 * 0.8,
                 -0.078411 * 0.2 + 0.930809 * 0.5 + 0.147602 * 0.8,
                 0.004733 * 0.2 + 0.691367 * 0.5 + 0.303900 * 0.8, 1e-9);
    expectLinear(simulate(ColorVision::protanopia, c), 0.152286 * 0.2 + 1.052583 * 0.5 - 0.204868 * 0.8,
                 0.114503 * 0.2 + 0.786281 * 0.5 + 0.099216 * 0.8,
                 -0.003882 * 0.2 - 0.048116 * 0.5 + 1.051998 * 0.8, 1e-9);
    expectLinear(simulate(ColorVision::deuteranopia, c), 0.367322 * 0.2 + 0.860646 * 0.5 - 0.227968 * 0.8,
                 0.280085 * 0.2 + 0.672501 * 0.5 + 0.047413 * 0.8,
                 -0.011820 * 0.2 + 0.042940 * 0.5 + 0.968881 * 0.8, 1e-9);
}

TEST(ColorVision, WhiteAndBlackStayPut) {
    // Deuteranopia's green row, for instance, adds up to 0.999999. Black needs no tolerance
    // because every product is zero.
    for (ColorVision v : allColorVisions()) {
        SCOPED_TRACE(toRawValue(v).toStdString());
        // The published rows sum to 1 only to six decimals.
        expectLinear(simulate(v, ColorValue::white()), 1, 1, 1, 2e-6);
        expectLinear(simulate(v, ColorValue::black()), 0, 0, 0, 0);
    }
}

TEST(ColorVision, OutOfGamutColoursAreSimulatedClipped) {
    const ColorValue wide(1.5, -0.2, 0.3);
    for (ColorVision v : allColorVisions()) {
        if (v == ColorVision::normal) continue;
        const ColorValue s = simulate(v, wide);
        // Clipping has to come before the matrix. For achromatopsia the clipped input gives 0.2126
        // + 0.02166 = 0.23426, whereas the raw one would give about 0.1975, which clamping the
        // output could not correct.
        const ColorValue t = simulate(v, ColorValue(1, 0, 0.3));
        expectLinear(s, t.lr, t.lg, t.lb, 1e-12);
        EXPECT_TRUE(s.isInSRGBGamut());
    }
}

TEST(ColorVision, AlphaAndSourceSurvive) {
    // The result keeps its Display P3 source tag even where the simulation works on clipped sRGB
    // channels.
    const ColorValue c = ColorValue::displayP3(0.8, 0.3, 0.1, 0.5);
    for (ColorVision v : allColorVisions()) {
        const ColorValue s = simulate(v, c);
        EXPECT_EQ(s.alpha, 0.5);
        EXPECT_EQ(s.source, ColorProfile::displayP3);
    }
}

TEST(ColorVision, SeparationOfRedAndGreenFallsInTheKnownOrder) {
    const ColorValue red = ColorValue::sRGB8(255, 0, 0);
    const ColorValue green = ColorValue::sRGB8(0, 128, 0);
    // Exact equality holds only if normal vision measures the untouched colours.
    EXPECT_EQ(separation(ColorVision::normal, red, green), red.deltaEOK(green));
    const ColorVision order[] = {ColorVision::normal, ColorVision::tritanopia, ColorVision::deuteranopia,
                                 ColorVision::protanopia, ColorVision::achromatopsia};
    // Starts at 1 to compare each entry with its predecessor; strict steps between neighbours
    // prove the whole descending order. The message names the later of the two.
    for (std::size_t i = 1; i < std::size(order); ++i)
        EXPECT_GT(separation(order[i - 1], red, green), separation(order[i], red, green))
            << toRawValue(order[i]).toStdString();
}

TEST(ColorVision, NamesAndRawValues) {
    // Asserted rather than expected, so front and back are not called on an empty list.
    ASSERT_EQ(allColorVisions().size(), 5u);
    EXPECT_EQ(allColorVisions().front(), ColorVision::normal);
    EXPECT_EQ(allColorVisions().back(), ColorVision::achromatopsia);
    for (ColorVision v : allColorVisions())
        EXPECT_EQ(colorVisionFromRawValue(toRawValue(v)), v);
    // Lookup is case-sensitive, so the capitalised spelling finds nothing.
    EXPECT_EQ(colorVisionFromRawValue("Protanopia"), std::nullopt);
    EXPECT_EQ(displayName(ColorVision::normal), "Normal vision");
    EXPECT_EQ(summary(ColorVision::deuteranopia), "No green cones, ~1% of men");
    EXPECT_EQ(summary(ColorVision::achromatopsia), "No color perception");
}
