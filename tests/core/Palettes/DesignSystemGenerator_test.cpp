/*
 * Checks how scales of ten shades are generated from seed colours. Hue slots are spread evenly
 * round the circle from the first seed's hue, later seeds claim free slots near their own hue, and
 * a shared lightness curve and chroma shape fill in the shades; a seed that has a slot then
 * replaces one shade exactly. The first tests cover the parts alone: fit, curves, hue names,
 * nearest step and peak chroma. The later ones use those same functions to work out what the whole
 * generation must return.
 */
#include "Palettes/DesignSystemGenerator.h"

#include "Color/CSSColorParser.h"
#include "Color/NamedColors.h"

#include <gtest/gtest.h>

#include <QSet>
#include <cmath>
#include <numbers>
#include <thread>

using namespace tessik;
using namespace tessik::DesignSystemGenerator;

namespace {

// Lightness and chroma come back from oklch() just to rounding, so the tests below compare with a
// tolerance or read the value back first.
ColorValue fromOKLCH(double l, double c, double h) {
    const double r = h * std::numbers::pi / 180;
    return ColorValue::oklab({l, c * std::cos(r), c * std::sin(r)});
}

// Step names are fixed to tailwind here; a test that needs others sets them on the result, as
// PaletteTree does.
Spec spec(std::vector<ColorValue> seeds, int hueCount, Curve curve = Curve::sevranta, bool neutrals = false,
          Gamut gamut = Gamut::sRGB, ScaleRange range = ScaleRange::full) {
    Spec s;
    s.seeds = std::move(seeds);
    s.hueCount = hueCount; // set directly, like a decoded spec, so no clamping
    s.curve = curve;
    s.steps = StepNaming::tailwind;
    s.neutrals = neutrals;
    s.gamut = gamut;
    s.range = range;
    return s;
}

// The shorter way round the circle, in degrees: 350 and 10 differ by 340 directly and by 20 across
// 0. Both hues are normalised first, so sums past 360 can be passed in.
double hueDistance(double a, double b) {
    const double d = std::abs(normalizeHue(a) - normalizeHue(b));
    return std::min(d, 360 - d);
}

const ColorValue kBlue500 = ColorValue::sRGB8(13, 117, 238);

} // namespace

TEST(DesignSystemGeneratorTest, FittedModelComesFromTheChromaticScales) {
    const Fit& fit = Fit::shared();
    // Compares addresses, because a second copy with equal values would pass a comparison by
    // value.
    EXPECT_EQ(&fit, &Fit::shared());
    for (int k = 1; k < 10; ++k)
        EXPECT_LT(fit.lightness[k], fit.lightness[k - 1]) << k;
    EXPECT_GT(fit.lightness[0], 0.9);
    EXPECT_LT(fit.lightness[9], 0.4);
    // Each scale's shape peaks at 1, so the average never exceeds 1 and some step comes close.
    double top = 0;
    for (double s : fit.chromaShape) {
        EXPECT_GT(s, 0);
        EXPECT_LE(s, 1);
        top = std::max(top, s);
    }
    EXPECT_GT(top, 0.8);
    EXPECT_GT(fit.peakChroma, 0.1);
    EXPECT_LT(fit.peakChroma, 0.3);
    EXPECT_EQ(lightness(Curve::sevranta), std::vector<double>(fit.lightness.begin(), fit.lightness.end()));
}

TEST(DesignSystemGeneratorTest, FittedModelIsBuiltOnceAcrossThreads) {
    std::vector<const Fit*> seen(4);
    std::vector<std::thread> threads;
    // The vector has its full size before any thread starts and each thread writes its own
    // element, so no lock is needed. The elements may be read once all threads are joined.
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &Fit::shared(); });
    for (auto& t : threads)
        t.join();
    for (const Fit* f : seen)
        EXPECT_EQ(f, &Fit::shared());
}

