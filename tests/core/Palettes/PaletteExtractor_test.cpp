/*
 * Draws small rasters with known colour areas, runs extract() on them and checks which colours
 * come back, in what order and with what share. A test fills a Raster, passes its pixels() view
 * with the settings from opts(), and compares hex values, so a flat area must come back as exactly
 * the colour drawn. Apart from the two stride tests and the noisy image, the rasters hold fewer
 * pixels than the cap of 24000 samples, so every pixel counts and shares can be worked out from
 * the areas.
 */
#include "Palettes/PaletteExtractor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

using namespace tessik;
using namespace tessik::PaletteExtractor;

namespace {

using RGBA = std::array<std::uint8_t, 4>;

// An owned raster with optional row padding; `pixels()` gives the view extract() reads.
struct Raster {
    int width = 0, height = 0;
    std::ptrdiff_t bytesPerRow = 0;
    std::vector<std::uint8_t> bytes;

    Raster(int w, int h, RGBA fill, int padding = 0) : width(w), height(h), bytesPerRow(4 * w + padding) {
        // Padding bytes hold a loud green so reading them by mistake would show.
        bytes.assign(static_cast<std::size_t>(bytesPerRow * h), 0);
        for (int y = 0; y < h; ++y) {
            // Starts at the first byte after the visible pixels. That offset is a multiple of 4,
            // so each group of four padding bytes reads as 0, 255, 0, 255: opaque, and therefore
            // not skipped as transparent if it were sampled.
            for (std::ptrdiff_t i = 4 * w; i < bytesPerRow; ++i)
                bytes[static_cast<std::size_t>(y * bytesPerRow + i)] = (i % 4 == 1 || i % 4 == 3) ? 255 : 0;
            for (int x = 0; x < w; ++x)
                set(x, y, fill);
        }
    }
    // Does no bounds check: x and y must lie inside the raster, or the copy lands in padding, in
    // another row or outside the vector.
    void set(int x, int y, RGBA c) { std::copy(c.begin(), c.end(), bytes.begin() + y * bytesPerRow + 4 * x); }
    // Covers x0 to x0 + w - 1 and y0 to y0 + h - 1 without clipping, so the rectangle must fit the
    // raster.
    void fillRect(int x0, int y0, int w, int h, RGBA c) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                set(x, y, c);
    }
    // The view points into this raster's bytes, so the raster must outlive it. Later fills show
    // through a view already taken.
    Pixels pixels() const { return {width, height, bytesPerRow, bytes}; }
};

// Deterministic noise with some structure, so clustering has real work to do.
Raster photoLike(int w, int h) {
    Raster r(w, h, {0, 0, 0, 255});
    std::uint32_t state = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps modulo 2^32, which keeps the sequence the same on every
            // run. The shift leaves the top five bits, so the noise is 0 to 31.
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>(state >> 27);
            // The mask wraps instead of clamping: at width 256 the red ramp reaches 254 in the
            // last column, so noise of 2 already turns it to 0. Such jumps scatter unlike colours
            // among neighbours.
            r.set(x, y,
                  {static_cast<std::uint8_t>((x * 255 / w + noise) & 255),
                   static_cast<std::uint8_t>((y * 200 / h + 2 * noise) & 255),
                   static_cast<std::uint8_t>(((x + y) * 90 / (w + h) + 120) & 255), 255});
        }
    }
    return r;
}

constexpr RGBA kWhite{255, 255, 255, 255};
constexpr RGBA kBlack{0, 0, 0, 255};
constexpr RGBA kRed{220, 30, 30, 255};
constexpr RGBA kBlue{40, 90, 200, 255};
constexpr RGBA kGrey{128, 128, 128, 255};

Options opts(int count = 6, Mode mode = Mode::dominant, bool ignoreBackground = false, double merge = 0.02) {
    return Options(count, mode, ignoreBackground, merge, 24000);
}

