// Step labels, base step and names of generated scales and design systems.

#include "Color/CSSColorParser.h"
#include "State/ScaleRules.h"

#include <gtest/gtest.h>

namespace tessik {
namespace {

ColorValue css(const char* text) {
    return *CSSColorParser::parse(QString::fromLatin1(text));
}

TEST(ScaleRules, LabelsForEveryKindOfCount) {
    struct Case {
        int count;
        const char* labels;
    } cases[] = {
        {0, ""},
        {1, "100"},
        {2, "100 900"},
        {3, "100 500 900"},
        {4, "100 350 650 900"},
        {5, "100 300 500 700 900"},
        {6, "100 250 400 600 750 900"},
        {7, "100 250 350 500 650 750 900"},
        {8, "100 200 350 450 550 650 800 900"},
        {9, "100 200 300 400 500 600 700 800 900"},
        {10, "50 100 200 300 400 500 600 700 800 900"},
        {11, "50 100 200 300 400 500 600 700 800 900 950"},
        {12, "50 100 200 300 400 500 600 700 800 900 950 1000"},
        {13, "100 150 250 300 350 450 500 550 650 700 750 850 900"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleRules::labels(c.count).join(u' '), QString::fromLatin1(c.labels)) << c.count;

    // From 18 steps on, rounding repeats values and the raising rule runs past 900.
    EXPECT_TRUE(ScaleRules::labels(18).join(u' ').endsWith(QLatin1String("850 900 950")));
    EXPECT_TRUE(ScaleRules::labels(20).join(u' ').endsWith(QLatin1String("950 1000 1050")));
    EXPECT_EQ(ScaleSteps::names(), ScaleRules::labels(11));
}

TEST(ScaleRules, NearestStepByLightnessLowerIndexOnTies) {
    const ColorValue grey = ColorValue::oklch({0.5, 0, 0});
    const ColorValue lighter = ColorValue::oklch({0.6, 0, 0});
    const ColorValue darker = ColorValue::oklch({0.4, 0, 0});
    EXPECT_EQ(ScaleRules::nearestStep(grey, {lighter, darker}), 0);
    EXPECT_EQ(ScaleRules::nearestStep(grey, {lighter, grey, darker}), 1);
    EXPECT_EQ(ScaleRules::nearestStep(grey, {}), 0);
    EXPECT_EQ(ScaleRules::nearestStep(grey, {darker}), 0);

    // The base of a generated scale lies on one of its steps.
    const ColorValue blue = css("#3366ff");
    const auto colors = ScaleRules::scaleColors(blue, 11, ScaleRange::full);
    ASSERT_EQ(colors.size(), 11u);
    const int step = ScaleRules::nearestStep(blue, colors);
    for (int i = 0; i < 11; ++i)
        EXPECT_LE(std::abs(colors[step].oklch().l - blue.oklch().l),
                  std::abs(colors[i].oklch().l - blue.oklch().l));
}

TEST(ScaleRules, ScaleAndSystemNames) {
    const ColorValue steel = css("steelblue");
    EXPECT_EQ(ScaleRules::scaleName(QString(), steel), "Steelblue");
    EXPECT_EQ(ScaleRules::scaleName(" \t ", steel), "Steelblue");
    EXPECT_EQ(ScaleRules::scaleName("\u00a0 Brand\t", steel), "Brand");
    EXPECT_EQ(ScaleRules::scaleName("\nBrand\u2028", steel), "Brand");
    EXPECT_EQ(ScaleRules::capitalized("light SKY blue"), "Light Sky Blue");

    EXPECT_EQ(ScaleRules::systemName(QString(), {}), "System");
    EXPECT_EQ(ScaleRules::systemName(" Mine ", {steel}), "Mine");
    const QString fromFirst = ScaleRules::systemName(QString(), {css("#ff0000"), css("#0000ff")});
    EXPECT_EQ(fromFirst, ScaleRules::systemName(QString(), {css("#ff0000"), css("#00ff00")}));
    EXPECT_TRUE(fromFirst.endsWith(QLatin1String(" system")));
    EXPECT_NE(fromFirst, ScaleRules::systemName(QString(), {css("#0000ff")}));
}

TEST(ScaleRules, ScalePaletteIsNewEachTime) {
    const ColorValue base = css("tomato");
    const Palette a = ScaleRules::scalePalette(base, 5, ScaleRange::soft, QString());
    const Palette b = ScaleRules::scalePalette(base, 5, ScaleRange::soft, QString());
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.name, "Tomato");
    EXPECT_FALSE(a.recipe);
    EXPECT_TRUE(a.children.isEmpty());
    ASSERT_EQ(a.swatches.size(), 5);
    ASSERT_EQ(b.swatches.size(), 5);
    const auto colors = ScaleRules::scaleColors(base, 5, ScaleRange::soft);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NE(a.swatches[i].id, b.swatches[i].id);
        EXPECT_EQ(a.swatches[i].name, ScaleRules::labels(5)[i]);
        EXPECT_EQ(a.swatches[i].color, b.swatches[i].color);
        EXPECT_EQ(a.swatches[i].color, colors[std::size_t(i)]);
    }
}

} // namespace
} // namespace tessik