TEST(DesignSystemGeneratorTest, CurveValues) {
    const auto linear = lightness(Curve::linear);
    ASSERT_EQ(linear.size(), 10u);
    // The ends span 0.97 - 0.18 = 0.79. Half of that, 0.395, is the width expected of the "around"
    // range further down.
    EXPECT_DOUBLE_EQ(linear.front(), 0.97);
    EXPECT_DOUBLE_EQ(linear.back(), 0.18);
    EXPECT_EQ(lightness(Curve::tailwind),
              (std::vector<double>{0.971, 0.932, 0.882, 0.809, 0.707, 0.623, 0.546, 0.488, 0.424, 0.379}));
    const auto tent = chromaShape(Curve::linear);
    EXPECT_EQ(tent, chromaShape(Curve::tailwind));
    EXPECT_DOUBLE_EQ(tent.front(), 0.15);
    EXPECT_DOUBLE_EQ(tent.back(), 0.15);
    // Ten steps have no middle one, so the tent's peak is shared by steps 4 and 5.
    EXPECT_DOUBLE_EQ(tent[4], tent[5]);
    EXPECT_EQ(*std::max_element(tent.begin(), tent.end()), tent[4]);
}

TEST(DesignSystemGeneratorTest, HueNames) {
    // Hues outside the circle wrap: -10 is read as 350 and 730 as 10. NaN gets the name of hue 0,
    // so a hue that cannot be worked out still has a name.
    const std::pair<double, const char*> cases[] = {
        {16, "Rose"},  {20.5, "Rose"}, {-10, "Pink"}, {0, "Pink"},      {360, "Pink"},   {185, "Teal"},
        {260, "Blue"}, {730, "Rose"},  {NAN, "Pink"}, {322, "Fuchsia"}, {100, "Yellow"}, {140, "Lime"},
    };
    for (const auto& [hue, name] : cases)
        EXPECT_EQ(hueName(hue), name) << hue;
}

TEST(DesignSystemGeneratorTest, NearestStep) {
    // With no curve to search the answer is 5, an index that an empty list does not have, so
    // callers must not use it on that list unchecked.
    EXPECT_EQ(nearestStep(kBlue500, {}), 5);
    EXPECT_EQ(nearestStep(kBlue500, {0.3}), 0);
    // Read back through the same conversion that nearestStep sees, which puts the two middle
    // entries equally far above and below the colour.
    const double l = fromOKLCH(0.5, 0, 0).oklch().l;
    EXPECT_EQ(nearestStep(fromOKLCH(0.5, 0, 0), {0.9, l + 0.1, l - 0.1, 0.1}),
              1); // a tie goes to the lower index
    // 0.52 is 0.02 away and 0.49 is 0.01 away, so index 3 wins although 0.52 comes first.
    EXPECT_EQ(nearestStep(fromOKLCH(0.5, 0, 0), {0.9, 0.7, 0.52, 0.49, 0.1}), 3);
}

TEST(DesignSystemGeneratorTest, LightnessCurvePerRange) {
    const ColorValue pale = fromOKLCH(0.95, 0.02, 100);
    const auto around =
        lightnessCurve(spec({pale}, 1, Curve::linear, false, Gamut::sRGB, ScaleRange::around), pale);
    ASSERT_EQ(around.size(), 10u);
    // Centred on 0.95, a window 0.395 wide would start at 1.1475. It is moved down whole until it
    // starts at 0.97, so it ends at 0.575 and keeps its width.
    EXPECT_NEAR(around.front(), 0.97, 1e-12); // pushed back inside the curve's span
    EXPECT_NEAR(around.back(), 0.97 - 0.395, 1e-12);

    const ColorValue mid = fromOKLCH(0.5, 0.1, 200);
    const auto centred =
        lightnessCurve(spec({mid}, 1, Curve::linear, false, Gamut::sRGB, ScaleRange::around), mid);
    // Here the window fits: 0.395 centred on 0.5 runs from 0.6975 to 0.3025.
    EXPECT_NEAR(centred.front(), 0.5 + 0.395 / 2, 1e-6);
    EXPECT_NEAR(centred.back(), 0.5 - 0.395 / 2, 1e-6);

    EXPECT_EQ(lightnessCurve(spec({mid}, 1, Curve::tailwind), mid), lightness(Curve::tailwind));
    const auto soft =
        lightnessCurve(spec({mid}, 1, Curve::linear, false, Gamut::sRGB, ScaleRange::soft), mid);
    EXPECT_DOUBLE_EQ(soft.front(), 0.97);
    // The soft range keeps the curve's light end and stops at 0.4, where the full curve goes on to
    // 0.18.
    EXPECT_NEAR(soft.back(), 0.4, 1e-12);
}

