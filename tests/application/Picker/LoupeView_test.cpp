#include "Picker/LoupeView.h"

#include "Picker/LoupeLayout.h"
#include "Platform/ColorBridging.h"
#include "support/Artifacts.h"
#include "support/WaitUntil.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

namespace tessik {
namespace {

using testing::artifactPath;
using testing::waitUntil;

// A region of one colour with a marked pixel under the cursor, which is
// off the image's middle so the placement is really tested.
SampledRegion regionOf(QColor fill, QPoint center = {5, 20}, QColor marked = Qt::red, int side = 27) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(fill);
    image.setPixelColor(center, marked);
    SampledRegion region;
    region.image = image;
    region.center = center;
    return region;
}

QPalette appearance(bool dark) {
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(40, 40, 40) : QColor(240, 240, 240));
    return palette;
}

// The loupe painted offscreen at a pixel ratio; read it in points with at().
struct Painted {
    QImage image;
    double ratio;
    QColor at(double x, double y) const { return image.pixelColor(int(x * ratio), int(y * ratio)); }
};

Painted paint(const LoupeView& view, double ratio = 1) {
    const double side = loupe::viewSide(view.scale);
    QImage image(QSize(int(side * ratio), int(side * ratio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.paintLoupe(painter);
    painter.end();
    return {image, ratio};
}

void expectNear(const QColor& actual, const QColor& expected, int tolerance = 2) {
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << actual.name().toStdString();
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << actual.name().toStdString();
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << actual.name().toStdString();
}

// The pill of a loupe with a readout and no chips, as the view lays it out.
QRectF readoutPill(const LoupeView& view) {
    QFont font = view.font();
    font.setPixelSize(10);
    font.setWeight(QFont::Medium);
    const double width = QFontMetricsF(font).horizontalAdvance(view.readout);
    return loupe::pillRect(loupe::lensRect(view.scale), view.scale,
                           loupe::pillContentWidth(view.currentColor.has_value(), width, std::nullopt, 0),
                           view.readoutAtTop);
}

struct LoupeViewTest : ::testing::Test {
    LoupeView view;
    void SetUp() override {
        view.setPalette(appearance(false));
        view.showGrid = false;
        view.resize(int(loupe::viewSide(1)), int(loupe::viewSide(1)));
    }
};

TEST_F(LoupeViewTest, PixelUnderTheCursorLiesOnTheLensCentreDrawnAsSquares) {
    view.region = regionOf(Qt::blue);
    view.aperture = 1;
    const Painted p = paint(view);
    // Lens centre (122, 122); one captured pixel is 8 points wide.
    expectNear(p.at(122, 122), Qt::red);
    expectNear(p.at(121, 123), Qt::red);
    // Its neighbours, a whole pixel away, are the fill: the marked pixel is
    // a square, not smoothed into them.
    expectNear(p.at(122 + 8, 122), Qt::blue);
    expectNear(p.at(122, 122 - 8), Qt::blue);
    expectNear(p.at(122 + 5, 122 + 5), Qt::blue);
    p.image.save(artifactPath("loupe-region.png"));
}

TEST_F(LoupeViewTest, WithoutARegionTheLensIsDarkGreyWithoutGridOrBox) {
    view.showGrid = true;
    const Painted p = paint(view);
    for (QPointF point : {QPointF(122, 122), QPointF(118, 122), QPointF(60, 60), QPointF(126, 100)})
        expectNear(p.at(point.x(), point.y()), QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3), 1);
}

TEST_F(LoupeViewTest, GridAppearsFromTwoAndAHalfPointsWithItsAlphaFactor) {
    // At pixel ratio 2 every line covers whole device pixels, so the darkest
    // pixel of a row shows the line's own alpha on the white fill.
    struct Case {
        double zoom;
        double alpha; // 0: no grid
    };
    const Case cases[] = {{2, 0}, {2.5, 0.15 * 0.45}, {5, 0.15 * 0.7}, {8, 0.15}, {12, 0.15}};
    // Wide enough to fill the lens at zoom 2, as the session captures it.
    view.region = regionOf(Qt::white, {46, 46}, Qt::white, 93);
    view.showGrid = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        view.zoom = c.zoom;
        const Painted p = paint(view, 2);
        int darkest = 255;
        for (int x = 2 * 45; x < 2 * 200; ++x)
            darkest = std::min(darkest, p.image.pixelColor(x, 2 * 60).red());
        EXPECT_NEAR(darkest, 255 * (1 - c.alpha), 1.5);
    }
    view.showGrid = false;
    view.zoom = 8;
    const Painted off = paint(view, 2);
    for (int x = 2 * 45; x < 2 * 200; ++x)
        ASSERT_EQ(off.image.pixelColor(x, 2 * 60).red(), 255) << x;
}

TEST_F(LoupeViewTest, ApertureBoxOutlinesTheSampledPixels) {
    view.region = regionOf(QColor(0, 90, 0), {13, 13}, Qt::red);
    const auto isWhite = [](QColor c) { return c.red() > 235 && c.green() > 235 && c.blue() > 235; };
    for (int aperture : {1, 7}) {
        SCOPED_TRACE(aperture);
        view.aperture = aperture;
        const Painted p = paint(view, 2);
        const double half = 4.0 * aperture; // u × a / 2 with u = 8
        // The white stroke sits on the box's edges, left, right, top, bottom…
        for (double edge : {122 - half, 122 + half}) {
            EXPECT_TRUE(isWhite(p.at(edge, 122))) << edge;
            EXPECT_TRUE(isWhite(p.at(122, edge))) << edge;
        }
        // …and nowhere inside: the centre pixel and the pixels round it show.
        expectNear(p.at(122, 122), Qt::red);
        if (aperture == 7) {
            expectNear(p.at(122 + 4 + 2, 122), QColor(0, 90, 0));
            EXPECT_FALSE(isWhite(p.at(122 + 4, 122)));
        }
        // Outside the box lies the fill again.
        expectNear(p.at(122 + half + 3, 122), QColor(0, 90, 0));
    }
}

TEST_F(LoupeViewTest, SixNewestPickedChipsShowNewestOnTheRightUnlessFrozen) {
    view.region = regionOf(Qt::black);
    QList<QColor> colours;
    for (int i = 0; i < 8; ++i) {
        colours.append(QColor::fromHsv(i * 45, 255, 230));
        view.pickedColors.append(colorValueFromForTesting(colours.last(), ColorProfile::sRGB));
    }
    // Empty readout, no current colour: content 74, pill 90 wide from x 77;
    // chip i is centred at (155 − 12 i, 198).
    const Painted p = paint(view);
    for (int i = 0; i < 6; ++i)
        expectNear(p.at(155 - 12 * i, 198), colours[7 - i]);
    const QColor pill = p.at(155 - 12 * 6, 198);
    for (const QColor& c : colours)
        EXPECT_GT(std::abs(pill.hue() - c.hue()) + std::abs(pill.saturation() - c.saturation()), 40);
    p.image.save(artifactPath("loupe-chips.png"));

    view.isFrozen = true;
    const Painted frozen = paint(view);
    QFont font = view.font();
    font.setPixelSize(9);
    font.setWeight(QFont::Medium);
    const QFontMetricsF metrics(font);
    const QRectF lens = loupe::lensRect(1);
    const QRectF pillRect = loupe::pillRect(
        lens, 1, loupe::pillContentWidth(false, 0, metrics.horizontalAdvance("Frozen"), 0), false);
    const QRectF capsule =
        loupe::frozenCapsuleRect(pillRect, {metrics.horizontalAdvance("Frozen"), metrics.height()});
    expectNear(frozen.at(capsule.right() - 3, capsule.center().y()), QColor(255, 149, 0), 3);
    for (int i = 0; i < 6; ++i) {
        const QColor c = frozen.at(155 - 12 * i, 198);
        EXPECT_FALSE(std::abs(c.red() - colours[7 - i].red()) < 3 &&
                     std::abs(c.green() - colours[7 - i].green()) < 3 &&
                     std::abs(c.blue() - colours[7 - i].blue()) < 3)
            << i;
    }
    frozen.image.save(artifactPath("loupe-frozen.png"));
}

TEST_F(LoupeViewTest, LongReadoutIsCutWithAnEllipsisInsideTheLens) {
    view.region = regionOf(Qt::black, {13, 13}, Qt::black);
    view.currentColor = ColorValue::sRGB(0.2, 0.6, 0.9);
    view.readout = QString("oklch(0.7012 0.1234 245.67) ").repeated(8);
    const Painted long_ = paint(view);

    // The pill spans the lens less 8 points: 36…208.
    expectNear(long_.at(34, 198), Qt::black);
    expectNear(long_.at(38, 198), QColor(245, 245, 245), 12);
    expectNear(long_.at(206, 198), QColor(245, 245, 245), 12);
    expectNear(long_.at(210, 198), Qt::black);

    // The text is cut to the room between the chip and the pill's right
    // edge, ending in an ellipsis.
    QFont font = view.font();
    font.setPixelSize(10);
    font.setWeight(QFont::Medium);
    const QString shown = view.visibleReadoutForTesting();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_GT(shown.size(), 10);
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(shown), (208 - 8) - (36 + 8 + 13));
    long_.image.save(artifactPath("loupe-long-readout.png"));
}

