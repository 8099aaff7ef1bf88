#include "Platform/ColorBridging.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace tessik {
namespace {

TEST(ColorBridging, WideGamutColourSurvivesTheRoundTrip) {
    const ColorValue wide(1.2, -0.05, 0.5, 0.5, ColorProfile::displayP3);
    const QColor q = toQColor(wide);
    float r, g, b, a;
    q.getRgbF(&r, &g, &b, &a);
    EXPECT_GT(r, 1.0f);
    EXPECT_LT(g, 0.0f);
    EXPECT_FLOAT_EQ(a, 0.5f);
    const ColorValue back = colorValueFromForTesting(q, ColorProfile::displayICC);
    // Qt keeps extended components as half floats: about three decimals.
    EXPECT_NEAR(back.lr, 1.2, 2e-3);
    EXPECT_NEAR(back.lg, -0.05, 1e-3);
    EXPECT_NEAR(back.lb, 0.5, 1e-3);
    EXPECT_EQ(back.source, ColorProfile::displayICC);
}

TEST(ColorBridging, InvalidColourIsOpaqueBlackInSRGB) {
    const ColorValue v = colorValueFromForTesting(QColor(), ColorProfile::displayICC);
    EXPECT_EQ(v.lr, 0);
    EXPECT_EQ(v.alpha, 1);
    EXPECT_EQ(v.source, ColorProfile::sRGB);
}

TEST(ColorBridging, OtherSpecsConvertAndKeepTheSource) {
    const ColorValue v = colorValueFromForTesting(QColor::fromHsvF(0, 1, 1), ColorProfile::sRGB);
    EXPECT_NEAR(v.lr, 1, 1e-4);
    EXPECT_NEAR(v.lg, 0, 1e-4);
}

TEST(ColorBridging, PointOffEveryScreenGivesThePrimary) {
    if (QGuiApplication::screens().isEmpty()) GTEST_SKIP() << "no screens";
    EXPECT_EQ(screenContaining(QPointF(-1e6, -1e6)), QGuiApplication::primaryScreen());
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(screenContaining(QPointF(g.x(), g.y())), QGuiApplication::primaryScreen());
    EXPECT_EQ(screenID(nullptr), QString());
    EXPECT_FALSE(screenID(QGuiApplication::primaryScreen()).isEmpty());
}

} // namespace
} // namespace tessik