QString hexOf(RGBA c) {
    return ColorValue::sRGB8(c[0], c[1], c[2]).hex();
}

} // namespace

TEST(PaletteExtractorTest, ModeRawValuesAndCountClamp) {
    EXPECT_EQ(toRawValue(Mode::vibrant), "vibrant");
    EXPECT_EQ(modeFromRawValue("dominant"), Mode::dominant);
    EXPECT_FALSE(modeFromRawValue("Dominant").has_value());
    EXPECT_EQ(displayName(Mode::vibrant), "Vibrant");
    EXPECT_EQ(Options(40, Mode::dominant, false).count, 32);
    EXPECT_EQ(Options(0, Mode::dominant, false).count, 1);
}

TEST(PaletteExtractorTest, NoUsablePixelsGiveNothing) {
    Raster transparent(10, 10, {255, 0, 0, 0});
    // 127 is the highest alpha that still does not count; 128 is tested further down.
    Raster halfOpaque(10, 10, {255, 0, 0, 127});
    Raster zeroWidth(0, 10, kRed);
    EXPECT_TRUE(extract(transparent.pixels(), opts()).empty());
    EXPECT_TRUE(extract(halfOpaque.pixels(), opts()).empty());
    EXPECT_TRUE(extract(zeroWidth.pixels(), opts()).empty());
    EXPECT_TRUE(extract(Pixels{}, opts()).empty());
}

// Dropping the background must not empty the result: when the only colour is the background, it is
// returned with the full share.
TEST(PaletteExtractorTest, SingleColourComesBackWholeEvenAsBackground) {
    for (RGBA c : {kWhite, kBlack, kRed}) {
        Raster r(40, 30, c);
        for (Mode mode : allModes()) {
            const auto result = extract(r.pixels(), opts(6, mode, true));
            ASSERT_EQ(result.size(), 1u) << hexOf(c).toStdString();
            EXPECT_EQ(result[0].share, 1.0);
            EXPECT_EQ(result[0].color.hex(), hexOf(c));
            EXPECT_EQ(result[0].color.alpha, 1.0);
            EXPECT_EQ(result[0].color.source, ColorProfile::sRGB);
        }
    }
}

TEST(PaletteExtractorTest, WhitePageWithRedShape) {
    Raster page(100, 100, kWhite);
    page.fillRect(30, 20, 40, 50, kRed); // 20 % of the page

    const auto withBackground = extract(page.pixels(), opts(6, Mode::dominant, false));
    ASSERT_EQ(withBackground.size(), 2u);
    EXPECT_EQ(withBackground[0].color.hex(), "ffffff");
    EXPECT_DOUBLE_EQ(withBackground[0].share, 0.8);
    EXPECT_EQ(withBackground[1].color.hex(), hexOf(kRed));
    EXPECT_DOUBLE_EQ(withBackground[1].share, 0.2);

    const auto withoutBackground = extract(page.pixels(), opts(6, Mode::dominant, true));
    ASSERT_EQ(withoutBackground.size(), 1u);
    EXPECT_EQ(withoutBackground[0].color.hex(), hexOf(kRed));
    // The share is still measured against all counted pixels, 2000 of 10000, and is not scaled up
    // to 1 once the white is gone.
    EXPECT_DOUBLE_EQ(withoutBackground[0].share, 0.2);
}

TEST(PaletteExtractorTest, CrumbIsDroppedAndTheLoneBackgroundStays) {
    Raster page(100, 100, kWhite);
    // 81 of 10000 pixels is too few for dominant mode. With the red dropped only the white is
    // left, so it stays although the background is to be ignored.
    page.fillRect(10, 10, 9, 9, kRed); // 0.81 %
    const auto result = extract(page.pixels(), opts(6, Mode::dominant, true));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].color.hex(), "ffffff");
    // Vibrant keeps crumbs down to half a percent, and weights the red up.
    const auto vibrant = extract(page.pixels(), opts(6, Mode::vibrant, false));
    ASSERT_EQ(vibrant.size(), 2u);
}

