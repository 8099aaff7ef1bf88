#include "Foundation/Clock.h"
#include "Foundation/ManualClock.h"
#include "Picker/PixelReader.h"
#include "Picker/ScreenSampler.h"
#include "Platform/ScreenCaptureDouble.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessik;

namespace {

TEST(CaptureGeometry, SquareSideFollowsRadiusAndScale) {
    struct Case {
        double scale;
        int radius;
        int side;
    } cases[] = {{2, 13, 28}, {1, 13, 27}, {1.5, 13, 28}, {1.25, 13, 27},
                 {3, 13, 27}, {2, 46, 94}, {1, 1, 3}};
    for (const Case& c : cases) {
        const QRect frame(0, 0, 800, 600);
        const CaptureGeometry g = captureGeometry(QPointF(400, 300), frame, c.scale, c.radius);
        EXPECT_EQ(g.source.width(), c.side) << "scale " << c.scale << " radius " << c.radius;
        EXPECT_EQ(g.source.height(), c.side) << "scale " << c.scale << " radius " << c.radius;
        const int k = c.scale < 1.5 ? 1 : int(std::lround(c.scale));
        EXPECT_EQ(g.source.x() % k, 0);
        EXPECT_EQ(g.source.y() % k, 0);
        // The requested pixel lies inside the square, near its middle.
        EXPECT_EQ(g.source.x() + g.center.x(), int(std::floor(400 * c.scale)));
        EXPECT_EQ(g.source.y() + g.center.y(), int(std::floor(300 * c.scale)));
    }
}

TEST(CaptureGeometry, EdgesPushTheSquareInside) {
    const QRect frame(1280, 0, 1280, 800); // a second monitor to the right
    // Top-left corner: origin (0, 0), the centre is the point's own pixel.
    CaptureGeometry g = captureGeometry(QPointF(1281.5, 0.5), frame, 2, 13);
    EXPECT_EQ(g.source.topLeft(), QPoint(0, 0));
    EXPECT_EQ(g.center, QPoint(3, 1));
    // Right edge: origin at maxX, the centre right of the square's middle.
    g = captureGeometry(QPointF(2559.9, 400), frame, 2, 13);
    EXPECT_EQ(g.source.x(), 2 * ((2560 - 28) / 2));
    EXPECT_EQ(g.source.width(), 28);
    EXPECT_EQ(g.center.x(), 2559 - g.source.x());
    EXPECT_GT(g.center.x(), 14);
    // Bottom edge at scale 1.
    g = captureGeometry(QPointF(1300, 799), QRect(1280, 0, 1280, 800), 1, 13);
    EXPECT_EQ(g.source.y(), 800 - 27);
    EXPECT_EQ(g.center.y(), 799 - (800 - 27));
    // A display smaller than the square: the whole display, origin 0.
    g = captureGeometry(QPointF(5, 5), QRect(0, 0, 10, 8), 1, 13);
    EXPECT_EQ(g.source, QRect(0, 0, 10, 8));
    EXPECT_EQ(g.center, QPoint(5, 5));
}

TEST(PixelReader, ByteOrderTable) {
    // One pixel whose four bytes are 10, 20, 30, 40 in memory.
    const uchar bytes[4] = {10, 20, 30, 40};
    struct Case {
        bool littleEndian, alphaFirst;
        int r, g, b;
    } cases[] = {{false, true, 20, 30, 40},
                 {true, true, 30, 20, 10},
                 {false, false, 10, 20, 30},
                 {true, false, 40, 30, 20}};
    for (const Case& c : cases) {
        const PixelReader::Layout layout{8, 32, c.littleEndian, c.alphaFirst};
        const auto rgb = PixelReader::rgb(bytes, 4, 1, 1, 4, layout, 0, 0);
        ASSERT_TRUE(rgb);
        EXPECT_DOUBLE_EQ((*rgb)[0], c.r / 255.0);
        EXPECT_DOUBLE_EQ((*rgb)[1], c.g / 255.0);
        EXPECT_DOUBLE_EQ((*rgb)[2], c.b / 255.0);
    }
    const PixelReader::Layout ok{8, 32, true, true};
    EXPECT_FALSE(PixelReader::rgb(bytes, 4, 1, 1, 4, ok, 1, 0));                          // outside
    EXPECT_FALSE(PixelReader::rgb(bytes, 4, 1, 1, 4, ok, 0, -1));                         // outside
    EXPECT_FALSE(PixelReader::rgb(bytes, 3, 1, 1, 4, ok, 0, 0));                          // data too short
    EXPECT_FALSE(PixelReader::rgb(bytes, 4, 1, 1, 4, PixelReader::Layout{16, 32}, 0, 0)); // 16-bit components
    EXPECT_FALSE(PixelReader::rgb(bytes, 4, 1, 1, 4, PixelReader::Layout{8, 24}, 0, 0));  // 24 bits per pixel
}

TEST(PixelReader, QtFormats) {
    QImage argb(2, 1, QImage::Format_ARGB32);
    argb.setPixel(1, 0, qRgba(1, 2, 3, 128));
    QImage rgba = argb.convertToFormat(QImage::Format_RGBA8888);
    for (const QImage& image : {argb, rgba}) {
        const auto c = PixelReader::rgb(image, 1, 0);
        ASSERT_TRUE(c);
        EXPECT_DOUBLE_EQ((*c)[0], 1 / 255.0);
        EXPECT_DOUBLE_EQ((*c)[2], 3 / 255.0);
    }
    EXPECT_FALSE(PixelReader::rgb(argb.convertToFormat(QImage::Format_RGB888), 1, 0));
    EXPECT_FALSE(PixelReader::rgb(QImage(), 0, 0));
}

SampledRegion regionOf(const QImage& image, QPoint center, ColorProfile space = ColorProfile::sRGB) {
    SampledRegion region;
    region.image = image;
    region.center = center;
    region.colorSpace = space;
    return region;
}

TEST(SampledRegion, MeanIsTakenInLinearLight) {
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (QPoint p : {QPoint(0, 0), QPoint(2, 0), QPoint(1, 1), QPoint(0, 2)})
        image.setPixel(p, qRgb(255, 255, 255));
    const auto color = regionOf(image, {1, 1}).centerColor(3);
    ASSERT_TRUE(color);
    EXPECT_NEAR(color->lr, 4.0 / 9.0, 1e-12);
    EXPECT_NEAR(color->lg, 4.0 / 9.0, 1e-12);
    EXPECT_NEAR(color->lb, 4.0 / 9.0, 1e-12);
    // Brighter once encoded than the mean of the encoded values.
    EXPECT_GT(color->srgb().r, 4.0 / 9.0 + 0.2);
    EXPECT_EQ(color->source, ColorProfile::sRGB);
    // Aperture 1 reads the centre pixel alone.
    EXPECT_EQ(regionOf(image, {1, 1}).centerColor(1), ColorValue::sRGB(1, 1, 1));
    EXPECT_EQ(regionOf(image, {1, 0}).centerColor(1), ColorValue::sRGB(0, 0, 0));
}

TEST(SampledRegion, ApertureAtEdgesAndOddValues) {
    // Column x holds grey level x * 10, so the mean shows which pixels counted.
    QImage image(10, 10, QImage::Format_RGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            image.setPixel(x, y, qRgb(x * 10, x * 10, x * 10));
    const auto meanOf = [](std::initializer_list<int> columns) {
        double sum = 0;
        for (int c : columns)
            sum += ColorValue::sRGB(c * 10 / 255.0, 0, 0).lr;
        return sum / double(columns.size());
    };
    // Aperture 7 in the middle: 49 pixels, columns 2…8.
    EXPECT_NEAR(regionOf(image, {5, 5}).centerColor(7)->lr, meanOf({2, 3, 4, 5, 6, 7, 8}), 1e-12);
    // At the left edge only columns 0…3 exist.
    EXPECT_NEAR(regionOf(image, {0, 5}).centerColor(7)->lr, meanOf({0, 1, 2, 3}), 1e-12);
    // Aperture 0 or below (an edited preference) reads the centre pixel.
    for (int aperture : {0, -3})
        EXPECT_NEAR(regionOf(image, {4, 4}).centerColor(aperture)->lr, meanOf({4}), 1e-12);
    // No readable pixel: nothing.
    EXPECT_FALSE(regionOf(image, {40, 40}).centerColor(3));
    EXPECT_FALSE(regionOf(image.convertToFormat(QImage::Format_RGB888), {4, 4}).centerColor(3));
}

TEST(SampledRegion, ExactRefinementWindow) {
    // A P3 reading of sRGB red lands just outside sRGB through 8-bit rounding:
    // the exact sRGB capture's bytes replace it.
    QImage red(1, 1, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    SampledRegion region = regionOf(convertSRGBToDisplayP3(red), {0, 0}, ColorProfile::displayP3);
    const ColorValue p3Reading = *region.centerColor(1);
    EXPECT_EQ(p3Reading.source, ColorProfile::displayP3);
    EXPECT_NE(p3Reading, ColorValue::sRGB(1, 0, 0));
    region.exact = red;
    EXPECT_EQ(region.centerColor(1), ColorValue::sRGB(1, 0, 0));

    // Pure P3 red is far outside sRGB: the wide-gamut value stays.
    QImage p3Red(1, 1, QImage::Format_RGB32);
    p3Red.fill(qRgb(255, 0, 0));
    SampledRegion wide = regionOf(p3Red, {0, 0}, ColorProfile::displayP3);
    wide.exact = red;
    const ColorValue kept = *wide.centerColor(1);
    EXPECT_EQ(kept.source, ColorProfile::displayP3);
    EXPECT_EQ(kept, ColorValue::displayP3(1, 0, 0));
    EXPECT_GT(kept.srgb().r, 1.0 + 1.5 / 255);

    // The source of the mean is that of the last pixel counted.
    QImage mixed(2, 1, QImage::Format_RGB32);
    mixed.setPixel(0, 0, qRgb(255, 0, 0));
    mixed.setPixel(1, 0, qRgb(0, 0, 0));
    SampledRegion last = regionOf(mixed, {0, 0}, ColorProfile::displayP3);
    QImage exactMixed(2, 1, QImage::Format_RGB32);
    exactMixed.fill(qRgb(0, 0, 0));
    last.exact = exactMixed;
    // Row -1…1 of a 1-pixel-high image: pixel 0 (wide, P3) then pixel 1 (exact, sRGB).
    last.center = {1, 0};
    EXPECT_EQ(last.centerColor(3)->source, ColorProfile::sRGB);
}

TEST(SampledRegion, DisplayICCReadsComponentsAsSRGB) {
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(qRgb(51, 102, 153));
    const ColorValue c = *regionOf(image, {0, 0}, ColorProfile::displayICC).centerColor(1);
    EXPECT_EQ(c, ColorValue::sRGB(0.2, 0.4, 0.6).withSource(ColorProfile::displayICC));
}

class SamplerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        capture.displays = {
            ScreenCaptureDouble::display("left", QRect(0, 0, 100, 80), 2, QColor(255, 0, 0)),
            ScreenCaptureDouble::display("right", QRect(100, 0, 100, 80), 1, QColor(0, 0, 255))};
        sampler.screenAt = [this](const QPointF& p) -> std::optional<SamplerScreen> {
            for (const CaptureDisplay& d : capture.displays)
                if (d.frame.contains(p.toPoint())) return SamplerScreen{d.id, d.frame, d.scale};
            return std::nullopt;
        };
        ScreenSampler::excludedWindowIDs().clear();
    }
    void TearDown() override { ScreenSampler::excludedWindowIDs().clear(); }

    ScreenCaptureDouble capture;
    ManualClock clock;
    ScreenSampler sampler{&capture, &clock};
};

TEST_F(SamplerFixture, ProfilesChooseCaptures) {
    struct Case {
        ProfileOverride profile;
        bool exact;
        std::vector<CaptureColorSpace> spaces;
        ColorProfile source;
    } cases[] = {
        {ProfileOverride::sRGB, true, {CaptureColorSpace::sRGB}, ColorProfile::sRGB},
        {ProfileOverride::displayP3, true, {CaptureColorSpace::displayP3}, ColorProfile::displayP3},
        {ProfileOverride::display, false, {CaptureColorSpace::displayP3}, ColorProfile::displayP3},
        {ProfileOverride::display,
         true,
         {CaptureColorSpace::displayP3, CaptureColorSpace::sRGB},
         ColorProfile::sRGB},
    };
    for (const Case& c : cases) {
        capture.captures.clear();
        const ScreenSampler::Capture result = sampler.capture(QPointF(50, 40), 13, c.profile, c.exact);
        ASSERT_TRUE(result.region);
        ASSERT_EQ(capture.captures.size(), c.spaces.size());
        for (size_t i = 0; i < c.spaces.size(); ++i)
            EXPECT_EQ(capture.captures[i].space, c.spaces[i]);
        const ColorValue color = *result.region->centerColor(5);
        EXPECT_EQ(color.source, c.source);
        // sRGB red read every way; byte-exact where the sRGB bytes are used.
        EXPECT_NEAR(color.srgb().r, 1.0, 0.01);
        if (c.source == ColorProfile::sRGB) EXPECT_EQ(color, ColorValue::sRGB(1, 0, 0));
    }
    EXPECT_EQ(capture.contentCalls, 1);

    // A display whose own pixels are sRGB needs no second capture.
    capture.nativeSpace = CaptureColorSpace::sRGB;
    capture.captures.clear();
    const ScreenSampler::Capture plain = sampler.capture(QPointF(50, 40), 13, ProfileOverride::display, true);
    ASSERT_EQ(capture.captures.size(), 1u);
    EXPECT_EQ(capture.captures[0].space, CaptureColorSpace::sRGB);
    EXPECT_EQ(*plain.region->centerColor(1), ColorValue::sRGB(1, 0, 0));
}

TEST_F(SamplerFixture, CapturesTheDisplayUnderThePoint) {
    const ScreenSampler::Capture left =
        sampler.capture(QPointF(10.25, 10.75), 13, ProfileOverride::sRGB, false);
    ASSERT_TRUE(left.region);
    EXPECT_EQ(left.region->screen, "left");
    EXPECT_EQ(left.region->scale, 2);
    EXPECT_EQ(left.region->image.size(), QSize(28, 28));
    EXPECT_EQ(capture.captures.back().source.topLeft() + left.region->center, QPoint(20, 21));

    const ScreenSampler::Capture right = sampler.capture(QPointF(150, 40), 13, ProfileOverride::sRGB, false);
    ASSERT_TRUE(right.region);
    EXPECT_EQ(right.region->screen, "right");
    EXPECT_EQ(*right.region->centerColor(1), ColorValue::sRGB(0, 0, 1));
    // Off every display: no region, no error.
    const ScreenSampler::Capture off = sampler.capture(QPointF(500, 40), 13, ProfileOverride::sRGB, false);
    EXPECT_FALSE(off.region);
    EXPECT_FALSE(off.error);
}

TEST_F(SamplerFixture, FailuresArePassedOn) {
    capture.contentError = "no content";
    ScreenSampler::Capture result = sampler.capture(QPointF(50, 40), 13, ProfileOverride::sRGB, false);
    EXPECT_EQ(result.error, QString("no content"));
    EXPECT_EQ(sampler.refreshContent(), QString("no content"));
    capture.contentError.clear();
    capture.captureError = "grab failed";
    result = sampler.capture(QPointF(50, 40), 13, ProfileOverride::display, true);
    EXPECT_EQ(result.error, QString("grab failed"));
    EXPECT_FALSE(result.region);
}

TEST_F(SamplerFixture, OwnWindowsAreLeftOutAndUnknownOnesSkipFrames) {
    ASSERT_FALSE(sampler.refreshContent());
    // An own window covers the point; it is excluded but the service does not know it yet.
    capture.windows.push_back({7, "left", QRect(0, 0, 200, 160), QColor(0, 255, 0)});
    ScreenSampler::excludedWindowIDs().insert(7);
    clock.advance(100);
    // Content younger than a second and an unknown excluded window: refresh, then skip the frame.
    EXPECT_FALSE(sampler.capture(QPointF(50, 40), 13, ProfileOverride::sRGB, false).region);
    EXPECT_EQ(capture.contentCalls, 2);
    clock.advance(500);
    EXPECT_FALSE(sampler.capture(QPointF(50, 40), 13, ProfileOverride::sRGB, false).region);
    EXPECT_EQ(capture.contentCalls, 2); // refreshed for this set less than a second ago
    // A second after the refresh: refreshed again and captured anyway.
    clock.advance(600);
    const ScreenSampler::Capture late = sampler.capture(QPointF(50, 40), 13, ProfileOverride::sRGB, false);
    EXPECT_EQ(capture.contentCalls, 3);
    ASSERT_TRUE(late.region);
    EXPECT_TRUE(capture.captures.back().excluded.contains(7));
    EXPECT_EQ(*late.region->centerColor(1), ColorValue::sRGB(1, 0, 0)); // the window is left out

    // Once the service knows the window, the cache serves for 30 s.
    capture.knownWindows.insert(7);
    clock.advance(1100);
    ASSERT_TRUE(sampler.capture(QPointF(50, 40), 13, ProfileOverride::sRGB, false).region);
    EXPECT_EQ(capture.contentCalls, 4);
    clock.advance(29'000);
    ASSERT_TRUE(sampler.capture(QPointF(50, 40), 13, ProfileOverride::sRGB, false).region);
    EXPECT_EQ(capture.contentCalls, 4);
    clock.advance(1'500);
    ASSERT_TRUE(sampler.capture(QPointF(50, 40), 13, ProfileOverride::sRGB, false).region);
    EXPECT_EQ(capture.contentCalls, 5);
    // Not excluded any more: the window shows in the capture.
    ScreenSampler::excludedWindowIDs().remove(7);
    EXPECT_EQ(*sampler.capture(QPointF(50, 40), 13, ProfileOverride::sRGB, false).region->centerColor(1),
              ColorValue::sRGB(0, 1, 0));
}

} // namespace