TEST_F(LoupeViewTest, PillFollowsTheAppearance) {
    view.region = regionOf(Qt::black, {13, 13}, Qt::black);
    view.readout = "MMMMMMMM";
    struct Case {
        bool dark;
        int fill;
    };
    for (const Case c : {Case{false, 245}, Case{true, 29}}) {
        SCOPED_TRACE(c.dark);
        view.setPalette(appearance(c.dark));
        const Painted p = paint(view);
        const QRectF pill = readoutPill(view);
        EXPECT_NEAR(p.at(pill.left() - 4, pill.center().y()).red(), 0, 2); // left of the pill: the region
        // Text extremes: black at 0.85 on white, or white on dark grey.
        int darkest = 255, brightest = 0;
        for (double x = pill.left() + 3; x < pill.right() - 3; x += 0.5) {
            const int v = p.at(x, pill.center().y()).red();
            darkest = std::min(darkest, v);
            brightest = std::max(brightest, v);
        }
        if (c.dark) {
            EXPECT_NEAR(darkest, c.fill, 2);
            EXPECT_GT(brightest, 170);
        } else {
            EXPECT_NEAR(brightest, c.fill, 2);
            EXPECT_LT(darkest, 110);
        }
    }
}

TEST_F(LoupeViewTest, ChromeBandWidthFollowsTheScale) {
    view.region = regionOf(Qt::black, {13, 13}, Qt::black);
    struct Case {
        double scale;
        double band;
    };
    for (const Case c : {Case{0.6, 1.5}, Case{1, 2}, Case{2.6, 4}}) {
        SCOPED_TRACE(c.scale);
        view.scale = c.scale;
        view.layoutBand();
        const Painted p = paint(view);
        const double mid = loupe::lensRect(c.scale).center().y();
        // Opaque chrome right outside the lens; only shadow past the band.
        EXPECT_EQ(p.at(31, mid).alpha(), 255);
        EXPECT_GT(qGray(p.at(31, mid).rgb()), 60);
        EXPECT_LT(p.at(32 - std::ceil(c.band) - 1, mid).alpha(), 200);
        if (c.scale == 2.6) p.image.save(artifactPath("loupe-scale-2.6.png"));
    }
    view.chromeBand = false;
    view.scale = 1;
    const Painted bare = paint(view);
    EXPECT_LT(bare.at(31, 122).alpha(), 200); // the plate is the lens
}