TEST(PaletteExtractorTest, BlackFrameIsBackgroundButTheSameAreaInsideIsNot) {
    Raster framed(100, 100, kBlack);
    // 92 x 92 leaves 10000 - 8464 = 1536 black pixels, nearly the area of the inner rectangle
    // below. Only the position differs between the two cases.
    framed.fillRect(4, 4, 92, 92, kBlue); // a 4-pixel frame: 15.4 %, every border sample
    const auto framedResult = extract(framed.pixels(), opts(6, Mode::dominant, true));
    ASSERT_EQ(framedResult.size(), 1u);
    EXPECT_EQ(framedResult[0].color.hex(), hexOf(kBlue));

    Raster centred(100, 100, kBlue);
    centred.fillRect(30, 30, 40, 39, kBlack); // 15.6 %, no border samples
    const auto centredResult = extract(centred.pixels(), opts(6, Mode::dominant, true));
    // The blue fills the whole border here and still is not dropped, so touching the border is not
    // enough to make a colour background.
    ASSERT_EQ(centredResult.size(), 2u);
    EXPECT_EQ(centredResult[1].color.hex(), "000000");
}

TEST(PaletteExtractorTest, PixelsBelowHalfOpacityDoNotCount) {
    Raster r(20, 20, kBlue);
    r.fillRect(0, 0, 20, 10, {220, 30, 30, 127});
    auto result = extract(r.pixels(), opts());
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].color.hex(), hexOf(kBlue));
    // Shares are taken over the pixels that count: the 200 faint ones are left out of the total
    // too, otherwise this would be 0.5.
    EXPECT_EQ(result[0].share, 1.0);

    // At alpha 128 the colour bytes count as they stand.
    r.fillRect(0, 0, 20, 10, {220, 30, 30, 128});
    result = extract(r.pixels(), opts());
    ASSERT_EQ(result.size(), 2u);
    EXPECT_DOUBLE_EQ(result[0].share, 0.5);
}

TEST(PaletteExtractorTest, PaddedRowsAndShortDataAreReadSafely) {
    Raster plain(37, 23, kWhite);
    plain.fillRect(5, 5, 20, 10, kRed);
    // Rows are 4 * 37 + 12 = 160 bytes instead of 148. Stepping by width alone would drift into
    // the padding from the second row on.
    Raster padded(37, 23, kWhite, 12);
    padded.fillRect(5, 5, 20, 10, kRed);
    EXPECT_EQ(extract(padded.pixels(), opts()), extract(plain.pixels(), opts()));

    // Data that ends early: the rows beyond it are skipped, not read.
    Raster tall(10, 10, kRed);
    tall.fillRect(0, 5, 10, 5, kBlue);
    Pixels truncated = tall.pixels();
    // Keeps 200 bytes, the five red rows, while the height still says 10. Any blue in the result
    // would mean a read past the end of the span.
    truncated.data = truncated.data.first(static_cast<std::size_t>(tall.bytesPerRow * 5));
    const auto result = extract(truncated, opts());
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].color.hex(), hexOf(kRed));
}

TEST(PaletteExtractorTest, CountLimitsTheResult) {
    Raster r(60, 60, kWhite);
    // The fourth quarter stays white, which makes four equal areas.
    r.fillRect(0, 0, 30, 30, kRed);
    r.fillRect(30, 0, 30, 30, kBlue);
    r.fillRect(0, 30, 30, 30, kBlack);
    EXPECT_EQ(extract(r.pixels(), opts(1)).size(), 1u);
    EXPECT_EQ(extract(r.pixels(), opts(32)).size(), 4u); // fewer distinct colours than asked for
}

