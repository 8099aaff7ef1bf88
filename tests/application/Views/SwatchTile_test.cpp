/*
 * Checks the checkerboard's geometry by itself, then renders swatch tiles into images and reads
 * single pixels from them. The fixture supplies the application state and the settings behind it,
 * so a changed setting shows up the next time the same tile is rendered. The sampled points are
 * picked to fall on the plain fill, on a known checkerboard square or on one of the selection
 * rings.
 */
#include "Views/Checkerboard.h"
#include "Views/SwatchTile.h"

#include "application/State/AppStateTestSupport.h"

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

namespace tessik {
namespace {

TEST(CheckerboardTest, ThirteenBySevenHasThreeColumnsTwoRowsCutAtTheBounds) {
    const std::vector<QRectF> gray = CheckerboardGeometry::graySquares(QRectF(0, 0, 13, 7));
    // Squares are 6 wide, so 13 splits into 6 + 6 + 1 and 7 into 6 + 1; the last column and row
    // are cut to 1.
    const std::vector<QRectF> expected = {QRectF(0, 0, 6, 6), QRectF(12, 0, 1, 6), QRectF(6, 6, 6, 1)};
    EXPECT_EQ(gray, expected); // gray at (0,0), (0,2) and (1,1); the rest clear
    EXPECT_TRUE(CheckerboardGeometry::graySquares(QRectF(0, 0, 0, 0)).empty());
}

class SwatchTileTest : public appstatetest::AppStateTest {
protected:
    // The tile drawn over white.
    QImage render(SwatchTile& tile) {
        QImage image(tile.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        // Leaving out DrawWindowBackground keeps the widget's own background from covering the
        // white, so translucent parts blend with a known colour.
        tile.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
};

TEST_F(SwatchTileTest, UnderAchromatopsiaARedTileFillsGreyWhileItsTextStillSaysRed) {
    AppState& state = makeState();
    SwatchTile tile(state, ColorValue::sRGB8(255, 0, 0), 40, 6, false);
    EXPECT_EQ(render(tile).pixelColor(20, 20), QColor(255, 0, 0));

    settings.setVisionSimulation(ColorVision::achromatopsia);
    const QColor shown = render(tile).pixelColor(20, 20);
    // Equal channels mean grey, whatever its brightness.
    EXPECT_EQ(shown.red(), shown.green());
    EXPECT_EQ(shown.green(), shown.blue());
    // The description is of the colour itself, not of the grey that is drawn.
    const ColorValue red = ColorValue::sRGB8(255, 0, 0);
    EXPECT_EQ(tile.accessibleName(), red.roughDescription());
    EXPECT_NE(tile.accessibleName(), state.shown(red).roughDescription());
}

TEST_F(SwatchTileTest, OnlyTranslucentColoursDrawTheCheckerboard) {
    AppState& state = makeState();
    // Transparent colour: what shows is the checkerboard at half opacity.
    SwatchTile clear(state, ColorValue::sRGB8(255, 255, 255, 0), 40, 0, false);
    const QImage image = render(clear);
    // The point (3, 3) lies in the first gray square and (9, 3) in the clear one beside it. The
    // range accepts gray blended with white but neither full white nor a dark square.
    EXPECT_LT(image.pixelColor(3, 3).lightness(), 250); // a gray square, half strength
    EXPECT_GT(image.pixelColor(3, 3).lightness(), 150);
    EXPECT_EQ(image.pixelColor(9, 3), QColor(Qt::white)); // a clear one

    SwatchTile opaque(state, ColorValue::sRGB8(255, 255, 255), 40, 0, false);
    EXPECT_EQ(render(opaque).pixelColor(3, 3), QColor(Qt::white));
    SwatchTile almost(state, ColorValue::sRGB8(255, 255, 255, 0.99), 40, 0, false);
    // At 0.99 very little gray comes through, so anything short of pure white is enough to show
    // that the checkerboard was drawn.
    EXPECT_LT(render(almost).pixelColor(3, 3).lightness(), 255);
}

TEST_F(SwatchTileTest, SelectionDrawsTheDoubleRingAndATileWithoutSizeIsSquare) {
    AppState& state = makeState();
    SwatchTile tile(state, ColorValue::sRGB8(0, 200, 0), 40, 8, false);
    const QColor plainEdge = render(tile).pixelColor(20, 3);
    EXPECT_EQ(plainEdge, QColor(0, 200, 0)); // the hairline sits at the very edge
    tile.setSelectedForTesting(true);
    const QImage selected = render(tile);
    EXPECT_NE(selected.pixelColor(20, 1), QColor(0, 200, 0)); // outer ring
    // The fill's own lightness is (200 + 0) / 2 = 100, so a value above 150 at this point must
    // come from the ring.
    EXPECT_GT(selected.pixelColor(20, 3).lightness(), 150);   // light inner ring
    tile.setSelectedForTesting(false);
    EXPECT_EQ(render(tile).pixelColor(20, 3), QColor(0, 200, 0));

    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    // With no size given, the tile takes the column's width of 40 and matches its height to it;
    // the stretch takes up the other 160 of the 200.
    auto* free = new SwatchTile(state, ColorValue::sRGB8(0, 0, 0), std::nullopt, 6, false);
    layout->addWidget(free);
    layout->addStretch(1);
    column.resize(40, 200);
    column.show();
    EXPECT_EQ(free->size(), QSize(40, 40));
}

} // namespace
} // namespace tessik
