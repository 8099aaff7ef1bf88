/*
 * Checks the colour conversions in both directions. Hand-picked colours come first, from the
 * transfer curve and the scalar helpers up to the single colour spaces, compared exactly where the
 * result has one fixed value and by tolerance elsewhere. The fixture then reads a JSON array whose
 * entries hold one colour in several spaces. One of its tests builds each colour from its input
 * and compares the accessors, while the other feeds the stored triples back through the
 * constructors and expects the same linear components.
 */
#include "Color/ColorValue.h"
#include "Color/FastConversions.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace tessik;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// EXPECT rather than ASSERT, so one call reports a failure on each channel that is off. A NaN
// component fails at any tolerance, because its difference is never within the limit.
void expectNear(const RGB& actual, const RGB& expected, double tolerance) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
}
} // namespace

TEST(Transfer, KeepsTheSign) {
    // The samples cover the linear segment near zero, the join at 0.04045, the power curve, and a
    // value above 1. Equality is exact, so a negative input has to mirror the positive one bit for
    // bit.
    for (double x : {0.01, 0.04045, 0.5, 1.0, 1.7})
        EXPECT_EQ(Transfer::srgbToLinear(-x), -Transfer::srgbToLinear(x)) << x;
    // -0.0 compares equal to 0.0, so only the sign bit can show that zero came back negative.
    EXPECT_FALSE(std::signbit(Transfer::srgbToLinear(0.0)));
    // Worked from the power branch: ((0.5 + 0.055) / 1.055) ^ 2.4 = 0.21404...
    EXPECT_NEAR(Transfer::srgbToLinear(0.5), 0.21404114048223255, 1e-15);
}

TEST(Transfer, RoundTripsAcrossTwoUnitsEitherSide) {
    // The two branches of the curve do not quite meet just below +-0.04045;
    // that sliver is left out.
    for (int i = -20000; i <= 20000; ++i) {
        // Dividing an integer counter keeps each x next to its decimal value, so 404 gives 0.0404.
        // Adding 0.0001 over and over would let rounding errors pile up.
        const double x = i / 10000.0;
        if (std::fabs(std::fabs(x) - 0.04045) < 1e-7) continue;
        ASSERT_NEAR(Transfer::linearToSRGB(Transfer::srgbToLinear(x)), x, 1e-12) << x;
    }
}

