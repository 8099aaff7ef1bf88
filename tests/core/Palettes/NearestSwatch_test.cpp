/*
 * Checks the search that ranks the swatches in a tree of palettes by their distance from a target
 * colour. Small nested libraries are searched with a limit and sometimes an id to leave out, and
 * the matches are compared by name, distance and path. The last test covers the OKLab value a
 * swatch caches, which the search must see in step with the swatch's current colour.
 */
#include "Palettes/NearestSwatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tessik;

namespace {

// Each call makes a fresh id, so swatches of equal colour stay distinct and one can be left out by
// its id.
Swatch named(const char* name, ColorValue c) {
    return Swatch(QUuid::createUuid(), c, QString::fromUtf8(name), {}, QDateTime::currentDateTimeUtc());
}

Palette node(const char* name, QList<Swatch> swatches, QList<Palette> children = {}) {
    const QDateTime t = QDateTime::currentDateTimeUtc();
    return Palette(QUuid::createUuid(), QString::fromUtf8(name), {}, std::move(swatches), std::move(children),
                   t, t);
}

QStringList names(const QList<SwatchMatch>& matches) {
    QStringList out;
    for (const auto& m : matches)
        out.append(m.swatch.name);
    return out;
}

const ColorValue blue = ColorValue::sRGB8(13, 117, 238);

} // namespace

TEST(NearestSwatches, EmptyResults) {
    const Swatch only = named("only", blue);
    const QList<Palette> library{node("P", {only})};
    EXPECT_TRUE(nearestSwatches({}, blue, 8).isEmpty());
    EXPECT_TRUE(nearestSwatches(library, blue, 8, only.id).isEmpty());
    EXPECT_TRUE(nearestSwatches(library, blue, 0).isEmpty());
    EXPECT_TRUE(nearestSwatches(library, blue, -3).isEmpty()); // a negative limit counts as 0
    // An id that no swatch has excludes nothing, so the one swatch still comes back.
    EXPECT_EQ(nearestSwatches(library, blue, 8, QUuid::createUuid()).size(), 1);
}

TEST(NearestSwatches, SortsByDistanceAndKeepsLibraryOrderOnTies) {
    // Equal colours everywhere: the order must be library order, depth first.
    const QList<Palette> library{
        node("Brand", {named("b1", blue)}, {node("Blue", {named("blue1", blue)})}),
        node("Other", {named("o1", blue), named("far", ColorValue::black()),
                       named("near", ColorValue::sRGB8(13, 117, 230))}),
    };
    // The target has alpha 0.5, unlike the swatches, yet the distance below is exactly 0: alpha
    // takes no part in it.
    const auto all = nearestSwatches(library, blue.withAlpha(0.5), 8);
    EXPECT_THAT(names(all), ::testing::ElementsAre("b1", "blue1", "o1", "near", "far"));
    EXPECT_EQ(all[0].deltaE, 0.0);
    EXPECT_TRUE(all[0].isExact() && all[0].isClose());
    EXPECT_EQ(all[0].path, QStringList{"Brand"});
    EXPECT_EQ(all[0].location(), QStringLiteral("Brand"));
    EXPECT_EQ(all[1].path, (QStringList{"Brand", "Blue"}));
    // The path runs from the outermost palette inwards, the location from the innermost outwards.
    EXPECT_EQ(all[1].location(), QStringLiteral("Blue \u203A Brand"));
    EXPECT_NEAR(all[3].deltaE, blue.deltaEOK(ColorValue::sRGB8(13, 117, 230)), 1e-15);
    EXPECT_GT(all[3].deltaE, 0.0);
    EXPECT_THAT(names(nearestSwatches(library, blue, 2)), ::testing::ElementsAre("b1", "blue1"));

    // The same ordering whatever the limit (a partial result is a prefix of the full one).
    for (int limit = 1; limit <= 5; ++limit)
        EXPECT_EQ(nearestSwatches(library, blue, limit), all.mid(0, limit));
}

TEST(NearestSwatches, ThresholdsAreStrict) {
    // Each limit is tested on its own value: 0.005 is no longer exact, and 0.02 is no longer
    // close.
    SwatchMatch m{named("m", blue), {"P"}, 0.005};
    EXPECT_FALSE(m.isExact());
    EXPECT_TRUE(m.isClose());
    m.deltaE = 0.02;
    EXPECT_FALSE(m.isClose());
}

namespace tessik {
namespace {

TEST(SwatchOKLab, FollowsTheColourAndIsNoPartOfTheValue) {
    Swatch swatch(QUuid::createUuid(), ColorValue::sRGB(1, 0, 0), QStringLiteral("red"), {}, {});
    // Copied before the first oklab() call, so only one of the two has a filled cache when they
    // are compared.
    const Swatch copy = swatch;
    EXPECT_EQ(swatch.oklab().l, ColorValue::sRGB(1, 0, 0).oklab().l);
    EXPECT_EQ(swatch, copy); // asking filled the cache; the value is unchanged
    // Written straight to the field after red was cached; a cache that ignored the change would
    // still give red's b.
    swatch.color = ColorValue::sRGB(0, 0, 1);
    EXPECT_EQ(swatch.oklab().b, ColorValue::sRGB(0, 0, 1).oklab().b);
    const QList<Palette> library{Palette(QUuid::createUuid(), QStringLiteral("P"), {}, {swatch}, {}, {}, {})};
    const QList<SwatchMatch> matches = nearestSwatches(library, ColorValue::sRGB(0, 0, 0.9), 1);
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(matches[0].swatch.name, QStringLiteral("red"));
}

} // namespace
} // namespace tessik
