// The scale strip: which text a tile of a given width carries, the ink on a
// colour, the tooltip, hover bookkeeping, copying and the tile menu.

#include "MainWindow/Generators/ScaleStrip.h"
#include "MainWindow/Generators/ScaleStripRules.h"
#include "Settings/AppSettings.h"
#include "State/ScaleRules.h"
#include "application/State/AppStateTestSupport.h"
#include "support/Artifacts.h"
#include "support/WaitUntil.h"

#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>
#include <gtest/gtest.h>

namespace tessik {
namespace {

using namespace ScaleStripRules;
using appstatetest::srgb8;

// The width of a tile decides what it shows: nothing below 30, the label from 30, and everything
// from 60, where the padding also grows from 5 to 8. Both limits belong to the wider tier, as the
// pairs 29.9 and 30, and 59.9 and 60 show.
TEST(ScaleStripRules, TileWidthAndTextTiers) {
    EXPECT_DOUBLE_EQ(tileWidth(600, 0), 600); // an empty strip is one bar
    EXPECT_DOUBLE_EQ(tileWidth(600, 1), 600);
    EXPECT_DOUBLE_EQ(tileWidth(600, 2), 300);
    struct Case {
        double width;
        Tier tier;
        double padding;
    };
    for (const Case& c :
         {Case{29.9, Tier::bare, 5}, Case{30, Tier::labelOnly, 5}, Case{59.9, Tier::labelOnly, 5},
          Case{60, Tier::full, 8}, Case{300, Tier::full, 8}}) {
        EXPECT_EQ(tier(c.width), c.tier) << c.width;
        EXPECT_EQ(padding(c.width), c.padding) << c.width;
    }
}

TEST(ScaleStripRules, InkTurnsBlackOnlyAboveTheThreshold) {
    // The three channels are equal and the luminance weights add up to 1, so the luminance is the
    // channel value itself. These two greys lie just below and just above 0.179.
    EXPECT_FALSE(inkIsBlack(ColorValue(0.1789, 0.1789, 0.1789)));
    EXPECT_TRUE(inkIsBlack(ColorValue(0.1791, 0.1791, 0.1791)));
    const ColorValue atThreshold(0.179, 0.179, 0.179);
    // The weighted sum may miss 0.179 by a rounding error, so the limit itself is checked only
    // when the sum hits it exactly. At the limit the ink stays white.
    if (atThreshold.relativeLuminance() == 0.179) {
        EXPECT_FALSE(inkIsBlack(atThreshold));
    }
    EXPECT_TRUE(inkIsBlack(ColorValue::white()));
    EXPECT_FALSE(inkIsBlack(ColorValue::black()));
}

TEST(ScaleStripRules, TooltipNamesTheContrastWithTheInk) {
    // White takes black ink and black takes white ink, and both give 1.05 / 0.05 = 21.
    EXPECT_EQ(tooltip(QStringLiteral("#FFFFFF"), ColorValue::white()),
              QStringLiteral("#FFFFFF · 21.0:1 with black text"));
    EXPECT_EQ(tooltip(QStringLiteral("#000000"), ColorValue::black()),
              QStringLiteral("#000000 · 21.0:1 with white text"));
    // Mid grey (luminance 0.2159) takes black ink: (0.2159 + 0.05) / 0.05.
    EXPECT_EQ(tooltip(QStringLiteral("x"), srgb8(128, 128, 128)),
              QStringLiteral("x · 5.3:1 with black text"));
    // Darker grey (0.1329) takes white ink: 1.05 / (0.1329 + 0.05).
    EXPECT_EQ(tooltip(QStringLiteral("x"), srgb8(102, 102, 102)),
              QStringLiteral("x · 5.7:1 with white text"));
}

TEST(ScaleStripRules, CodeLineAndCopyLineFollowHoverAndHeight) {
    const ColorValue blue = srgb8(13, 117, 238);
    // From a height of 100 there is room for a separate copy line on hover, and the code stays.
    // Below that, at 99, the word Copy takes the place of the code, so exactly one of the two
    // happens.
    EXPECT_EQ(codeLine(blue, false, 132), QStringLiteral("#0D75EE"));
    EXPECT_EQ(codeLine(blue, true, 132), QStringLiteral("#0D75EE"));
    EXPECT_TRUE(copyLineBelow(true, 132));
    EXPECT_TRUE(copyLineBelow(true, 100));
    EXPECT_EQ(codeLine(blue, true, 99), QStringLiteral("Copy"));
    EXPECT_FALSE(copyLineBelow(true, 99));
    EXPECT_FALSE(copyLineBelow(false, 132));
}

TEST(ScaleStripRules, MissingLabelsAreEmpty) {
    const QStringList labels{QStringLiteral("50")};
    EXPECT_EQ(label(labels, 0), QStringLiteral("50"));
    // A strip may have more colours than labels. An index past the end gives an empty text instead
    // of reading outside the list.
    EXPECT_EQ(label(labels, 1), QString());
}

// The enter event of a tile can arrive before the leave event of its neighbour. A leave therefore
// clears the hover only if it names the tile that is still current; otherwise the late leave of 3
// would wipe out the entry of 4.
TEST(ScaleStripRules, ALateLeaveKeepsTheNeighboursEntry) {
    Hover hover;
    hover.enter(3);
    hover.enter(4);
    hover.leave(3);
    EXPECT_EQ(hover.index(), 4);
    hover.leave(4);
    EXPECT_FALSE(hover.index().has_value());
}

class ScaleStripWidget : public appstatetest::AppStateTest {
protected:
    // Eleven colours match the eleven labels used by makeStrip(). The tests compare copied text
    // with this list, not with the strip's own colours.
    std::vector<ColorValue> colors = ScaleRules::scaleColors(srgb8(13, 117, 238), 11, ScaleRange::full);
    // Collects each colour for which the strip asked the caller to add menu items.
    QStringList extraSeen;

