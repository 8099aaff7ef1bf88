// The X11 capture on a virtual display split into two monitors: a window
// paints known patches, and the sampler's colours are checked against what
// ImageMagick's `import` reads from the X server.

#include "Picker/ScreenSampler.h"
#include "Platform/X11ScreenCapture.h"
#include "TwoMonitors.h"
#include "support/Artifacts.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <cmath>

#include <gtest/gtest.h>

using namespace tessik;
using tessik::testing::TwoMonitors;
using tessik::testing::waitUntil;

namespace {

// Rings around a centre pixel: each aperture sees a different mean.
QRgb ringColor(int distance) {
    // The distance counts square rings, so aperture 1 sees red alone, 3 adds 8 blue pixels, 5 adds
    // 16 yellow and 7 adds 24 green. From distance 4 on the colour equals the window's background.
    static const QRgb rings[] = {qRgb(255, 0, 0), qRgb(0, 128, 255), qRgb(255, 255, 0), qRgb(20, 200, 60)};
    return distance < 4 ? rings[distance] : qRgb(90, 90, 90);
}

// Covers one monitor in grey and draws an 11 by 11 patch of rings around each centre. Bypassing
// the window manager keeps it from being moved or given a frame, which would shift the patches.
class PatchWindow : public QWidget {
public:
    PatchWindow(const QRect& geometry, const QList<QPoint>& centers)
        : QWidget(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint), m_centers(centers) {
        setGeometry(geometry);
        // Tells Qt not to clear the background first, so paintEvent has to fill the whole
        // rectangle itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(90, 90, 90));
        // The centres are in desktop coordinates, so the window's own position is taken off. What
        // falls outside the window is clipped, as happens with the patch at the edge.
        for (const QPoint& c : m_centers)
            for (int dy = -5; dy <= 5; ++dy)
                for (int dx = -5; dx <= 5; ++dx)
                    painter.fillRect(QRect(c.x() + dx - x(), c.y() + dy - y(), 1, 1),
                                     QColor(ringColor(std::max(std::abs(dx), std::abs(dy)))));
    }

private:
    QList<QPoint> m_centers;
};

// Returns nothing if the tool cannot start, takes over ten seconds, fails or writes an unreadable
// image. The caller simply tries again.
std::optional<QImage> importRoot(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    if (!process.waitForFinished(10000) || process.exitCode() != 0) return std::nullopt;
    QImage image(path);
    if (image.isNull()) return std::nullopt;
    return image.convertToFormat(QImage::Format_RGB32);
}

// The linear-light mean of the aperture box, from the outside reader's
// pixels; the capture never reaches past its monitor.
ColorValue expectedMean(const QImage& root, QPoint center, int aperture, const QRect& monitor) {
    // Expects an odd aperture: 5 reaches 2 pixels to each side of the centre.
    const int half = (aperture - 1) / 2;
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int dy = -half; dy <= half; ++dy)
        for (int dx = -half; dx <= half; ++dx) {
            const QPoint at(center.x() + dx, center.y() + dy);
            // Pixels beyond the monitor are left out of the count too. One pixel from the right
            // edge, aperture 7 has 5 columns of 7 left, so at scale 1 the mean is taken over 35
            // pixels, not 49.
            if (!monitor.contains(at)) continue;
            const QRgb p = root.pixel(at);
            // The bytes become linear light before they are added up. A mean of the encoded values
            // would be a different colour.
            const ColorValue c = ColorValue::sRGB(qRed(p) / 255.0, qGreen(p) / 255.0, qBlue(p) / 255.0);
            r += c.lr;
            g += c.lg;
            b += c.lb;
            ++n;
        }
    // The centre has to lie on the monitor, otherwise n is 0 and the division gives no usable
    // colour.
    return ColorValue(r / n, g / n, b / n);
}