// The loupe painted part by part with the painter, the picture the cached
// layers must reproduce.
Painted paintPlainly(const LoupeView& view, double ratio) {
    const double side = loupe::viewSide(view.scale);
    QImage image(QSize(int(std::ceil(side * ratio)), int(std::ceil(side * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.paintPlain(painter);
    painter.end();
    return {image, ratio};
}

int channelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

// Pixels of `actual` more than 2 levels off `expected`. Two differences are
// let through: the lens's outline, whose captured pixels are now cut as
// smoothly as the rest of the lens was (they were cut hard), and a square's
// edge a device pixel over (the painter's scaler steps in fixed point),
// where a neighbour matches.
int differences(const Painted& actual, const Painted& expected, const LoupeView& view) {
    const double k = actual.ratio;
    const QRectF lens(loupe::lensRect(view.scale).topLeft() * k, loupe::lensRect(view.scale).size() * k);
    const double radius = loupe::lensRadius(view.scale) * k;
    const auto onOutline = [&](int x, int y) {
        const double qx = std::abs(x + 0.5 - lens.center().x()) - (lens.width() / 2 - radius);
        const double qy = std::abs(y + 0.5 - lens.center().y()) - (lens.height() / 2 - radius);
        const double distance =
            std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
        return std::abs(distance) <= 1.5;
    };
    const QImage& a = actual.image;
    const QImage& e = expected.image;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb got = a.pixel(x, y);
            const int off = channelDistance(got, e.pixel(x, y));
            if (off <= 2 || onOutline(x, y)) continue;
            bool shifted = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    shifted = shifted || (e.rect().contains(x + dx, y + dy) &&
                                          channelDistance(got, e.pixel(x + dx, y + dy)) <= 2);
            if (shifted) continue;
            if (count < 5)
                ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got << " vs " << e.pixel(x, y);
            ++count;
        }
    }
    return count;
}

// The cached frame (plate, shadow, mask, hairline, band, grid, pill) must
// paint what the painter draws part by part, and follow every change of
// what it shows: one view is changed step by step and painted after each.
TEST(LoupeViewLayers, PaintWhatThePainterDrawsAndFollowEveryChange) {
    QWidget overlay;
    overlay.resize(900, 900);
    auto* view = new LoupeView(&overlay);
    view->setPalette(appearance(false));
    view->region = regionOf(QColor(30, 140, 200), {13, 13}, Qt::red);
    QImage noise(27, 27, QImage::Format_RGB32);
    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 27; ++x)
            noise.setPixelColor(x, y, QColor::fromHsv((x * 37 + y * 11) % 360, 200, 60 + (x * y) % 190));
    view->readout = "oklch(0.5512 0.0871 243.12)";
    view->currentColor = ColorValue::sRGB(0.3, 0.5, 0.7);
    for (int i = 0; i < 8; ++i)
        view->pickedColors.append(ColorValue::sRGB(i / 8.0, 0.4, 0.6));

    struct Step {
        const char* name;
        std::function<void(LoupeView&)> change;
    };
    const Step steps[] = {
        {"first", [](LoupeView&) {}},
        {"scale 2.6, aperture 5",
         [](LoupeView& v) {
             v.scale = 2.6;
             v.aperture = 5;
             v.layoutBand();
         }},
        {"moved, sheen turned", [](LoupeView& v) { v.move(140, 60); }},
        {"dark", [](LoupeView& v) { v.setPalette(appearance(true)); }},
        // Where two captured pixels differ a device pixel may land on either
        // side, blended with a grid line over it: compared without the grid.
        {"captured pixels, no grid",
         [&](LoupeView& v) {
             v.region->image = noise;
             v.showGrid = false;
         }},
        {"frozen, pill at the top",
         [](LoupeView& v) {
             v.isFrozen = true;
             v.readoutAtTop = true;
         }},
        {"new readout, zoom 5",
         [](LoupeView& v) {
             v.readout = "#1E8CC8";
             v.zoom = 5;
         }},
        {"odd scale",
         [](LoupeView& v) {
             v.scale = 1.37;
             v.layoutBand();
         }},
        // Half-point grid lines at fractions of a device pixel.
        {"fine grid",
         [](LoupeView& v) {
             v.zoom = 2;
             v.showGrid = true;
         }},
        {"no band",
         [](LoupeView& v) {
             v.chromeBand = false;
             v.layoutBand();
         }},
        {"no capture",
         [](LoupeView& v) {
             v.region.reset();
             v.chromeBand = true;
             v.scale = 0.6;
             v.layoutBand();
         }},
    };
    for (const Step& step : steps) {
        step.change(*view);
        ASSERT_TRUE(waitUntil([&] { return !view->isSheenTurningForTesting(); }, 1000));
        for (const double ratio : {1.0, 2.0, 1.5}) {
            SCOPED_TRACE(std::string(step.name) + " at ratio " + std::to_string(ratio));
            const Painted layered = paint(*view, ratio);
            const Painted plain = paintPlainly(*view, ratio);
            EXPECT_EQ(differences(layered, plain, *view), 0);
            if (ratio == 2) {
                const QString name = QString(step.name).replace(QRegularExpression("[^a-z0-9]+"), "-");
                layered.image.save(artifactPath("loupe-layers-" + name + "-cached.png"));
                plain.image.save(artifactPath("loupe-layers-" + name + "-plain.png"));
            }
        }
    }
}

// Only the sheen turns as the loupe moves: the ring itself stays square to
// the lens, chrome on every side right outside it and nothing over it.
TEST(LoupeViewSheen, TheBandStaysSquareToTheLensWhereverTheLoupeIs) {
    QWidget overlay;
    overlay.resize(800, 400);
    overlay.show();
    for (const double x : {0.0, 75.0, 140.0}) { // sheen at 0, 45 and 84 degrees
        SCOPED_TRACE(x);
        LoupeView& view = *new LoupeView(&overlay);
        view.region = regionOf(Qt::black, {13, 13}, Qt::black);
        view.show();
        view.move(int(x), 0);
        ASSERT_TRUE(waitUntil([&] { return !view.isSheenTurningForTesting(); }, 1000));
        ASSERT_NEAR(view.sheenAngle(), x * std::numbers::pi / 300, 1e-9);
        const Painted p = paint(view);
        const QRectF lens = loupe::lensRect(1);
        const double band = loupe::bandWidth(1, true);
        const QPointF mid = lens.center();
        // Left, right, top and bottom edges: (inside the band, inside the lens, outside the plate).
        const std::array<std::array<QPointF, 3>, 4> edges{{
            {QPointF(lens.left() - 1, mid.y()), QPointF(lens.left() + 2, mid.y()),
             QPointF(lens.left() - band - 2, mid.y())},
            {QPointF(lens.right() + 0.5, mid.y()), QPointF(lens.right() - 3, mid.y()),
             QPointF(lens.right() + band + 2, mid.y())},
            {QPointF(mid.x(), lens.top() - 1), QPointF(mid.x(), lens.top() + 2),
             QPointF(mid.x(), lens.top() - band - 2)},
            {QPointF(mid.x(), lens.bottom() + 0.5), QPointF(mid.x(), lens.bottom() - 3),
             QPointF(mid.x(), lens.bottom() + band + 2)},
        }};
        for (const auto& [band, inside, outside] : edges) {
            EXPECT_EQ(p.at(band.x(), band.y()).alpha(), 255) << band.x() << "," << band.y();
            EXPECT_GT(qGray(p.at(band.x(), band.y()).rgb()), 40) << band.x() << "," << band.y();
            EXPECT_EQ(p.at(inside.x(), inside.y()), QColor(Qt::black)) << inside.x() << "," << inside.y();
            EXPECT_LT(p.at(outside.x(), outside.y()).alpha(), 200) << outside.x() << "," << outside.y();
        }
        // Past the rounded corners of the plate only shadow.
        EXPECT_LT(p.at(lens.left() - band + 0.5, lens.top() - band + 0.5).alpha(), 200);
        p.image.save(artifactPath(QStringLiteral("loupe-band-at-%1.png").arg(int(x))));
    }
}

TEST(LoupeViewSheen, TurnsWithMovesAlongOneAxisOnly) {
    QWidget overlay;
    overlay.resize(800, 800);
    auto* view = new LoupeView(&overlay);
    view->move(100, 100);
    overlay.show();
    ASSERT_TRUE(waitUntil([&] { return !view->isSheenTurningForTesting(); }));
    const double start = view->sheenAngle();
    EXPECT_DOUBLE_EQ(start, 0);

    view->move(400, 100);
    EXPECT_DOUBLE_EQ(view->sheenTargetAngleForTesting(), std::numbers::pi);
    EXPECT_TRUE(view->isSheenTurningForTesting());
    ASSERT_TRUE(waitUntil([&] { return !view->isSheenTurningForTesting(); }, 1000));
    EXPECT_DOUBLE_EQ(view->sheenAngle(), std::numbers::pi);

    view->move(400, 400);
    ASSERT_TRUE(waitUntil([&] { return !view->isSheenTurningForTesting(); }, 1000));
    EXPECT_DOUBLE_EQ(view->sheenAngle(), start);

    // Without the band the sheen is left alone.
    view->chromeBand = false;
    view->move(700, 100);
    EXPECT_FALSE(view->isSheenTurningForTesting());
    EXPECT_DOUBLE_EQ(view->sheenAngle(), start);
}

// After Ctrl-scroll steps the layers are built over memory kept from other
// sizes: the frame must be the very one a loupe made at that size paints.
TEST(LoupeViewLayers, AfterSizeStepsPaintWhatAFreshLoupePaints) {
    const auto dress = [](LoupeView& v) {
        v.setPalette(appearance(true));
        v.region = regionOf(QColor(30, 140, 200), {13, 13}, Qt::red);
        v.readout = "oklch(0.5512 0.0871 243.12)";
        v.currentColor = ColorValue::sRGB(0.3, 0.5, 0.7);
        v.pickedColors = {ColorValue::sRGB(0.9, 0.2, 0.1), ColorValue::sRGB(0.1, 0.8, 0.3)};
        v.aperture = 5;
    };
    for (const double ratio : {2.0, 1.5}) {
        LoupeView stepped;
        dress(stepped);
        const double steps[] = {2.6, 2.52, 2.44, 1.8, 1.88, 1.37};
        for (const double scale : steps) {
            SCOPED_TRACE(std::to_string(scale) + " at ratio " + std::to_string(ratio));
            stepped.scale = scale;
            const QImage after = paint(stepped, ratio).image;
            LoupeView fresh;
            dress(fresh);
            fresh.scale = scale;
            const QImage expected = paint(fresh, ratio).image;
            ASSERT_EQ(after.size(), expected.size());
            EXPECT_TRUE(after == expected);
        }
    }
}

} // namespace
} // namespace tessik
