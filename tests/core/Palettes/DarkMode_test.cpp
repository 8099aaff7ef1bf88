/*
 * Checks how a palette is turned into its dark counterpart. Colours whose lightness runs mostly
 * one way count as a scale, and a scale is mirrored: lightness l becomes lo + hi - l, and a curve
 * through the scale's own colours supplies the colour found there. Several tests build the same
 * curve from the input and compare the results with its samples. Others cover lists that are no
 * scale, the softening of the darkest results, what a swatch keeps, and trees of palettes.
 */
#include "Palettes/DarkMode.h"

#include "Color/CSSColorParser.h"
#include "Palettes/SevrantaPalette.h"

#include <gtest/gtest.h>

#include <QSet>
#include <cmath>
#include <numbers>

using namespace tessik;

namespace {

ColorValue grey(double l) {
    return ColorValue::oklab({l, 0, 0});
}

// Turns polar coordinates, with the hue in degrees, into OKLab's a and b: chroma 0.1 at hue 30
// gives a = 0.0866 and b = 0.05.
ColorValue fromOKLCH(double l, double c, double h) {
    const double r = h * std::numbers::pi / 180;
    return ColorValue::oklab({l, c * std::cos(r), c * std::sin(r)});
}

QList<Swatch> swatchesOf(const std::vector<ColorValue>& colors) {
    QList<Swatch> list;
    int i = 0;
    // Names count up from "1", and the fixed past date shows later whether a mirrored swatch kept
    // its date or was stamped anew.
    for (const ColorValue& c : colors)
        list.push_back(Swatch(QUuid::createUuid(), c, QString::number(++i), QStringLiteral("note"),
                              QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)));
    return list;
}

// The built-in "Blue" scale, lightest first.
std::vector<ColorValue> blueScale(std::size_t count = 10) {
    std::vector<ColorValue> colors;
    for (std::string_view hex : SevrantaPalette::scales[5].hexes) {
        if (colors.size() == count) break;
        // The length goes along because a string_view need not end in a zero byte. The parse
        // result is dereferenced unchecked, so the table must hold valid hex colours.
        colors.push_back(*CSSColorParser::parseHex(QString::fromLatin1(hex.data(), qsizetype(hex.size()))));
    }
    return colors;
}

} // namespace

TEST(DarkModeTest, ScaleTest) {
    struct Case {
        std::vector<double> lightness;
        bool scale;
    };
    // Four of five steps in one direction pass and three of five do not, so the share needed lies
    // above 0.6 and no higher than 0.8. In the sixth case the 0.003 rise drops out, leaving two
    // steps that both go down. The last case shows that direction alone is not enough when there
    // is a single real step.
    const Case cases[] = {
        {{0.9, 0.2}, false},                       // fewer than three
        {{0.9, 0.85, 0.81}, false},                // span of 0.09
        {{0.9, 0.8, 0.7, 0.6, 0.5, 0.55}, true},   // four of five steps down
        {{0.2, 0.3, 0.4, 0.5, 0.6, 0.55}, true},   // rising counts as well
        {{0.9, 0.8, 0.7, 0.75, 0.6, 0.65}, false}, // three of five
        {{0.9, 0.8, 0.803, 0.7}, true},            // a step of 0.003 is not a real step
        {{0.9, 0.5, 0.5, 0.5}, false},             // one real step
    };
    for (const Case& c : cases) {
        std::vector<ColorValue> colors;
        for (double l : c.lightness)
            colors.push_back(grey(l));
        EXPECT_EQ(DarkMode::isScale(colors), c.scale)
            << c.lightness.size() << " values from " << c.lightness[0];
    }
}

TEST(DarkModeTest, NonScalesKeepTheirSwatchesUnderANewPaletteId) {
    // The steps are +0.5, -0.4 and +0.5: two of three rise, too small a share for a scale despite
    // the wide span.
    Palette p(QUuid::createUuid(), "Mixed", "", swatchesOf({grey(0.3), grey(0.8), grey(0.4), grey(0.9)}), {},
              QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc());
    const Palette dark = DarkMode::counterpart(p);
    EXPECT_NE(dark.id, p.id);
    EXPECT_EQ(dark.swatches, p.swatches);
    EXPECT_EQ(dark.name, p.name);
}

