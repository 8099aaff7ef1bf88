#include "MenuBar/StatusGlyph.h"

#include "support/Artifacts.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace tessik {
namespace {

using testing::artifactPath;

StatusGlyph::Style monochrome(bool badge = false) {
    StatusGlyph::Style style;
    style.ink = Qt::black;
    style.accent = QColor(0, 122, 255);
    style.badge = badge;
    return style;
}

int alphaAt(const QImage& image, double x, double y) {
    return qAlpha(image.pixel(int(x), int(y)));
}

// How far the glyph stands out from a panel of one colour: the largest
// difference in grey between the panel and any pixel of the glyph over it.
QImage onPanel(const QImage& glyph, const QColor& panel) {
    QImage over(glyph.size(), QImage::Format_RGB32);
    over.fill(panel);
    QPainter(&over).drawImage(0, 0, glyph);
    return over;
}

int contrastOn(const QImage& glyph, const QColor& panel) {
    const QImage over = onPanel(glyph, panel);
    int most = 0;
    for (int y = 0; y < over.height(); ++y)
        for (int x = 0; x < over.width(); ++x)
            most = std::max(most, std::abs(qGray(over.pixel(x, y)) - qGray(panel.rgb())));
    return most;
}

TEST(StatusGlyph, AnEdgedGlyphReadsOnLightAndDarkPanels) {
    struct Case {
        const char* name;
        QColor ink;
        std::optional<QColor> rim;
        bool readsOnLight, readsOnDark;
    };
    const Case cases[] = {
        {"dark ink, no edge", Qt::black, std::nullopt, true, false},
        {"dark ink, light edge", Qt::black, QColor(255, 255, 255, 200), true, true},
        {"light ink, dark edge", QColor(0xf2, 0xf2, 0xf2), QColor(0, 0, 0, 170), true, true},
    };
    for (const Case& c : cases) {
        for (int size : {16, 22, 32}) {
            StatusGlyph::Style style = monochrome();
            style.ink = c.ink;
            style.rim = c.rim;
            const QImage glyph = StatusGlyph::imageForTesting(size, style);
            if (size == 22 && c.rim) {
                for (const QColor& panel : {QColor(0xec, 0xec, 0xec), QColor(0x20, 0x20, 0x20)})
                    onPanel(glyph, panel)
                        .scaled(88, 88)
                        .save(artifactPath(QStringLiteral("glyph-edged-%1-on-%2.png")
                                               .arg(c.ink.lightness())
                                               .arg(panel.lightness())));
            }
            EXPECT_EQ(contrastOn(glyph, QColor(0xec, 0xec, 0xec)) > 100, c.readsOnLight)
                << c.name << " at " << size;
            EXPECT_EQ(contrastOn(glyph, QColor(0x20, 0x20, 0x20)) > 100, c.readsOnDark)
                << c.name << " at " << size;
        }
    }
}

TEST(StatusGlyph, PetalsAreRingsWhoseCornersMeetAcrossTheGapAt131) {
    const QImage glyph = StatusGlyph::imageForTesting(131, monochrome());
    glyph.save(artifactPath(QStringLiteral("glyph-131.png")));
    // gap 1.6, petal squares 64.7, second row and column at 66.3, hole inset 18.75.
    for (int y = 0; y < 131; ++y)
        EXPECT_EQ(alphaAt(glyph, 65, y), 0) << "row " << y; // the gap
    for (int x = 0; x < 131; ++x)
        EXPECT_EQ(alphaAt(glyph, x, 65), 0) << "column " << x;
    struct Probe {
        double x, y;
        bool ink;
    };
    const Probe probes[] = {
        {32, 4, true},   // the ring's outer band, top of the first petal
        {32, 32, false}, // its hole
        {2, 2, false},   // the rounded outer corner
        {62, 62, true},  // the square corner facing the centre
        {98, 4, true},   {98, 32, false}, {128, 128, false}, {69, 69, true}, // the other petals
        {4, 98, true},   {32, 98, false},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(alphaAt(glyph, p.x, p.y) > 200, p.ink) << p.x << "," << p.y;
}

TEST(StatusGlyph, TheBadgeSitsTopRightInsideAClearedRing) {
    const QImage plain = StatusGlyph::imageForTesting(131, monochrome());
    const QImage badged = StatusGlyph::imageForTesting(131, monochrome(true));
    badged.save(artifactPath(QStringLiteral("glyph-131-badge.png")));
    // Dot: radius 26.2 around (104.8, 26.2); cleared ring out to 27.2.
    EXPECT_EQ(QColor(badged.pixel(104, 26)), QColor(0, 122, 255));
    EXPECT_EQ(QColor(badged.pixel(104, 2)), QColor(0, 122, 255));
    EXPECT_GT(alphaAt(plain, 78, 26), 200); // petal ink where the ring is cut
    // The cut is one point wide, so no pixel lies wholly inside it: the one across it is half clear.
    EXPECT_LT(std::min(alphaAt(badged, 77, 26), alphaAt(badged, 78, 26)), 128);
    EXPECT_GT(alphaAt(badged, 75, 26), 200); // beyond the ring the petal goes on
    EXPECT_EQ(plain.pixel(20, 100), badged.pixel(20, 100));
}

TEST(StatusGlyph, At14PixelsThePetalsKeepTheirHoles) {
    const QImage glyph = StatusGlyph::imageForTesting(14, monochrome());
    glyph.save(artifactPath(QStringLiteral("glyph-14.png")));
    // Petal squares 6.75 with a hole inset of about 1.96: each centre is open, each band is inked.
    for (const QPoint centre : {QPoint(3, 3), QPoint(10, 3), QPoint(10, 10), QPoint(3, 10)})
        EXPECT_LT(alphaAt(glyph, centre.x(), centre.y()), 60) << centre.x() << "," << centre.y();
    for (const QPoint band : {QPoint(3, 0), QPoint(10, 0), QPoint(10, 13), QPoint(3, 13)})
        EXPECT_GT(alphaAt(glyph, band.x(), band.y()), 120) << band.x() << "," << band.y();
    const QImage badged = StatusGlyph::imageForTesting(14, monochrome(true));
    EXPECT_EQ(QColor(badged.pixel(11, 2)).blue(), 255); // the dot of radius 2.8
}

TEST(StatusGlyph, AColourFillsThePetalsWithAFaintOutline) {
    StatusGlyph::Style style = monochrome();
    style.color = QColor(255, 255, 255);
    const QImage glyph = StatusGlyph::imageForTesting(131, style);
    EXPECT_EQ(QColor(glyph.pixel(32, 4)), QColor(255, 255, 255));
    // The outer edge carries the 0.5-wide outline in the ink colour at 22 %.
    EXPECT_LT(QColor(glyph.pixel(0, 32)).red(), 255);
}

} // namespace
} // namespace tessik
