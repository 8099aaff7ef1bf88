/*
 * Checks three layers of colour maths, each leaning on the one before: the CIEDE2000 and OKLab
 * differences, the mapping of colours into sRGB and Display P3, and the scales, rotations and
 * lightened colours derived from a seed. The differences are first held to reference numbers, then
 * used to judge how far a mapped colour moved. Derived colours are read back through oklch(), so
 * their tolerances cover a conversion round trip and, where a colour left the gamut, the shift the
 * mapping adds. Besides the components, many tests check alpha and the source profile: mapping
 * keeps both, while deriving keeps alpha and sets the source to sRGB.
 */
#include "Color/ColorValue.h"
#include "Color/GamutMapping.h"
#include "Palettes/ScaleRange.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using namespace tessik;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One reference row: two Lab colours and the difference expected between them. The difference is
// given to four decimals, so a direct comparison can be no tighter than half a unit there, 5e-5.
struct SharmaPair {
    Lab first, second;
    double deltaE;
};

// Sharma, Wu and Dalal (2005), table 1: the 34 published CIEDE2000 test pairs.
const SharmaPair kSharma[] = {
    {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
    {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
    {{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
    {{50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -1.1848, -84.8006}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -0.9009, -85.5211}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
    {{50.0000, -1.0000, 2.0000}, {50.0000, 0.0000, 0.0000}, 2.3669},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0010}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0012}, 7.2195},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0010, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
    {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
    {{50.0000, 2.5000, 0.0000}, {61.0000, -5.0000, 29.0000}, 22.8977},
    {{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
    {{50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2972, 0.0000}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 1.8634, 0.5757}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2592, 0.3350}, 1.0000},
    {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
    {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
    {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
    {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
    {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
    {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
    {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
    {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
    {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
};

// The tolerance covers the three linear components; alpha and source have to be equal outright.
// With a tolerance of 0 the components must match exactly as well.
void expectSameColor(const ColorValue& actual, const ColorValue& expected, double tolerance) {
    EXPECT_NEAR(actual.lr, expected.lr, tolerance);
    EXPECT_NEAR(actual.lg, expected.lg, tolerance);
    EXPECT_NEAR(actual.lb, expected.lb, tolerance);
    EXPECT_EQ(actual.alpha, expected.alpha);
    EXPECT_EQ(actual.source, expected.source);
}
} // namespace

TEST(ColorDifference, CIEDE2000ReproducesThePublishedPairs) {
    int pair = 1;
    for (const SharmaPair& p : kSharma) {
        EXPECT_NEAR(ColorMath::deltaE2000(p.first, p.second), p.deltaE, 5e-5) << "pair " << pair;
        // The difference must not depend on which colour comes first, so the swapped call has to
        // agree to within a few units in the last place, far closer than the table's rounding
        // allows.
        EXPECT_DOUBLE_EQ(ColorMath::deltaE2000(p.first, p.second), ColorMath::deltaE2000(p.second, p.first))
            << "pair " << pair;
        ++pair;
    }
}

TEST(ColorDifference, CIEDE2000ThroughColoursBuiltFromLab) {
    // The Bradford pair is not an exact inverse, so a colour built from Lab
    // reads back a few hundred-thousandths off: a looser bound here.
    // Pair 10 sits exactly on the formula's 180-degree hue discontinuity (its
    // neighbours 9 and 11 fall either side); the round trip nudges b* by about
    // 7e-6, which is enough to land it on either branch.
    int pair = 1;
    for (const SharmaPair& p : kSharma) {
        // Unlike the test above, this goes from Lab to linear components and back before
        // measuring, so it covers the conversions along with the formula.
        const ColorValue a = ColorValue::lab(p.first), b = ColorValue::lab(p.second);
        const double d = a.deltaE2000(b);
        if (pair == 10) {
            // Both branch values are accepted: 7.1792 is this pair's own figure and 7.2195 is that
            // of pair 11, just across the discontinuity.
            EXPECT_TRUE(std::fabs(d - 7.1792) < 1e-3 || std::fabs(d - 7.2195) < 1e-3) << d;
        } else {
            EXPECT_NEAR(d, p.deltaE, 1e-3) << "pair " << pair;
        }
        ++pair;
    }
    EXPECT_EQ(ColorValue::sRGB8(13, 117, 238).deltaE2000(ColorValue::sRGB8(13, 117, 238)), 0);
}

TEST(ColorDifference, DeltaEOK) {
    const ColorValue c = ColorValue::sRGB8(13, 117, 238);
    EXPECT_EQ(c.deltaEOK(c), 0);
    // Black has OKLab lightness 0 and white 1, both with next to no a or b, so the distance is the
    // lightness span itself. The 1e-7 leaves room for rounding in the conversion matrices.
    EXPECT_NEAR(ColorValue::black().deltaEOK(ColorValue::white()), 1, 1e-7);
    const OKLab a = c.oklab(), b = ColorValue::displayP3(1, 0, 0).oklab();
    // Recomputes the plain Euclidean distance over l, a and b, which shows that no weighting is
    // applied to the axes.
    EXPECT_NEAR(c.deltaEOK(ColorValue::displayP3(1, 0, 0)),
                std::sqrt(std::pow(a.l - b.l, 2) + std::pow(a.a - b.a, 2) + std::pow(a.b - b.b, 2)), 1e-15);
}

TEST(GamutMapping, InGamutColoursComeBackUnchanged) {
    // The second case lies 5e-7 outside the range at both ends and still counts as in gamut, so it
    // must come back with that excess rather than clipped to 1 and 0.
    const ColorValue cases[] = {
        ColorValue::sRGB8(13, 117, 238, 0.3),
        ColorValue::sRGB(1.0000005, 0.5, -0.0000005).withSource(ColorProfile::displayICC),
        ColorValue::white(),
        ColorValue::black(),
    };
    for (const ColorValue& c : cases) {
        const ColorValue m = c.gamutMappedToSRGB();
        EXPECT_EQ(m, c);
        // A byte comparison also tells -0 from 0, which == does not. It reads three doubles
        // starting at lr, so it relies on lr, lg and lb lying next to each other.
        EXPECT_EQ(std::memcmp(&m.lr, &c.lr, 3 * sizeof(double)), 0); // bit for bit
        EXPECT_EQ(c.gamutMappedToP3(), c);
    }
}

TEST(GamutMapping, DisplayP3RedIntoSRGB) {
    const ColorValue p3Red = ColorValue::displayP3(1, 0, 0);
    const ColorValue m = p3Red.gamutMappedToSRGB();
    EXPECT_TRUE(m.isInSRGBGamut());
    // The source records where the colour came from, so it stays Display P3 although the
    // components now fit sRGB.
    EXPECT_EQ(m.source, ColorProfile::displayP3);
    EXPECT_EQ(m.alpha, 1);
    // The search bounds how far its last clip moved the reduced-chroma
    // candidate, not the distance to the input: check the candidate bound.
    const OKLCH in = p3Red.oklch(), out = m.oklch();
    EXPECT_NEAR(out.l, in.l, 0.02);
    EXPECT_LT(out.c, in.c);
    // The candidate has the input's lightness and hue with the output's chroma. The bound on it is
    // the 0.02 just-noticeable difference plus the search's precision of 0.0001.
    const ColorValue candidate = ColorValue::oklch({in.l, out.c, in.h});
    EXPECT_LT(m.deltaEOK(candidate), 0.02 + 0.0001);
    // The distance to the input includes the chroma given up, so its bound is looser than the one
    // on the candidate.
    EXPECT_LT(p3Red.deltaEOK(m), 0.06);
}

TEST(GamutMapping, BeyondWhiteAndBlack) {
    // An equal-component grey of 1.5 has OKLab lightness cbrt(1.5), about 1.145. Beyond 1 the
    // answer is plain white, with alpha and source carried over; the dark case below mirrors this
    // with black.
    const ColorValue bright(1.5, 1.5, 1.5, 0.5, ColorProfile::displayICC);
    EXPECT_EQ(bright.gamutMappedToSRGB(), ColorValue(1, 1, 1, 0.5, ColorProfile::displayICC));
    EXPECT_EQ(bright.gamutMappedToP3(), ColorValue(1, 1, 1, 0.5, ColorProfile::displayICC));
    const ColorValue dark(-0.2, -0.1, -0.3, 1, ColorProfile::displayP3);
    EXPECT_EQ(dark.gamutMappedToSRGB(), ColorValue(0, 0, 0, 1, ColorProfile::displayP3));
}

TEST(GamutMapping, NearNeutralOutOfGamutIsJustClipped) {
    // Chroma at most the precision: no search, the clip is the answer.
    const ColorValue c = ColorValue::oklch({0.5, 0.00005, 40}).withSource(ColorProfile::displayICC);
    const ColorValue off(c.lr, c.lg, -0.0001, 1, ColorProfile::displayICC);
    // Blue at -0.0001 has to be past the slack of the gamut test. Otherwise the mapping would hand
    // the colour back as it is and the checks below would show nothing.
    ASSERT_FALSE(off.isInSRGBGamut());
    const ColorValue m = off.gamutMappedToSRGB();
    EXPECT_TRUE(m.isInSRGBGamut());
    EXPECT_EQ(m.lb, 0);
    EXPECT_EQ(m.source, ColorProfile::displayICC);
}

TEST(GamutMapping, AlwaysLandsInGamut) {
    for (double l = 0.05; l < 1; l += 0.1)
        for (double c = 0.05; c <= 0.5; c += 0.15)
            for (double h = 0; h < 360; h += 30) {
                // The grid runs from near black to near white in twelve hues, with chroma up to
                // about 0.5, so it mixes colours that need no mapping with ones far outside both
                // gamuts.
                const ColorValue in = ColorValue::oklch({l, c, h}, 0.7);
                const ColorValue s = in.gamutMappedToSRGB();
                ASSERT_TRUE(s.isInSRGBGamut()) << l << " " << c << " " << h;
                ASSERT_EQ(s.alpha, 0.7);
                const ColorValue p = in.gamutMappedToP3();
                ASSERT_TRUE(p.isInP3Gamut()) << l << " " << c << " " << h;
            }
}

TEST(GamutMapping, IntoDisplayP3) {
    const ColorValue p3Red = ColorValue::displayP3(1, 0, 0);
    EXPECT_EQ(p3Red.gamutMappedToP3(), p3Red);
    const ColorValue m = ColorValue::oklch({0.7, 0.5, 150}).gamutMappedToP3();
    EXPECT_EQ(m.source, ColorProfile::displayP3);
    EXPECT_TRUE(m.isInP3Gamut());
    // Chroma 0.5 at this green hue is well outside Display P3, so the result lies on the gamut's
    // boundary with red at its lower limit. The small tolerance is for reading it back through the
    // P3 conversion.
    EXPECT_NEAR(m.displayP3().r, 0, 1e-12);
}

TEST(GamutMapping, NonFiniteColoursStillEndInGamut) {
    // A NaN or infinite component must neither hang the search nor escape it.
    const ColorValue cases[] = {ColorValue(kNaN, 0.5, 0.5), ColorValue(kInf, 0, 0),
                                ColorValue(kInf, -kInf, 0), ColorValue(kNaN, kNaN, kNaN),
                                ColorValue(1e300, -1e300, 0.5)};
    for (const ColorValue& c : cases) {
        EXPECT_TRUE(c.gamutMappedToSRGB().isInSRGBGamut()) << c.lr << " " << c.lg << " " << c.lb;
        EXPECT_TRUE(c.gamutMappedToP3().isInP3Gamut()) << c.lr << " " << c.lg << " " << c.lb;
    }
}

TEST(DerivedColors, ScaleOfOneIsTheColourItself) {
    const ColorValue wide = ColorValue::displayP3(1, 0, 0, 0.5);
    // A single step ignores the lightness ends and the falloff. The seed lies outside sRGB, so
    // equality also shows that it is not gamut mapped on this path.
    const auto one = wide.scale(1, 0.97, 0.18, 0.85);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], wide);
    // A count of 0 gives the colour itself too, not an empty list.
    EXPECT_EQ(wide.scale(0, ScaleRange::full), std::vector<ColorValue>{wide});
}

TEST(DerivedColors, ScaleStepsEvenlyLightestFirst) {
    const ColorValue blue = ColorValue::sRGB8(13, 117, 238, 0.8);
    const auto shades = blue.scale(5, 0.97, 0.18, 0.85);
    ASSERT_EQ(shades.size(), 5u);
    const double hue = blue.oklch().h;
    for (std::size_t i = 0; i < shades.size(); ++i) {
        const OKLCH o = shades[i].oklch();
        // Five shades have four gaps between them, hence the division by 4: shade 2 is expected at
        // 0.97 - 0.79 * 2 / 4 = 0.575, and the last lands on 0.18. The 0.01 allows for the
        // lightness shift of the gamut mapping.
        EXPECT_NEAR(o.l, 0.97 + (0.18 - 0.97) * static_cast<double>(i) / 4, 0.01) << i;
        EXPECT_TRUE(shades[i].isInSRGBGamut()) << i;
        EXPECT_EQ(shades[i].source, ColorProfile::sRGB);
        EXPECT_EQ(shades[i].alpha, 0.8);
        // Where the mapping cut chroma hard, clipping may turn the hue a little.
        if (o.c > 0.05) {
            EXPECT_NEAR(o.h, hue, 3) << i;
        }
    }
}

TEST(DerivedColors, ScaleChromaTapersFromTheColoursOwnLightness) {
    // A grey-ish colour stays inside the gamut at every step, so the taper
    // shows directly in the chroma.
    const ColorValue seed = ColorValue::oklch({0.6, 0.04, 200});
    // The lightnesses are 0.9, 0.6 and 0.3, so the middle shade sits at the seed's own lightness
    // and keeps its chroma. The outer two are equally far from it and both drop to 0.04 * 0.5 =
    // 0.02.
    const auto shades = seed.scale(3, 0.9, 0.3, 0.5);
    ASSERT_EQ(shades.size(), 3u);
    EXPECT_NEAR(shades[1].oklch().c, 0.04, 1e-6);       // at the seed's lightness
    EXPECT_NEAR(shades[0].oklch().c, 0.04 * 0.5, 1e-6); // reach 0.3, full falloff
    EXPECT_NEAR(shades[2].oklch().c, 0.04 * 0.5, 1e-6);
    const auto ranged = seed.scale(4, ScaleRange::soft);
    EXPECT_NEAR(ranged.front().oklch().l, 0.97, 1e-6);
    EXPECT_NEAR(ranged.back().oklch().l, 0.4, 1e-6);
}

TEST(DerivedColors, Rotated) {
    const ColorValue c = ColorValue::sRGB8(200, 120, 60).withSource(ColorProfile::displayICC);
    const ColorValue same = c.rotated(0);
    // Even a turn of 0 rebuilds the colour through OKLCH, so the source becomes sRGB and the
    // components match only to about 1e-6.
    EXPECT_EQ(same.source, ColorProfile::sRGB);
    EXPECT_NEAR(same.lr, c.lr, 1e-6);
    EXPECT_NEAR(same.lg, c.lg, 1e-6);
    EXPECT_NEAR(same.lb, c.lb, 1e-6);
    // Compared with the zero turn rather than with c: both took the same round trip, so its error
    // cancels and the bound can be far tighter.
    const ColorValue full = c.rotated(360);
    EXPECT_NEAR(full.lr, same.lr, 1e-12);
    EXPECT_NEAR(full.lg, same.lg, 1e-12);
    EXPECT_NEAR(full.lb, same.lb, 1e-12);
    const ColorValue turned = c.rotated(120);
    EXPECT_TRUE(turned.isInSRGBGamut());
    EXPECT_NEAR(turned.oklch().l, c.oklch().l, 0.02);
    // Normalizing keeps the check valid across the 360-degree wrap: a hue of 350 turned by 120
    // reads 110, and 110 - 350 = -240 normalizes to 120.
    EXPECT_NEAR(normalizeHue(turned.oklch().h - c.oklch().h), 120, 3);
}

TEST(DerivedColors, LightenedToTheEndsIsWhiteOrBlack) {
    // Every hue: a chromatic colour at lightness 1 reads back just below 1
    // through OKLab, which must not leave a tint.
    for (double h = 0; h < 360; h += 15) {
        const ColorValue c = ColorValue::oklch({0.6, 0.12, h}, 0.5).withSource(ColorProfile::displayP3);
        // A step of 2 overshoots the lightness range from 0.6 in either direction. The zero
        // tolerance demands exact white or black, with alpha kept and the Display P3 source
        // replaced.
        expectSameColor(c.lightened(2), ColorValue(1, 1, 1, 0.5), 0);
        expectSameColor(c.lightened(-2), ColorValue(0, 0, 0, 0.5), 0);
    }
}

TEST(DerivedColors, Lightened) {
    // Chroma this low stays inside sRGB at the new lightness, so no mapping interferes and the
    // tolerances can be tight. Hue gets a wider one because a component error e turns it by
    // roughly e / 0.03 radians.
    const ColorValue grey = ColorValue::oklch({0.5, 0.03, 120}).withSource(ColorProfile::displayICC);
    const ColorValue lighter = grey.lightened(0.1);
    EXPECT_NEAR(lighter.oklch().l, 0.6, 1e-6);
    EXPECT_NEAR(lighter.oklch().c, 0.03, 1e-6);
    EXPECT_NEAR(lighter.oklch().h, 120, 1e-3);
    EXPECT_EQ(lighter.source, ColorProfile::sRGB);
    // Out of gamut at the new lightness: mapped, lightness kept within the JND.
    const ColorValue blue = ColorValue::sRGB8(13, 117, 238);
    const ColorValue lighterBlue = blue.lightened(0.1);
    EXPECT_TRUE(lighterBlue.isInSRGBGamut());
    EXPECT_NEAR(lighterBlue.oklch().l, blue.oklch().l + 0.1, 0.02);
    EXPECT_NEAR(grey.lightened(-0.2).oklch().l, 0.3, 1e-6);
}