TEST(DarkModeTest, TenStepScaleIsMirroredAndItsDeepestShadesSoftened) {
    const std::vector<ColorValue> colors = blueScale();
    const QList<Swatch> input = swatchesOf(colors);
    const QList<Swatch> out = DarkMode::mirrored(input);
    ASSERT_EQ(out.size(), 10);

    // The darkest swatch takes the lightest colour exactly.
    EXPECT_EQ(out[9].color, colors[0]);
    // The lightest takes the darkest colour at 60 % of its chroma, as does the second lightest result.
    const OKLCH darkest = colors[9].oklch();
    const OKLCH softened = out[0].color.oklch();
    EXPECT_NEAR(softened.l, darkest.l, 1e-6);
    EXPECT_NEAR(softened.c, 0.6 * darkest.c, 1e-4);
    const DarkMode::Curve curve(colors);
    // Nodes run from dark to light, although the swatches here start with the lightest. With ends
    // of 0.3 and 0.95, a lightness of 0.9 would be mirrored to 0.35.
    const double lo = curve.nodes.front().l, hi = curve.nodes.back().l;
    const ColorValue unsoftened1 = curve.sample(lo + hi - colors[1].oklab().l, 1);
    // The bound of 0.7 sits between a softened chroma, at 0.6 of the curve's, and an untouched
    // one.
    EXPECT_LT(out[1].color.oklch().c, unsoftened1.oklch().c * 0.7);
    // A middle shade takes the scale's own colour at the mirrored lightness.
    EXPECT_EQ(out[4].color, curve.sample(lo + hi - colors[4].oklab().l, 1));
    EXPECT_NEAR(out[4].color.oklab().l, lo + hi - colors[4].oklab().l, 1e-3);

    QSet<QUuid> ids;
    for (qsizetype i = 0; i < out.size(); ++i) {
        EXPECT_NE(out[i].id, input[i].id);
        EXPECT_EQ(out[i].name, input[i].name);
        EXPECT_EQ(out[i].note, input[i].note);
        EXPECT_EQ(out[i].createdAt, input[i].createdAt);
        ids.insert(out[i].id);
    }
    // The loop shows that ids differ from their sources; the size of the set shows that they also
    // differ from each other.
    EXPECT_EQ(ids.size(), 10);
}

TEST(DarkModeTest, HowManyDeepShadesAreSoftened) {
    // Below eight swatches only the darkest result is softened; from eight on, the darkest two.
    for (std::size_t count : {7u, 8u}) {
        const std::vector<ColorValue> colors = blueScale(count);
        const QList<Swatch> out = DarkMode::mirrored(swatchesOf(colors));
        const DarkMode::Curve curve(colors);
        const double lo = curve.nodes.front().l, hi = curve.nodes.back().l;
        const ColorValue plain1 = curve.sample(lo + hi - colors[1].oklab().l, 1);
        // Expects equality at 7 swatches and inequality at 8: the second result is the curve's
        // plain sample until softening reaches it.
        EXPECT_EQ(out[1].color == plain1, count < 8) << count;
        EXPECT_NE(out[0].color, curve.sample(lo + hi - colors[0].oklab().l, 1)) << count;
    }
}

TEST(DarkModeTest, EqualLightnessSwatchesShareOneNodeAndOneResult) {
    const ColorValue a = fromOKLCH(0.5, 0.1, 30), b = fromOKLCH(0.5, 0.1, 200);
    const std::vector<ColorValue> colors{grey(0.9), a, b, grey(0.4), grey(0.2)};
    const DarkMode::Curve curve(colors);
    // Five swatches give the nodes 0.2, 0.4, 0.5 and 0.9, so the shared lightness sits at index 2.
    // It is mirrored to 0.2 + 0.9 - 0.5 = 0.6, between two nodes.
    ASSERT_EQ(curve.nodes.size(), 4u);
    EXPECT_EQ(curve.nodes[2].color, a); // the first of equal lightness wins
    // The two lightnesses agree only to rounding, so the mirrored colours agree to rounding too.
    QList<Swatch> out = DarkMode::mirrored(swatchesOf(colors));
    ASSERT_EQ(out.size(), 5);
    EXPECT_LT(out[1].color.deltaEOK(out[2].color), 1e-6);
    // Truly identical lightness gives the very same colour.
    out = DarkMode::mirrored(swatchesOf({grey(0.9), a, a, grey(0.4), grey(0.2)}));
    EXPECT_EQ(out[1].color, out[2].color);
}