TEST(PaletteExtractorTest, NearClustersMergeWithinTheMergeDistance) {
    const RGBA a{120, 120, 120, 255}, b{125, 125, 125, 255};
    // For greys the OKLab a and b are practically zero, so the difference in lightness is the
    // whole distance, about 0.017. The asserts below stop the test if the pair no longer lies
    // between the two merge distances tried.
    const double distance =
        ColorValue::sRGB8(a[0], a[1], a[2]).oklab().l - ColorValue::sRGB8(b[0], b[1], b[2]).oklab().l;
    ASSERT_GT(std::abs(distance), 0.01);
    ASSERT_LT(std::abs(distance), 0.02);

    Raster r(40, 40, a);
    r.fillRect(0, 0, 40, 20, b);
    const auto merged = extract(r.pixels(), opts(6, Mode::dominant, false, 0.02));
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_DOUBLE_EQ(merged[0].share, 1.0);
    EXPECT_EQ(extract(r.pixels(), opts(6, Mode::dominant, false, 0.0)).size(), 2u);
}

TEST(PaletteExtractorTest, VibrantPutsASaturatedMinorityFirst) {
    Raster r(100, 100, kGrey);
    r.fillRect(0, 0, 100, 30, kRed);
    const auto dominant = extract(r.pixels(), opts(6, Mode::dominant));
    ASSERT_EQ(dominant.size(), 2u);
    EXPECT_EQ(dominant[0].color.hex(), hexOf(kGrey));
    const auto vibrant = extract(r.pixels(), opts(6, Mode::vibrant));
    ASSERT_EQ(vibrant.size(), 2u);
    EXPECT_EQ(vibrant[0].color.hex(), hexOf(kRed));
    // Vibrant mode changes the order only: red leads with 0.3 although grey covers 0.7, so results
    // are not sorted by share in this mode.
    EXPECT_DOUBLE_EQ(vibrant[0].share, 0.3); // shares stay unweighted
}

TEST(PaletteExtractorTest, LargeImagesAreSampledOnAGrid) {
    // 1000 x 1000 with maxSamples 24000: stride 7, about 20 000 samples; halves stay halves.
    Raster r(1000, 1000, kBlue);
    r.fillRect(0, 0, 1000, 500, kRed);
    const auto result = extract(r.pixels(), opts());
    ASSERT_EQ(result.size(), 2u);
    // The halves need not be exact: a grid from row 0 in steps of 7 has 143 rows, 72 red and 71
    // blue, which gives about 0.503.
    EXPECT_NEAR(result[0].share, 0.5, 0.01);
    EXPECT_NEAR(result[1].share, 0.5, 0.01);
}

TEST(PaletteExtractorTest, StrideUsesRealDivision) {
    // 200 x 200 = 40 000 pixels over 24 000 samples: the square root of 1.67 rounds up to a stride of 2,
    // so red in every odd column is never sampled. Integer division would sample every pixel.
    Raster r(200, 200, kBlue);
    for (int x = 1; x < 200; x += 2)
        r.fillRect(x, 0, 1, 200, kRed);
    const auto result = extract(r.pixels(), opts());
    // With a stride of 1 red would be half of the samples and a second colour would appear.
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].color.hex(), hexOf(kBlue));
}

TEST(PaletteExtractorTest, SameInputSameOutputAcrossCallsAndThreads) {
    // 256 x 192 is 49152 pixels, above the sample cap, so the grid sampling is part of what must
    // repeat exactly.
    const Raster r = photoLike(256, 192);
    for (Mode mode : allModes()) {
        const Options o = opts(8, mode, true);
        const auto first = extract(r.pixels(), o);
        // Without this, empty results would compare equal and the checks below would prove
        // nothing.
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(extract(r.pixels(), o), first);

        std::vector<Extracted> a, b;
        // Both threads read the same raster and options but write to separate vectors, which are
        // read only after the joins.
        std::thread t1([&] { a = extract(r.pixels(), o); });
        std::thread t2([&] { b = extract(r.pixels(), o); });
        t1.join();
        t2.join();
        EXPECT_EQ(a, first);
        EXPECT_EQ(b, first);
    }
}