    // Makes the state as well as the strip, so settings that a test changes first are in place
    // when the strip is built. The width of 660 gives each of the 11 tiles 60.
    std::unique_ptr<ScaleStrip> makeStrip(double height = 132) {
        makeState();
        auto strip = std::make_unique<ScaleStrip>(*state, colors, ScaleRules::labels(11), 5, height,
                                                  [this](QMenu& menu, const ColorValue& color) {
                                                      menu.addAction(QStringLiteral("Use as base"));
                                                      extraSeen.append(color.hex());
                                                  });
        strip->resize(660, int(height));
        return strip;
    }
};

TEST_F(ScaleStripWidget, TilesSplitTheWidthAndFindThePointer) {
    auto strip = makeStrip();
    EXPECT_DOUBLE_EQ(strip->tileRect(1).left(), 60);
    EXPECT_EQ(strip->tileAt(QPointF(0, 10)), 0);
    // 659 / 60 is a little under 11, so the last pixel still belongs to tile 10. At 700 the
    // quotient passes 11, and there is no such tile.
    EXPECT_EQ(strip->tileAt(QPointF(659, 10)), 10);
    EXPECT_FALSE(strip->tileAt(QPointF(700, 10)).has_value());
    strip->setScale({}, {}, std::nullopt);
    // An empty strip is drawn as one bar over the whole width, but that bar is not a tile and must
    // not be found as one.
    EXPECT_FALSE(strip->tileAt(QPointF(10, 10)).has_value());
}

TEST_F(ScaleStripWidget, AClickCopiesTheRealColourInTheDefaultFormat) {
    settings.setPlaySound(true);
    // The simulation changes what is drawn. It is switched on to show that the copied value still
    // comes from the real colour.
    settings.setVisionSimulation(ColorVision::protanopia);
    auto strip = makeStrip();
    strip->copyTile(0);
    const QString expected = QLatin1Char('#') + colors[0].hex().toUpper();
    EXPECT_EQ(pasteboard.contents, expected);
    EXPECT_EQ(state->lastCopiedForTesting(), expected);
    EXPECT_EQ(state->lastCopiedColorForTesting(), colors[0]);
    EXPECT_EQ(soundsPlayed(), QList<Sounds::Event>{Sounds::Event::copy});
    // The tooltip speaks of the real colour, not the simulated one.
    EXPECT_TRUE(strip->toolTipFor(0).startsWith(expected + QStringLiteral(" · ")));

    // An unknown format id falls back to hex, so a stale setting cannot leave the copy empty.
    settings.setDefaultFormatID(QStringLiteral("no-such-format"));
    strip->copyTile(10);
    EXPECT_EQ(pasteboard.contents, QLatin1Char('#') + colors[10].hex().toUpper());
}

TEST_F(ScaleStripWidget, TheMenuCopiesThenHoldsTheCallersItems) {
    auto strip = makeStrip();
    QMenu menu;
    // Filling the menu is what calls the caller's function, once, with the colour of tile 2. The
    // separator stands between the strip's own entries and the ones added there.
    strip->fillMenu(menu, 2);
    const auto items = menu.actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Copy Hex"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Copy as…"));
    EXPECT_EQ(qsizetype(items[1]->menu()->actions().size()), qsizetype(ColorFormat::builtIn().size()));
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3]->text(), QStringLiteral("Use as base"));
    EXPECT_EQ(extraSeen, QStringList{colors[2].hex()});

    items[1]->menu()->actions().at(1)->trigger(); // a non-default format
    // The submenu lists the built-in formats in their own order, so entry 1 must render with
    // format 1.
    EXPECT_EQ(pasteboard.contents, ColorFormat::builtIn().at(1).render(colors[2]));
}