TEST(DesignSystemGeneratorTest, PeakChroma) {
    const auto shape = chromaShape(Curve::linear);
    const double fitted = Fit::shared().peakChroma;
    EXPECT_EQ(peakChroma(fromOKLCH(0.6, 0.02, 30), 5, shape), fitted); // nearly grey
    EXPECT_EQ(peakChroma(fromOKLCH(0.95, 0.1, 30), 0, shape), fitted); // lightest step
    EXPECT_EQ(peakChroma(fromOKLCH(0.2, 0.1, 30), 9, shape), fitted);  // darkest step
    const ColorValue seed = fromOKLCH(0.6, 0.1, 30);
    // The peak is the seed's chroma divided by the shape at its step, so multiplying by the shape
    // again returns the seed's own chroma there.
    EXPECT_NEAR(peakChroma(seed, 5, shape), seed.oklch().c / shape[5], 1e-12);
    const ColorValue faint = fromOKLCH(0.6, 0.031, 30);
    EXPECT_NEAR(peakChroma(faint, 1, {0, 0.01}), faint.oklch().c / 0.05, 1e-12);  // shape floor 0.05
    EXPECT_NEAR(peakChroma(fromOKLCH(0.6, 0.031, 30), 1, {0, 4.0}), 0.02, 1e-12); // peak floor 0.02
}

TEST(DesignSystemGeneratorTest, EmptySeedsGiveNothingEvenWithNeutrals) {
    EXPECT_TRUE(generate(spec({}, 8, Curve::sevranta, true)).empty());
}

TEST(DesignSystemGeneratorTest, OneSeedEightHues) {
    // A muted seed keeps every step inside sRGB, so the slot hues can be read back exactly.
    const ColorValue seed = fromOKLCH(0.62, 0.05, 30);
    const auto scales = generate(spec({seed}, 8, Curve::tailwind));
    ASSERT_EQ(scales.size(), 8u);
    const double h0 = seed.oklch().h;
    QSet<QString> names;
    for (std::size_t k = 0; k < scales.size(); ++k) {
        ASSERT_EQ(scales[k].colors.size(), 10u);
        EXPECT_EQ(scales[k].seedIndex.has_value(), k == 0);
        EXPECT_LT(hueDistance(scales[k].colors[3].oklch().h, h0 + 45.0 * k), 1e-3) << k;
        // One lightness curve: the same step has the same lightness in every hue.
        for (int i = 0; i < 10; ++i) {
            // The seed keeps its own lightness of 0.62 where the curve has 0.623, which is far
            // beyond the tolerance, so its step is skipped.
            if (k == 0 && i == *scales[0].seedIndex) continue;
            EXPECT_NEAR(scales[k].colors[i].oklch().l, lightness(Curve::tailwind)[i], 1e-6);
        }
        names.insert(scales[k].name);
    }
    EXPECT_EQ(names.size(), 8);
    EXPECT_EQ(scales[0].seedIndex, 5);
    EXPECT_EQ(scales[0].colors[5], seed);
}

TEST(DesignSystemGeneratorTest, SeedsClaimTheNearestFreeSlot) {
    // Greys have hue 0 exactly: the slots lie at 0, 90, 180 and 270, and a grey second seed is exactly
    // 90 degrees from slots 1 and 3. The tie goes to slot 1, which then takes the seed's own hue.
    const ColorValue primary = ColorValue::sRGB8(128, 128, 128);
    const ColorValue second = ColorValue::sRGB8(200, 200, 200);
    const ColorValue third = fromOKLCH(0.5, 0.1, 250);
    const auto scales = generate(spec({primary, second, third}, 4, Curve::linear));
    ASSERT_EQ(scales.size(), 4u);
    ASSERT_TRUE(scales[1].seedIndex.has_value());
    EXPECT_EQ(scales[1].colors[static_cast<std::size_t>(*scales[1].seedIndex)], second);
    EXPECT_LT(hueDistance(scales[1].colors[9].oklch().h, 0), 5); // the seed's hue, not the slot's 90
    ASSERT_TRUE(scales[3].seedIndex.has_value());                // 250 is nearest the slot at 270
    EXPECT_EQ(scales[3].colors[static_cast<std::size_t>(*scales[3].seedIndex)], third);
    EXPECT_FALSE(scales[2].seedIndex.has_value());

    // More seeds than slots: the extra ones are ignored.
    const ColorValue extra = fromOKLCH(0.5, 0.1, 10);
    // Three slots lie at 0, 120 and 240. The grey is 120 degrees from both free ones and takes the
    // first, and hue 250 takes the slot at 240, which leaves nothing for the fourth seed.
    const auto three = generate(spec({primary, second, third, extra}, 3, Curve::linear));
    ASSERT_EQ(three.size(), 3u);
    for (const Scale& s : three)
        EXPECT_EQ(std::count(s.colors.begin(), s.colors.end(), extra), 0);

    const auto one = generate(spec({kBlue500, second, third}, 1));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].colors[static_cast<std::size_t>(*one[0].seedIndex)], kBlue500);
}

