/*
 * Pins down the loupe's ring, one colour to a degree packed as 0xRRGGBB: first by exact samples,
 * then by the shape of its brightness, and last by the colour and location lists that must agree
 * with it.
 */
#include "Picker/LoupeChrome.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tessik {
namespace {

TEST(LoupeChrome, RingKeepsTheMeasuredRows) {
    // Samples lie closer together from 132° to 183°, where the colour changes sharply within a few
    // degrees.
    const std::pair<int, std::uint32_t> rows[] = {
        {0, 0xA1A2B4},   {15, 0xBABDCC},  {30, 0xD2D5E2},  {45, 0xE3E6F0},  {60, 0xF5F7FD},  {63, 0xB794B6},
        {73, 0x22243E},  {75, 0x292C45},  {90, 0x7B8094},  {105, 0xADB3C1}, {120, 0x969DAD}, {132, 0x202337},
        {138, 0xF8F5F3}, {144, 0x744937}, {150, 0x825F4B}, {166, 0xE9D9C4}, {171, 0xB8E2F7}, {179, 0xFA6B7A},
        {180, 0xFABF6A}, {183, 0xF8F9FD}, {195, 0xEEF1F8}, {209, 0xB0B6BF}, {225, 0xE1E4EC}, {240, 0xDCDEE6},
        {255, 0xD2D5DD}, {270, 0xCACCD4}, {285, 0xC1C2CB}, {300, 0xBBBCC5}, {315, 0xC3C3CE}, {329, 0x64647A},
        {345, 0x9393A7}, {359, 0x9EA0B3},
    };
    const auto& ring = LoupeChrome::ring();
    for (const auto& [degree, rgb] : rows)
        EXPECT_EQ(ring[degree], rgb) << "degree " << degree;
    // The top byte stays zero, so an entry carries no alpha; the QColor list has to come out
    // opaque all the same.
    for (std::uint32_t value : ring)
        EXPECT_EQ(value >> 24, 0u);
}

TEST(LoupeChrome, RingKeepsItsDarkBandsAndHighlights) {
    const auto& ring = LoupeChrome::ring();
    const auto luma = [&](int degree) {
        // The weights add up to 1, so the result runs from 0 to 255. At 73°, 0x22243E gives about
        // 7.2 + 25.7 + 4.5 = 37.
        const std::uint32_t v = ring[degree];
        return 0.2126 * ((v >> 16) & 0xFF) + 0.7152 * ((v >> 8) & 0xFF) + 0.0722 * (v & 0xFF);
    };
    // The navy band is darkest at 73°, between 68° and 85°.
    for (int d = 68; d <= 85; ++d)
        EXPECT_GE(luma(d), luma(73)) << d;
    // Near-white highlight at 60° and the brightest white from 183° on.
    EXPECT_GT(luma(60), 240);
    for (int d = 183; d <= 192; ++d)
        EXPECT_GT(luma(d), 245) << d;
    // A dip near 209° and near 329° against their surroundings.
    EXPECT_LT(luma(209), luma(195));
    // About 181 at 209°, against 241 at 195° and 228 at 225°.
    EXPECT_LT(luma(209), luma(225));
    EXPECT_LT(luma(329), luma(315));
    EXPECT_LT(luma(329), luma(345));
}

TEST(LoupeChrome, ColoursAndLocationsFollowTheRing) {
    const QList<QColor> colours = LoupeChrome::colors();
    const QList<double> locations = LoupeChrome::locations();
    ASSERT_EQ(colours.size(), 360);
    ASSERT_EQ(locations.size(), 360);
    EXPECT_EQ(colours[73], QColor(0x22, 0x24, 0x3E));
    EXPECT_EQ(colours[73].alpha(), 255);
    EXPECT_DOUBLE_EQ(locations[0], 0);
    EXPECT_DOUBLE_EQ(locations[90], 0.25);
    // A location is degree / 360, so the last one stops short of 1, which would be 0° again.
    EXPECT_DOUBLE_EQ(locations[359], 359 / 360.0);
}

} // namespace
} // namespace tessik
