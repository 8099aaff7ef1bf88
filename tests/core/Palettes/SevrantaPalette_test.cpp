/*
 * Compares the palette that SevrantaPalette::make builds with the constant table it must mirror,
 * scale by scale and shade by shade. One shade is also pinned as plain bytes, which would expose a
 * fault that reading and writing hex text had in common. The last test sets two calls side by
 * side: the ids differ, the colors do not.
 */
#include "Palettes/SevrantaPalette.h"

#include <gtest/gtest.h>

namespace tessik {
namespace {

TEST(SevrantaPalette, MakeHoldsTheWholeTableInOrder) {
    const Palette p = SevrantaPalette::make();
    EXPECT_EQ(p.name, "Sevranta");
    EXPECT_EQ(p.note,
              "Sixteen scales of ten shades on one OKLCH lightness curve, so the same shade number means "
              "the same thing in every hue.");
    EXPECT_TRUE(p.swatches.isEmpty());
    // Must stop the test on a mismatch, as the child index is also used to index the table.
    ASSERT_EQ(p.children.size(), 16);
    EXPECT_EQ(p.children.first().name, "Charcoal");
    EXPECT_EQ(p.children.last().name, "Fuchsia");
    EXPECT_FALSE(p.recipe.has_value());
    EXPECT_FALSE(p.sourcePath.has_value());
    EXPECT_FALSE(p.sortIndex.has_value());

    const QStringList steps = {"50", "100", "200", "300", "400", "500", "600", "700", "800", "900"};
    for (qsizetype c = 0; c < p.children.size(); ++c) {
        const Palette& child = p.children[c];
        // The text is built from pointer and length, so it does not rely on a terminating zero in
        // the table.
        EXPECT_EQ(child.name, QLatin1String(SevrantaPalette::scales[std::size_t(c)].name.data(),
                                            qsizetype(SevrantaPalette::scales[std::size_t(c)].name.size())));
        EXPECT_TRUE(child.children.isEmpty());
        EXPECT_FALSE(child.recipe.has_value());
        ASSERT_EQ(child.swatches.size(), 10) << child.name.toStdString();
        for (qsizetype i = 0; i < 10; ++i) {
            const Swatch& s = child.swatches[i];
            EXPECT_EQ(s.name, steps[i]);
            EXPECT_TRUE(s.note.isEmpty());
            EXPECT_FALSE(s.original.has_value());
            EXPECT_EQ(s.color.source, ColorProfile::sRGB);
            // Every shade reads back as the table's text.
            const auto& hex = SevrantaPalette::scales[std::size_t(c)].hexes[std::size_t(i)];
            EXPECT_EQ(s.color.hex(), QLatin1String(hex.data(), qsizetype(hex.size())));
        }
    }
}

TEST(SevrantaPalette, Blue500IsTheSRGBBytes13_117_238) {
    const Palette p = SevrantaPalette::make();
    const Palette& blue = p.children[5];
    // Guards the fixed index: if the scales were reordered, the test would stop here rather than
    // compare another hue.
    ASSERT_EQ(blue.name, "Blue");
    const Swatch& s500 = blue.swatches[5];
    EXPECT_EQ(s500.name, "500");
    EXPECT_EQ(s500.color.rgb8(), (std::array<int, 3>{13, 117, 238}));
    EXPECT_EQ(s500.color.alpha, 1.0);
}

TEST(SevrantaPalette, EveryCallGivesFreshIdsAndEqualColours) {
    const Palette a = SevrantaPalette::make();
    const Palette b = SevrantaPalette::make();
    // Ids are checked at all three levels: palette, scale and swatch.
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a.children[0].id, b.children[0].id);
    EXPECT_NE(a.children[0].swatches[0].id, b.children[0].swatches[0].id);
    // Sixteen scales of ten shades, flattened into one list.
    ASSERT_EQ(a.allSwatches().size(), 160);
    for (qsizetype i = 0; i < 160; ++i)
        EXPECT_EQ(a.allSwatches()[i].color, b.allSwatches()[i].color);
    // Both times must come from one reading of the clock, since two readings could differ.
    EXPECT_EQ(a.createdAt, a.updatedAt);
}

} // namespace
} // namespace tessik