TEST(DesignSystemGeneratorTest, SeedChromaIsMatchedAtItsStepAndEasesBack) {
    const ColorValue seed = fromOKLCH(0.62, 0.05, 30);
    // The slots lie at 30 and 210, so the second seed, at 200, claims slot 1.
    const auto scales = generate(spec({seed, fromOKLCH(0.62, 0.03, 200)}, 2, Curve::tailwind));
    ASSERT_EQ(scales.size(), 2u);
    const auto shape = chromaShape(Curve::tailwind);
    // The second seed's step 5 is replaced by the seed; three steps away the chroma is the model's again.
    const double peak = peakChroma(scales[1].colors[5], 5, shape);
    EXPECT_NEAR(scales[1].colors[2].oklch().c, peak * shape[2], 1e-6);
    EXPECT_NEAR(scales[1].colors[8].oklch().c, peak * shape[8], 1e-6);
}

TEST(DesignSystemGeneratorTest, NamingCollisionsFallBackToCSSNamesThenNumbers) {
    const std::vector<ColorValue> seeds{fromOKLCH(0.6, 0.15, 262), fromOKLCH(0.6, 0.15, 263),
                                        fromOKLCH(0.6, 0.15, 264)};
    // Slots at 262, 22 and 142 would have different hue names, but the later seeds bring their own
    // hues of 263 and 264 with them, so all three scales ask for "Blue".
    const auto scales = generate(spec(seeds, 3, Curve::tailwind));
    ASSERT_EQ(scales.size(), 3u);
    EXPECT_EQ(scales[0].name, "Blue");
    const QString css1 = NamedColors::nearest(scales[1].colors[5]).name;
    const QString css2 = NamedColors::nearest(scales[2].colors[5]).name;
    // A condition of the test more than a result: the numbered name comes up only when both shades
    // have the same nearest CSS colour.
    ASSERT_EQ(css1, css2);
    const QString capitalised = css1.left(1).toUpper() + css1.mid(1);
    EXPECT_EQ(scales[1].name, capitalised);
    EXPECT_EQ(scales[2].name, capitalised + " 2");

    // Four of them: the count goes on from the same candidate, never "X 2 2".
    const auto four =
        generate(spec({seeds[0], seeds[1], seeds[2], fromOKLCH(0.6, 0.15, 265)}, 4, Curve::tailwind));
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[3].name, capitalised + " 3");
}

TEST(DesignSystemGeneratorTest, NeutralsComeFirstAndStayOutOfNaming) {
    const auto scales = generate(spec({kBlue500}, 2, Curve::sevranta, true));
    // Two hues and two neutrals; hueCount does not include the neutrals.
    ASSERT_EQ(scales.size(), 4u);
    EXPECT_EQ(scales[0].name, "Gray");
    EXPECT_EQ(scales[1].name, "Slate");
    EXPECT_FALSE(scales[0].seedIndex.has_value());
    EXPECT_FALSE(scales[1].seedIndex.has_value());
    const auto curve = lightness(Curve::sevranta);
    const auto shape = chromaShape(Curve::sevranta);
    for (int i = 0; i < 10; ++i) {
        const OKLCH gray = scales[0].colors[i].oklch();
        const OKLCH slate = scales[1].colors[i].oklch();
        EXPECT_NEAR(gray.l, curve[i], 1e-6);
        EXPECT_NEAR(gray.c, 0.003, 1e-6);
        // Slate's chroma follows the shape, from a floor of 0.012 up to 0.026 where the shape is
        // 1, while Gray stays at 0.003 throughout.
        EXPECT_NEAR(slate.c, 0.012 + 0.014 * shape[i], 1e-6);
        EXPECT_LT(hueDistance(slate.h, kBlue500.oklch().h), 0.01);
    }
    EXPECT_EQ(scales[2].name, hueName(scales[2].colors[5].oklch().h));
}