TEST(ColorHelpers, Clamped01NormalizeHueAndRounding) {
    // NaN has to map to a definite bound, since a plain min and max may let it through depending
    // on argument order.
    EXPECT_EQ(clamped01(kNaN), 0);
    EXPECT_EQ(clamped01(-0.5), 0);
    EXPECT_EQ(clamped01(1.5), 1);
    EXPECT_EQ(clamped01(0.25), 0.25);

    EXPECT_EQ(normalizeHue(-30), 330);
    EXPECT_EQ(normalizeHue(720), 0);
    EXPECT_EQ(normalizeHue(kNaN), 0);
    EXPECT_EQ(normalizeHue(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(normalizeHue(370.5), 10.5);
    // Adding 360 to -1e-20 rounds to exactly 360.0 in a double, which lies outside the half-open
    // range 0 to 360. The test therefore checks the range and accepts whichever value inside it
    // comes back.
    const double tiny = normalizeHue(-1e-20);
    EXPECT_GE(tiny, 0);
    EXPECT_LT(tiny, 360);
}

TEST(ColorSpaces, WhiteGreyAndBlue) {
    const OKLCH white = ColorValue::white().oklch();
    EXPECT_NEAR(white.l, 1, 1e-7);
    EXPECT_NEAR(white.c, 0, 1e-7);
    // Rounding can leave white with a tiny chroma whose angle is meaningless, so the hue has to be
    // exactly 0 and not merely small.
    EXPECT_EQ(white.h, 0);
    EXPECT_NEAR(ColorValue::white().lab().l, 100, 1e-5);
    EXPECT_TRUE(ColorValue::white().isInSRGBGamut());

    const OKLCH blue = ColorValue::sRGB8(13, 117, 238).oklch();
    EXPECT_NEAR(blue.l, 0.58, 0.01);
    EXPECT_NEAR(blue.c, 0.20, 0.01);
    EXPECT_NEAR(blue.h, 257, 1);

    const ColorValue grey = ColorValue::sRGB8(128, 128, 128);
    // The outer parentheses are needed because the preprocessor would otherwise split the braced
    // values at their commas.
    EXPECT_EQ(grey.hsl(), (HSL{0, 0, 128.0 / 255}));
    EXPECT_EQ(grey.hsb(), (HSB{0, 0, 128.0 / 255}));
    EXPECT_EQ(grey.oklch().h, 0);
}

TEST(ColorSpaces, HSLAndHSBConstructorsWrapAndClamp) {
    const ColorValue green = ColorValue::hsl({120, 1, 0.5});
    // 480 - 360 = 120, the same green. Saturation is clamped instead of wrapped, so 2 acts as 1
    // below.
    EXPECT_EQ(ColorValue::hsl({480, 1, 0.5}), green);
    EXPECT_EQ(ColorValue::hsl({120, 2, 0.5}), green);
    EXPECT_EQ(ColorValue::hsl({kNaN, 1, 0.5}), ColorValue::hsl({0, 1, 0.5}));
    EXPECT_EQ(green.rgb8(), (std::array<int, 3>{0, 255, 0}));
    // -60 wraps to 300, which is magenta. In the next check a NaN brightness counts as 0 and gives
    // black, with no tolerance allowed.
    expectNear(ColorValue::hsb({-60, 1, 1}).srgb(), {1, 0, 1}, 1e-12);
    expectNear(ColorValue::hsb({200, 0.5, kNaN}).srgb(), {0, 0, 0}, 0);
}

TEST(ColorSpaces, GamutToleranceIsOneMillionth) {
    // 1.0000005 is over by 0.0000005 and passes, while 1.000002 is over by twice the tolerance and
    // fails. The same margin applies below 0.
    EXPECT_TRUE(ColorValue::sRGB(1.0000005, 0, 0).isInSRGBGamut());
    EXPECT_FALSE(ColorValue::sRGB(1.000002, 0, 0).isInSRGBGamut());
    EXPECT_TRUE(ColorValue::sRGB(-0.0000005, 0, 1).isInSRGBGamut());
    EXPECT_FALSE(ColorValue::sRGB(0, -0.000002, 0).isInSRGBGamut());
    EXPECT_TRUE((RGB{1.05, 0, 0}.isInGamut(0.1)));
    // A NaN channel has to be reported as out of gamut, which a test written as "not below and not
    // above" would miss.
    EXPECT_FALSE((RGB{kNaN, 0, 0}.isInGamut()));
}

TEST(ColorSpaces, DisplayP3) {
    const ColorValue red = ColorValue::displayP3(1, 0, 0);
    expectNear(red.displayP3(), {1, 0, 0}, 1e-12);
    EXPECT_TRUE(red.isInP3Gamut());
    // P3 red lies outside sRGB, and it shows as red above 1 with the other two below 0. Clamping
    // any of them would also break the exact way back to P3 checked above.
    EXPECT_GT(red.srgb().r, 1);
    EXPECT_LT(red.srgb().g, 0);
    EXPECT_LT(red.srgb().b, 0);
    EXPECT_FALSE(ColorValue::displayP3(1.01, 0, 0).isInP3Gamut());
}

TEST(ColorSpaces, CMYK) {
    // With k = 1 the usual formula divides by 1 - k = 0, so black needs its own answer of zero
    // inks.
    EXPECT_EQ(ColorValue::black().cmyk(), (CMYK{0, 0, 0, 1}));
    expectNear(ColorValue::cmyk({0, 1, 1, 0}).srgb(), {1, 0, 0}, 1e-12);
    // k = 1 - 0.8 = 0.2, then c = (0.8 - 0.2) / 0.8 = 0.75 and m = (0.8 - 0.4) / 0.8 = 0.5.
    const CMYK c = ColorValue::sRGB(0.2, 0.4, 0.8).cmyk();
    EXPECT_NEAR(c.c, 0.75, 1e-9);
    EXPECT_NEAR(c.m, 0.5, 1e-9);
    EXPECT_NEAR(c.y, 0, 1e-9);
    EXPECT_NEAR(c.k, 0.2, 1e-9);
}

TEST(ColorSpaces, PolarFormsKeepTinyChromaButZeroTheHue) {
    // Chroma here is about 0.00007 and the raw angle would be 45 degrees. The hue is dropped to 0
    // but the chroma must stay.
    const LCH lch = FastConversions::labToLCH({50, 0.00005, 0.00005});
    EXPECT_EQ(lch.h, 0);
    EXPECT_GT(lch.c, 0);
    const OKLCH ok = FastConversions::okLabToOKLCH({0.5, 0, -0.000005});
    EXPECT_EQ(ok.h, 0);
    EXPECT_NEAR(FastConversions::okLabToOKLCH({0.5, 0, -0.1}).h, 270, 1e-12);
    // Constructors wrap the hue, NaN included.
    EXPECT_EQ(ColorValue::oklch({0.6, 0.1, kNaN}), ColorValue::oklch({0.6, 0.1, 0}));
    EXPECT_EQ(ColorValue::lch({60, 30, -90}), ColorValue::lch({60, 30, 270}));
}

// Conversions checked against vectors made by an independent colour library
// (tests/data/color/make_reference_vectors.mjs).
class ReferenceVectors : public ::testing::Test {
protected:
    // The function returns a value, so ASSERT cannot be used in it. A file that fails to open
    // marks the test as failed and yields an empty array.
    static QJsonArray load() {
        QFile file(QStringLiteral(TESSIK_TEST_DATA_DIR "/color/reference_vectors.json"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object().value("colors").toArray();
    }
    // Qt returns defaults for absent entries, so a missing key reads as three zeros.
    static std::array<double, 3> triple(const QJsonObject& o, const char* key) {
        const QJsonArray a = o.value(QLatin1String(key)).toArray();
        return {a[0].toDouble(), a[1].toDouble(), a[2].toDouble()};
    }
    static void expectTriple(const std::array<double, 3>& actual, const std::array<double, 3>& expected,
                             double tolerance, const QString& what) {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(actual[i], expected[i], tolerance) << what.toStdString() << " component " << i;
    }
    // Hues are compared only where chroma makes them meaningful, and modulo 360.
    static void expectHue(double actual, double expected, double chroma, double minChroma, double tolerance,
                          const QString& what) {
        if (chroma < minChroma) return;
        double d = std::fmod(std::fabs(actual - expected), 360.0);
        // Takes the short way round the circle: 359.9995 against 0.0003 differs by 359.9992, which
        // folds to 0.0008.
        d = std::min(d, 360 - d);
        EXPECT_LT(d, tolerance) << what.toStdString() << " hue " << actual << " vs " << expected;
    }
};

TEST_F(ReferenceVectors, AccessorsMatch) {
    const QJsonArray colors = load();
    // Stops here if the data did not load, since the loop would otherwise compare nothing.
    ASSERT_GE(colors.size(), 20);
    for (const QJsonValue& v : colors) {
        const QJsonObject o = v.toObject();
        const auto s = triple(o, "srgb");
        const QString what = QStringLiteral("srgb(%1 %2 %3)").arg(s[0]).arg(s[1]).arg(s[2]);
        const auto lin = triple(o, "linear");
        // P3 entries are built from their own input triple, so for them the srgb triple is purely
        // an expected result.
        const ColorValue c = o.value("from").toString() == "displayP3"
                                 ? ColorValue::displayP3(triple(o, "p3Input")[0], triple(o, "p3Input")[1],
                                                         triple(o, "p3Input")[2])
                                 : ColorValue::sRGB(s[0], s[1], s[2]);

        // The stored components come first because the accessors work from them, so an error here
        // tends to explain later ones.
        expectTriple({c.lr, c.lg, c.lb}, lin, 1e-9, what + " linear");
        const RGB e = c.srgb();
        expectTriple({e.r, e.g, e.b}, s, 1e-9, what + " srgb");
        const XYZ x = c.xyz();
        expectTriple({x.x, x.y, x.z}, triple(o, "xyz"), 1e-9, what + " xyz");
        const RGB p3 = c.displayP3();
        expectTriple({p3.r, p3.g, p3.b}, triple(o, "displayP3"), 1e-7, what + " p3");

        const OKLab ok = c.oklab();
        expectTriple({ok.l, ok.a, ok.b}, triple(o, "oklab"), 1e-6, what + " oklab");
        const OKLCH okc = c.oklch();
        const auto refOKLCH = triple(o, "oklch");
        EXPECT_NEAR(okc.l, refOKLCH[0], 1e-6) << what.toStdString();
        EXPECT_NEAR(okc.c, refOKLCH[1], 1e-6) << what.toStdString();
        expectHue(okc.h, refOKLCH[2], refOKLCH[1], 0.001, 1e-3, what + " oklch");

        // Our Lab digits and the reference's Bradford matrix differ in the last
        // places, so agreement is to a few hundred-thousandths of a unit.
        const Lab lab = c.lab();
        expectTriple({lab.l, lab.a, lab.b}, triple(o, "lab"), 2e-4, what + " lab");
        const LCH lch = c.lch();
        const auto refLCH = triple(o, "lch");
        EXPECT_NEAR(lch.l, refLCH[0], 2e-4) << what.toStdString();
        EXPECT_NEAR(lch.c, refLCH[1], 2e-4) << what.toStdString();
        // Lab chroma runs to 100 and beyond where OKLab chroma stays well under 1, hence the
        // larger cut-off of 0.1.
        expectHue(lch.h, refLCH[2], refLCH[1], 0.1, 1e-2, what + " lch");

        // HSL saturation is undefined at lightness 0 and 1, and hue for greys.
        const HSL hsl = c.hsl();
        const auto refHSL = triple(o, "hsl");
        const auto refHSB = triple(o, "hsb");
        if (refHSL[2] > 1e-9 && refHSL[2] < 1 - 1e-9) {
            EXPECT_NEAR(hsl.s, refHSL[1], 1e-9) << what.toStdString();
        }
        EXPECT_NEAR(hsl.l, refHSL[2], 1e-9) << what.toStdString();
        // HSB saturation serves as the chroma measure for both hues, because HSL saturation loses
        // its meaning near black and white.
        expectHue(hsl.h, refHSL[0], refHSB[1], 1e-6, 1e-7, what + " hsl");
        const HSB hsb = c.hsb();
        EXPECT_NEAR(hsb.s, refHSB[1], 1e-9) << what.toStdString();
        EXPECT_NEAR(hsb.b, refHSB[2], 1e-9) << what.toStdString();
        expectHue(hsb.h, refHSB[0], refHSB[1], 1e-6, 1e-7, what + " hsb");
    }
}

TEST_F(ReferenceVectors, ConstructorsInvertTheAccessors) {
    for (const QJsonValue& v : load()) {
        const QJsonObject o = v.toObject();
        const auto lin = triple(o, "linear");
        const QString what = QStringLiteral("linear(%1 %2 %3)").arg(lin[0]).arg(lin[1]).arg(lin[2]);
        // Compares only the linear components, so alpha and source play no part in this test.
        auto check = [&](const ColorValue& c, double tolerance, const char* from) {
            expectTriple({c.lr, c.lg, c.lb}, lin, tolerance, what + " from " + from);
        };
        const auto ok = triple(o, "oklab");
        check(ColorValue::oklab({ok[0], ok[1], ok[2]}), 1e-6, "oklab");
        const auto okc = triple(o, "oklch");
        check(ColorValue::oklch({okc[0], okc[1], okc[2]}), 1e-6, "oklch");
        const auto lab = triple(o, "lab");
        check(ColorValue::lab({lab[0], lab[1], lab[2]}), 1e-5, "lab");
        const auto lch = triple(o, "lch");
        check(ColorValue::lch({lch[0], lch[1], lch[2]}), 1e-5, "lch");
        const auto p3 = triple(o, "displayP3");
        check(ColorValue::displayP3(p3[0], p3[1], p3[2]), 1e-7, "displayP3");
        const auto x = triple(o, "xyz");
        check(ColorValue::xyz({x[0], x[1], x[2]}, 1, ColorProfile::sRGB), 1e-9, "xyz");

        const auto s = triple(o, "srgb");
        // The HSL and HSB constructors clamp, so colours outside 0 to 1 cannot come back through
        // them. These two checks must stay last, as the continue skips whatever follows.
        if (s[0] < 0 || s[1] < 0 || s[2] < 0 || s[0] > 1 || s[1] > 1 || s[2] > 1) continue;
        const auto hsl = triple(o, "hsl");
        check(ColorValue::hsl({hsl[0], hsl[1], hsl[2]}), 1e-9, "hsl");
        const auto hsb = triple(o, "hsb");
        check(ColorValue::hsb({hsb[0], hsb[1], hsb[2]}), 1e-9, "hsb");
    }
}