TEST_F(ScaleStripWidget, ScreenshotsAtTheThreeTiers) {
    makeState();
    QWidget frame;
    auto* column = new QVBoxLayout(&frame);
    for (const auto& [count, height] : {std::pair{11, 132.0}, std::pair{12, 80.0}, std::pair{20, 60.0}}) {
        // Each strip gets the frame as its parent and is deleted with it. The empty function means
        // that these strips add no menu items of their own.
        column->addWidget(new ScaleStrip(*state,
                                         ScaleRules::scaleColors(srgb8(200, 60, 90), count, ScaleRange::full),
                                         ScaleRules::labels(count), 4, height, {}, &frame));
    }
    // With no colours the strip still has to draw its single empty bar.
    column->addWidget(new ScaleStrip(*state, {}, {}, std::nullopt, 40, {}, &frame));
    frame.resize(1040 - 280, 360);
    frame.show();
    ASSERT_TRUE(testing::waitUntil([&] { return frame.isVisible(); }));
    frame.grab().save(testing::artifactPath(QStringLiteral("scale-strip-tiers.png")));
}

bool movePointerTo(const QPoint& global) {
    // Waits for the command to end. A missing program or a crash gives a negative result, so only
    // a normal exit with 0 counts as moved.
    return QProcess::execute(
               QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())}) == 0;
}

// The hover follows the real pointer on the X display; a click copies.
TEST_F(ScaleStripWidget, ThePointerHoversAndClicksTiles) {
    // The test needs a real pointer, which other platform plugins such as offscreen do not offer,
    // so it is skipped there and does not fail.
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs an X display and xdotool";
    auto strip = makeStrip(132);
    strip->show();
    ASSERT_TRUE(
        testing::waitUntil([&] { return strip->windowHandle() && strip->windowHandle()->isExposed(); }));
    // The tool works in screen coordinates, so the centre of the tile is converted from the
    // strip's own.
    const auto centre = [&](int tile) {
        return strip->mapToGlobal(strip->tileRect(tile).center().toPoint());
    };
    ASSERT_TRUE(movePointerTo(centre(3)));
    EXPECT_TRUE(testing::waitUntil([&] { return strip->hoveredForTesting() == 3; }));
    strip->grab().save(testing::artifactPath(QStringLiteral("scale-strip-hover.png")));
    // Tiles 3 and 4 are neighbours, so this move brings the leave of one and the entry of the
    // other close together.
    ASSERT_TRUE(movePointerTo(centre(4)));
    EXPECT_TRUE(testing::waitUntil([&] { return strip->hoveredForTesting() == 4; }));
    // Button 1 is the left one. The pointer still rests on tile 4, so that colour must arrive on
    // the pasteboard.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(testing::waitUntil(
        [&] { return pasteboard.contents == QLatin1Char('#') + colors[4].hex().toUpper(); }));
    movePointerTo({0, 0});
    // No other tile is entered this time, so the leave alone has to clear the hover.
    EXPECT_TRUE(testing::waitUntil([&] { return !strip->hoveredForTesting(); }));
}

} // namespace
} // namespace tessik