TEST(DesignSystemGeneratorTest, HueCountEdges) {
    // Zero hues still give the two neutrals, as long as there is a seed. A negative count behaves
    // like zero.
    EXPECT_EQ(generate(spec({kBlue500}, 0, Curve::sevranta, true)).size(), 2u);
    EXPECT_TRUE(generate(spec({kBlue500}, 0)).empty());
    EXPECT_TRUE(generate(spec({kBlue500}, -3)).empty());
    const auto thirty = generate(spec({kBlue500}, 30));
    ASSERT_EQ(thirty.size(), 30u);
    QSet<QString> names;
    for (const Scale& s : thirty)
        names.insert(s.name);
    EXPECT_EQ(names.size(), 30);
}

TEST(DesignSystemGeneratorTest, AHugeDecodedHueCountIsBounded) {
    // A stored or bridge-supplied spec is decoded unclamped; generation still stops at a sane number.
    const ColorValue muted = fromOKLCH(0.62, 0.05, 30);
    QJsonObject json = spec({muted}, 1, Curve::tailwind).toJSON();
    // Written into the JSON directly, as a stored file could hold it. Decoding keeps the number as
    // it is, and the limit takes effect in generate().
    json["hueCount"] = 5000000;
    const auto decoded = Spec::fromJSON(json);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->hueCount, 5000000);
    const auto scales = generate(*decoded);
    ASSERT_EQ(scales.size(), static_cast<std::size_t>(maxGeneratedHueScales));
    // The slots are spread evenly over the circle of the scales actually made.
    EXPECT_NEAR(hueDistance(scales[1].colors[3].oklch().h, scales[0].colors[3].oklch().h),
                360.0 / maxGeneratedHueScales, 1e-3);
}

TEST(DesignSystemGeneratorTest, AHueCountBeyondIntReadsAsTheLargest) {
    // A count no 32-bit integer holds must not make the stored design system (and the palette
    // recipe holding it) unreadable.
    QJsonObject json = spec({ColorValue::sRGB8(13, 117, 238)}, 1, Curve::tailwind).toJSON();
    json["hueCount"] = qint64(1) << 40;
    const auto decoded = Spec::fromJSON(json);
    ASSERT_TRUE(decoded.has_value());
    // The value is held at the largest int and not cut to 32 bits: the low 32 bits of 2^40 are all
    // zero, so a plain cut would read as no hues.
    EXPECT_EQ(decoded->hueCount, std::numeric_limits<int>::max());
    EXPECT_EQ(generate(*decoded).size(), static_cast<std::size_t>(maxGeneratedHueScales));
}

TEST(DesignSystemGeneratorTest, GreyPrimaryUsesHueZeroAndTheFittedPeak) {
    const ColorValue grey = ColorValue::sRGB8(120, 120, 120);
    const auto scales = generate(spec({grey}, 4, Curve::tailwind));
    ASSERT_EQ(scales.size(), 4u);
    const double fitted = Fit::shared().peakChroma;
    const auto shape = chromaShape(Curve::tailwind);
    // Step 0 is pale enough to stay inside sRGB at every hue: hue 90 there shows the slot spacing from 0.
    EXPECT_NEAR(scales[1].colors[0].oklch().c, fitted * shape[0], 1e-6);
    // Four hues starting from 0 are 90 degrees apart, so scale 1 shows both the spacing and that a
    // grey counts as hue 0.
    EXPECT_LT(hueDistance(scales[1].colors[0].oklch().h, 90), 1e-6);
}

