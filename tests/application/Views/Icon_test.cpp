/*
 * Checks the icon set from its names to its pixels. A name leads to an SVG drawing, which
 * IconCache looks up in a list of folders and keeps under a key of name and size; IconView and
 * makeIcon draw it in a given ink. Most tests build a cache of their own so that they can count
 * entries or choose the folders, while the IconView test has to look into the shared one, because
 * that is where views get their images. Colours and coverage are judged by reading the rendered
 * pixels back.
 */
#include "Views/Icon.h"
#include "Views/IconImage.h"
#include "Views/IconView.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>

namespace tessik {
namespace {

// A disabled icon in a given ink is clearly fainter than the enabled one, also
// when the ink is already translucent (secondary text is): a button that
// cannot be used must not look as if it could.
TEST(IconTest, DisabledIconsAreFainterThanTheirInk) {
    for (const int inkAlpha : {255, 128}) {
        SCOPED_TRACE(inkAlpha);
        const QIcon icon = makeIcon(Icon::remove, QColor(40, 40, 40, inkAlpha));
        // The highest alpha in the picture stands for the ink's strength, since antialiased edges
        // are fainter than the ink itself. For an ink of alpha 128 the enabled icon must exceed
        // 128 * 9 / 10 = 115, and the disabled one must stay below half of what the enabled one
        // reached.
        auto strongest = [&](QIcon::Mode mode) {
            const QImage image =
                icon.pixmap(QSize(28, 28), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
            int alpha = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    alpha = std::max(alpha, qAlpha(image.pixel(x, y)));
            return alpha;
        };
        const int enabled = strongest(QIcon::Normal);
        EXPECT_GT(enabled, inkAlpha * 9 / 10);
        EXPECT_LT(strongest(QIcon::Disabled), enabled / 2);
    }
}

TEST(IconTest, RawValuesAreTheCaseNamesInOrderAndMatchExactly) {
    // The count, the first and the last name pin the list; an icon added or moved to either end
    // has to be changed here too.
    EXPECT_EQ(allIcons().size(), 47u);
    EXPECT_EQ(toRawValue(allIcons().front()), QStringLiteral("pick"));
    EXPECT_EQ(toRawValue(allIcons().back()), QStringLiteral("keyboard"));
    EXPECT_EQ(toRawValue(Icon::addToPalette), QStringLiteral("addToPalette"));
    // export is a C++ keyword, so the enumerator carries an underscore that the raw value leaves
    // out; "export_" is therefore no valid name below.
    EXPECT_EQ(toRawValue(Icon::export_), QStringLiteral("export"));
    for (Icon icon : allIcons())
        EXPECT_EQ(iconFromRawValue(toRawValue(icon)), icon);
    for (const char* raw : {"Pick", "addtopalette", "SHIELDOK", "nope", "", "export_"})
        EXPECT_EQ(iconFromRawValue(QString::fromLatin1(raw)), std::nullopt) << raw;
}

TEST(IconTest, EveryIconHasItsOwnReadableDrawingThatCoversSomePixels) {
    IconCache cache({QStringLiteral(":/Icons"), QStringLiteral(":/")});
    for (Icon icon : allIcons()) {
        const IconImage& image = cache.image(icon, 16);
        EXPECT_TRUE(image.isValid()) << toRawValue(icon).toStdString();
        // Drawn at scale 1 in opaque black, so a pixel's alpha is how much of it the drawing
        // covers. More than 8 of the 256 pixels must be over half covered, which an empty drawing
        // fails.
        const QImage pixels = image.pixmap({16, 16}, 1, Qt::black).toImage();
        int covered = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                covered += qAlpha(pixels.pixel(x, y)) > 128;
        EXPECT_GT(covered, 8) << toRawValue(icon).toStdString();
    }
}

TEST(IconTest, CacheKeysWriteTheSizeWithAFractionalPart) {
    EXPECT_EQ(IconCache::key(Icon::pick, 24), QStringLiteral("pick-24.0"));
    EXPECT_EQ(IconCache::key(Icon::pick, 12.6), QStringLiteral("pick-12.6"));
    EXPECT_EQ(IconCache::key(Icon::chevronDown, 9), QStringLiteral("chevronDown-9.0"));
    // The size is written with as many digits as it takes to tell the double apart: 0.1 + 0.2 is
    // not the double 0.3 and must not share its key.
    EXPECT_EQ(IconCache::key(Icon::more, 0.1 + 0.2), QStringLiteral("more-0.30000000000000004"));
}

TEST(IconTest, EachSizeIsOneEntryReadOnce) {
    IconCache cache({QStringLiteral(":/Icons")});
    const IconImage& first = cache.image(Icon::pick, 16);
    cache.image(Icon::pick, 24);
    // The same address means the same entry, not an equal copy. The reference taken before the 24
    // point image was added is used again below, so adding an entry must not move the others.
    EXPECT_EQ(&cache.image(Icon::pick, 16), &first);
    EXPECT_EQ(cache.countForTesting(), 2);
    EXPECT_TRUE(cache.containsForTesting(QStringLiteral("pick-16.0")));
    EXPECT_TRUE(cache.containsForTesting(QStringLiteral("pick-24.0")));
    EXPECT_EQ(first.sizeForTesting(), QSizeF(16, 16));
}

TEST(IconTest, IconViewsOfAnySizeShareTheTwentyFourPointImage) {
    IconCache& shared = IconCache::shared();
    QWidget host;
    auto* small = new IconView(Icon::camera, 16, &host);
    auto* large = new IconView(Icon::camera, 22, &host);
    small->move(0, 0);
    large->move(20, 0);
    host.resize(60, 30);
    // Grabbing the host paints both views, and with that their image is asked for from the shared
    // cache.
    host.grab();
    EXPECT_TRUE(shared.containsForTesting(QStringLiteral("camera-24.0")));
    // The shared cache outlives this test, so these two checks also need that nothing else in the
    // process asks it for the camera at 16 or 22.
    EXPECT_FALSE(shared.containsForTesting(QStringLiteral("camera-16.0")));
    EXPECT_FALSE(shared.containsForTesting(QStringLiteral("camera-22.0")));
    EXPECT_EQ(small->size(), QSize(16, 16));
}

TEST(IconTest, FindsADrawingAtTheTopLevelAndFallsBackForAMissingOrBrokenOne) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Icons"));
    // The globe lies only beside the Icons folder, so it is found only by going on to the second
    // folder in the list.
    QFile::copy(QStringLiteral(":/Icons/globe.svg"), dir.filePath(QStringLiteral("globe.svg")));
    QFile broken(dir.filePath(QStringLiteral("Icons/trash.svg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("this is not a drawing");
    broken.close();

    IconCache cache({dir.filePath(QStringLiteral("Icons")), dir.path()});
    EXPECT_TRUE(cache.image(Icon::globe, 20).isValid());

    // One has no file in either folder, the other has a file that cannot be read as a drawing;
    // both must end in the same fallback.
    for (Icon missing : {Icon::pick, Icon::trash}) {
        const IconImage& fallback = cache.image(missing, 20);
        EXPECT_FALSE(fallback.isValid());
        EXPECT_TRUE(fallback.isTemplateForTesting());
        EXPECT_EQ(fallback.accessibilityDescriptionForTesting(), toRawValue(missing));
        // The size asked for was 20, but the fallback keeps its fixed size.
        EXPECT_EQ(fallback.sizeForTesting(),
                  QSizeF(IconCache::fallbackSize, IconCache::fallbackSize)); // its own size
        // The fallback still draws something: the dashed question-mark square.
        const QImage pixels = fallback.pixmap({24, 24}, 1, Qt::black).toImage();
        EXPECT_GT(qAlpha(pixels.pixel(12, 17)), 100);
    }
    // A failed lookup is kept as well: the fallback comes back as the same object.
    EXPECT_EQ(&cache.image(Icon::pick, 20), &cache.image(Icon::pick, 20)); // looked up once per key
}

// The darkest pixel's colour in an image (the icon's ink over a light ground).
QColor inkOf(const QImage& image) {
    // Starting from white, an image with nothing darker than white gives white back.
    QColor best(Qt::white);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() < best.lightness()) best = c;
        }
    return best;
}

TEST(IconTest, TheContainersOverrideColourWinsOverTheViewsOwnForeground) {
    QWidget container;
    container.setAutoFillBackground(true);
    QPalette ground = container.palette();
    ground.setColor(QPalette::Window, Qt::white);
    container.setPalette(ground);
    // A plain widget stands between the container and the icon, so the override has to reach
    // further than direct children.
    auto* inner = new QWidget(&container);
    auto* view = new IconView(Icon::grid, 24, inner);
    QPalette secondary = view->palette();
    secondary.setColor(QPalette::WindowText, QColor(0, 0, 255, 128));
    view->setPalette(secondary);
    container.resize(30, 30);
    inner->resize(30, 30);

    // Half-transparent blue over white still has full blue, as both colours have it at 255.
    EXPECT_EQ(inkOf(container.grab().toImage()).blue(), 255);

    setIconColorOverride(&container, QColor(200, 0, 0));
    const QColor ink = inkOf(container.grab().toImage());
    EXPECT_GT(ink.red(), 180);
    EXPECT_LT(ink.blue(), 30);
    EXPECT_EQ(view->drawingColor(), QColor(200, 0, 0));

    // Passing nullopt removes the override, and the view's own palette colour, translucency
    // included, counts again.
    setIconColorOverride(&container, std::nullopt);
    EXPECT_EQ(view->drawingColor(), QColor(0, 0, 255, 128));
}

} // namespace
} // namespace tessik