TEST(X11ScreenCapture, CentreColoursOnTwoMonitorsMatchAnOutsideReader) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs X11";
    if (QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
        GTEST_SKIP() << "needs ImageMagick";
    // The split must exist before the screens are looked up by name, and it lasts until the test
    // returns.
    TwoMonitors monitors;
    if (!monitors.active) GTEST_SKIP() << "cannot split the display into two monitors";
    QScreen* left = TwoMonitors::screen("tessik-left");
    QScreen* right = TwoMonitors::screen("tessik-right");
    ASSERT_TRUE(left && right);

    const QPoint onLeft = left->geometry().topLeft() + QPoint(200, 300);
    const QPoint onRight =
        right->geometry().topLeft() + QPoint(left->geometry().width() > 400 ? 300 : 100, 500);
    // One patch right at the left monitor's right edge, so the square is pushed inside it.
    const QPoint atEdge = QPoint(left->geometry().right() - 1, 100);
    // One window per monitor: each maps its own device-independent pixels.
    PatchWindow leftWindow(left->geometry(), {onLeft, atEdge});
    PatchWindow rightWindow(right->geometry(), {onRight});
    for (PatchWindow* window : {&leftWindow, &rightWindow}) {
        window->show();
        ASSERT_TRUE(waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("root.png");
    std::optional<QImage> root;
    // An exposed window may not have its pixels on the X server yet. The root is read again until
    // both centres are red, so the reference image shows finished patches.
    ASSERT_TRUE(waitUntil(
        [&] {
            root = importRoot(path);
            // Takes the device pixel at the middle of a point. The monitor's corner is not scaled,
            // only the distance from it: at scale 2 an offset of 10 gives int(2 × 10.5) = 21.
            const auto device = [](QScreen* screen, QPoint p) {
                const QRect f = screen->geometry();
                const double s = screen->devicePixelRatio();
                return QPoint(f.x() + int(s * (p.x() - f.x() + 0.5)), f.y() + int(s * (p.y() - f.y() + 0.5)));
            };
            return root && root->pixel(device(right, onRight)) == qRgb(255, 0, 0) &&
                   root->pixel(device(left, onLeft)) == qRgb(255, 0, 0);
        },
        8000));
    root->save(tessik::testing::artifactPath("x11-capture-two-monitors.png"));

    ScreenSampler sampler;
    // The snapshot has to be taken while the windows are still up, as hiding them comes next.
    ASSERT_FALSE(sampler.refreshContent());
    leftWindow.hide(); // the snapshot stands; later captures crop from it
    rightWindow.hide();
    struct Point {
        QPoint at;
        const char* screen;
        QScreen* monitor;
    } points[] = {
        {onLeft, "tessik-left", left}, {onRight, "tessik-right", right}, {atEdge, "tessik-left", left}};
    for (Point& p : points) {
        // The device pixel under the point: Qt keeps a screen's corner in
        // device pixels and scales the rest.
        const QRect frame = p.monitor->geometry();
        const double s = p.monitor->devicePixelRatio();
        // Half a point further is the middle of the pixel, so rounding down cannot slip to its
        // neighbour.
        const QPointF logical = QPointF(p.at) + QPointF(0.5, 0.5);
        const QPoint device(frame.x() + int(std::floor(s * (logical.x() - frame.x()))),
                            frame.y() + int(std::floor(s * (logical.y() - frame.y()))));
        // The monitor in device pixels, the same units as the root image, so expectedMean can cut
        // the box at its edge.
        const QRect native = X11ScreenCapture::nativeRect(frame, s);
        // Both profiles are expected to give the same numbers and to name sRGB as their source.
        for (ProfileOverride profile : {ProfileOverride::sRGB, ProfileOverride::display}) {
            const ScreenSampler::Capture capture = sampler.capture(logical, 13, profile, true);
            ASSERT_TRUE(capture.region) << p.screen;
            EXPECT_EQ(capture.region->screen, p.screen);
            for (int aperture : {1, 3, 5, 7}) {
                const ColorValue expected = expectedMean(*root, device, aperture, native);
                const std::optional<ColorValue> got = capture.region->centerColor(aperture);
                ASSERT_TRUE(got);
                // Both means come from the same bytes and stay in floating point, so they agree
                // almost exactly. Rounding to 8 bits on the way would show here.
                EXPECT_NEAR(got->lr, expected.lr, 1e-12) << p.screen << " aperture " << aperture;
                EXPECT_NEAR(got->lg, expected.lg, 1e-12) << p.screen << " aperture " << aperture;
                EXPECT_NEAR(got->lb, expected.lb, 1e-12) << p.screen << " aperture " << aperture;
                EXPECT_EQ(got->source, ColorProfile::sRGB);
            }
        }
    }
    // The Display P3 profile reads the same colours through P3 components.
    const ScreenSampler::Capture p3 =
        sampler.capture(QPointF(onLeft) + QPointF(0.5, 0.5), 13, ProfileOverride::displayP3, true);
    ASSERT_TRUE(p3.region);
    // Aperture 1 reads the red centre alone. Its source is now Display P3, and the looser
    // tolerance allows for the way through P3 components and back.
    EXPECT_EQ(p3.region->centerColor(1)->source, ColorProfile::displayP3);
    EXPECT_NEAR(p3.region->centerColor(1)->srgb().r, 1.0, 0.01);
}

} // namespace