TEST(DesignSystemGeneratorTest, DisplayP3KeepsWideColoursAndTheSeedStaysExact) {
    const ColorValue p3Red = ColorValue::displayP3(1, 0, 0);
    const auto p3 = generate(spec({kBlue500}, 6, Curve::sevranta, false, Gamut::displayP3));
    bool outsideSRGB = false;
    for (const Scale& s : p3) {
        for (const ColorValue& c : s.colors) {
            EXPECT_TRUE(c.isInP3Gamut());
            // Collected over all scales, because not every shade has to lie outside sRGB; one is
            // enough to show that colours were not held to the smaller gamut.
            outsideSRGB = outsideSRGB || !c.isInSRGBGamut();
        }
    }
    EXPECT_TRUE(outsideSRGB);

    const auto srgb = generate(spec({p3Red}, 3, Curve::sevranta, false, Gamut::sRGB));
    ASSERT_TRUE(srgb[0].seedIndex.has_value());
    const std::size_t h = static_cast<std::size_t>(*srgb[0].seedIndex);
    EXPECT_EQ(srgb[0].colors[h], p3Red);
    EXPECT_FALSE(srgb[0].colors[h].isInSRGBGamut());
    for (std::size_t i = 0; i < 10; ++i) {
        // Gamut mapping applies to the generated shades; the seed is put in as given, even when it
        // lies outside the gamut asked for.
        if (i != h) {
            EXPECT_TRUE(srgb[0].colors[i].isInSRGBGamut()) << i;
        }
    }
}

TEST(DesignSystemGeneratorTest, TranslucentSeedIsKeptAsItStands) {
    const ColorValue seed = kBlue500.withAlpha(0.5);
    const auto scales = generate(spec({seed}, 1));
    EXPECT_EQ(scales[0].colors[static_cast<std::size_t>(*scales[0].seedIndex)], seed);
    // The seed's alpha of 0.5 stays on its own step, and the shade generated at step 0 is opaque.
    EXPECT_EQ(scales[0].colors[0].alpha, 1.0);
}

TEST(DesignSystemGeneratorTest, PaletteTree) {
    Spec s = spec({kBlue500}, 3, Curve::sevranta, true);
    s.steps = StepNaming::hundreds;
    const Palette p = palette(s, "Brand");
    EXPECT_EQ(p.name, "Brand");
    EXPECT_EQ(p.note, QString::fromUtf8(
                          "3 hues \u00d7 10 shades on one shared lightness curve. Generated by Tessik."));
    EXPECT_TRUE(p.swatches.isEmpty());
    // Three hues and two neutrals, though the note above speaks of 3 hues because it counts
    // without the neutrals.
    ASSERT_EQ(p.children.size(), 5);
    ASSERT_TRUE(p.recipe.has_value());
    // Has to stop the test on failure, since std::get throws when the variant holds another type.
    ASSERT_TRUE(std::holds_alternative<Spec>(p.recipe->value));
    EXPECT_EQ(std::get<Spec>(p.recipe->value), s);
    // A second run, so comparing the children with it relies on equal specs giving equal scales in
    // the same order, which the last test checks.
    const auto scales = generate(s);
    for (qsizetype i = 0; i < p.children.size(); ++i) {
        const Palette& child = p.children[i];
        EXPECT_EQ(child.name, scales[static_cast<std::size_t>(i)].name);
        EXPECT_FALSE(child.recipe.has_value());
        ASSERT_EQ(child.swatches.size(), 10);
        EXPECT_EQ(child.swatches[0].name, "100");
        EXPECT_EQ(child.swatches[9].name, "1000");
        EXPECT_EQ(child.swatches[9].color, scales[static_cast<std::size_t>(i)].colors[9]);
    }
    EXPECT_NE(p.children[0].id, p.children[1].id);
}

TEST(DesignSystemGeneratorTest, SameSpecSameScalesAcrossCallsAndThreads) {
    const Spec s = spec({kBlue500, fromOKLCH(0.7, 0.12, 140)}, 12, Curve::sevranta, true, Gamut::sRGB,
                        ScaleRange::around);
    const auto first = generate(s);
    EXPECT_EQ(generate(s), first);
    std::vector<Scale> a, b;
    // Both threads read the same spec and write to separate vectors. The joins must come before
    // the comparisons, and before the captured locals go out of scope.
    std::thread t1([&] { a = generate(s); });
    std::thread t2([&] { b = generate(s); });
    t1.join();
    t2.join();
    EXPECT_EQ(a, first);
    EXPECT_EQ(b, first);
}