TEST(DarkModeTest, TranslucentSwatchesKeepTheirAlpha) {
    std::vector<ColorValue> colors = blueScale(5);
    colors[2] = colors[2].withAlpha(0.4);
    colors[4] = colors[4].withAlpha(0.25);
    const QList<Swatch> out = DarkMode::mirrored(swatchesOf(colors));
    EXPECT_EQ(out[2].color.alpha, 0.4);
    EXPECT_EQ(out[4].color.alpha, 0.25);
    // Alpha stays with the swatch and does not travel with the colour: the first result takes its
    // colour from the last swatch, whose alpha is 0.25, and is still opaque.
    EXPECT_EQ(out[0].color.alpha, 1.0);
}

TEST(DarkModeTest, SamplingBetweenAGreyAndAColourTakesTheColoursHue) {
    const DarkMode::Curve curve({grey(0.3), fromOKLCH(0.7, 0.1, 250)});
    for (double t : {0.35, 0.5, 0.65}) {
        const OKLCH ok = curve.sample(t, 1).oklch();
        // A grey has no hue of its own. Blending from 0 would give 125 halfway instead of 250.
        // Chroma does blend: at 0.5 it is 0.1 * 0.2 / 0.4 = 0.05.
        EXPECT_NEAR(ok.h, 250, 0.01) << t;
        EXPECT_NEAR(ok.c, 0.1 * (t - 0.3) / 0.4, 1e-6) << t;
    }
    // Outside the nodes the end colours come back, with the alpha asked for.
    EXPECT_EQ(curve.sample(0.1, 0.5), grey(0.3).withAlpha(0.5));
    EXPECT_EQ(curve.sample(0.95, 1), fromOKLCH(0.7, 0.1, 250));
}

TEST(DarkModeTest, HueInterpolatesTheShortWayRound) {
    const DarkMode::Curve curve({fromOKLCH(0.3, 0.08, 350), fromOKLCH(0.7, 0.08, 30)});
    // From 350 to 30 the short way is 40 degrees through 0, with its middle at 10; the long way
    // would give 190.
    EXPECT_NEAR(curve.sample(0.5, 1).oklch().h, 10, 0.01);
}

TEST(DarkModeTest, TreesAreMirroredNodeByNode) {
    const Palette builtIn = SevrantaPalette::make();
    const Palette dark = DarkMode::counterpart(builtIn);
    EXPECT_NE(dark.id, builtIn.id);
    EXPECT_EQ(dark.note, builtIn.note);
    EXPECT_EQ(dark.createdAt, builtIn.createdAt);
    ASSERT_EQ(dark.children.size(), builtIn.children.size());
    for (qsizetype i = 0; i < dark.children.size(); ++i) {
        const Palette& light = builtIn.children[i];
        const Palette& mirrored = dark.children[i];
        EXPECT_NE(mirrored.id, light.id);
        EXPECT_EQ(mirrored.name, light.name);
        ASSERT_EQ(mirrored.swatches.size(), 10);
        EXPECT_EQ(mirrored.swatches[9].color, light.swatches[0].color) << light.name.toStdString();
        EXPECT_LT(mirrored.swatches[0].color.oklab().l, 0.5);
    }
}

TEST(DarkModeTest, WideGamutScalesComeBackInSRGBExceptExactNodes) {
    std::vector<ColorValue> colors;
    for (double l : {0.95, 0.8, 0.65, 0.5, 0.35})
        colors.push_back(fromOKLCH(l, 0.25, 145).gamutMappedToP3());
    const QList<Swatch> out = DarkMode::mirrored(swatchesOf(colors));
    EXPECT_EQ(out[4].color, colors[0]); // taken exactly from a node: source and components kept
    // The first result also lands on an end of the curve, the darkest node, but softening changes
    // that colour, so it counts among those held to sRGB.
    for (qsizetype i = 0; i < 4; ++i)
        EXPECT_TRUE(out[i].color.isInSRGBGamut()) << i;
}
