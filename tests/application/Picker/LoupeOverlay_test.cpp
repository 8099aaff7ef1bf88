/*
 * Puts a full-screen pick overlay with a loupe in it on a live X11 display, then checks it through
 * the display: geometry, focus, clicks sent by xdotool and pixels grabbed from the screen. A
 * made-up desktop image serves both as the overlay's snapshot and as the source of the loupe's
 * sample, so the grabbed pixels can be compared with known ones. The steps build on each other:
 * the click count and the mouse position carry over to the last check.
 */
#include "Picker/LoupeLayout.h"
#include "Picker/LoupeView.h"
#include "Picker/OverlayContentView.h"
#include "Picker/OverlayWindow.h"
#include "Platform/ColorBridging.h"

#include "application/Picker/OverlayTestSupport.h"
#include "support/Artifacts.h"
#include "support/WaitUntil.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

#include <gtest/gtest.h>

namespace tessik {
namespace {

using overlaytest::ClickCounter;
using overlaytest::run;
using testing::artifactPath;
using testing::waitUntil;

// A made-up desktop: coloured stripes and a few small marks to magnify.
QImage desktop(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    // Each stripe is 40 wide and its hue is 23° on from the one before, so a picture shifted by a
    // stripe shows the wrong colour.
    for (int x = 0; x < size.width(); x += 40)
        p.fillRect(x, 0, 40, size.height(), QColor::fromHsv((x / 40 * 23) % 360, 120, 220));
    p.setPen(Qt::black);
    QFont font = p.font();
    font.setPixelSize(14);
    p.setFont(font);
    for (int y = 20; y < size.height(); y += 60)
        p.drawText(10, y, "The quick brown fox jumps over the lazy dog 0123456789");
    return image;
}

TEST(LoupeOverlay, CoversItsScreenTakesKeysAndClicksAndHostsTheLoupe) {
    if (QGuiApplication::platformName() != "xcb" || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs X11 and xdotool";
    QScreen* screen = QGuiApplication::primaryScreen();
    OverlayWindow overlay(screen);
    const QImage snapshot = desktop(screen->geometry().size());
    overlay.contentView()->setSnapshot(snapshot);
    ClickCounter clicks;
    overlay.contentView()->installEventFilter(&clicks);

    auto* loupe = new LoupeView(overlay.contentView());
    // The scale is set first, as the side and the origin below are worked out from it.
    loupe->scale = 1.4;
    loupe->layoutBand();
    const int side = int(loupe::viewSide(loupe->scale));
    loupe->resize(side, side);
    const QPoint cursor(300, 310);
    SampledRegion region;
    // 27 is odd, so the cursor's pixel has 13 neighbours on each side and sits at (13, 13) of the
    // copy, which covers x 287 to 313 and y 297 to 323.
    region.image = snapshot.copy(QRect(cursor - QPoint(13, 13), QSize(27, 27)));
    region.center = QPoint(13, 13);
    loupe->region = region;
    loupe->currentColor = colorValueFromForTesting(snapshot.pixelColor(cursor), ColorProfile::sRGB);
    loupe->readout = "#" + loupe->currentColor->hex().toUpper();
    loupe->pickedColors = {ColorValue::sRGB(0.9, 0.2, 0.2), ColorValue::sRGB(0.2, 0.7, 0.3)};
    loupe->move(loupe::originCentredOnForTesting(cursor, screen->devicePixelRatio(), loupe->scale).toPoint());

    overlay.orderFront();
    overlay.makeKey();
    ASSERT_TRUE(waitUntil([&] { return overlay.windowHandle() && overlay.windowHandle()->isExposed(); }));
    EXPECT_EQ(overlay.geometry(), screen->geometry());
    const QString id = QString::number(overlay.windowNumber());
    EXPECT_TRUE(run("xwininfo", {"-all", "-id", id}).contains("Override Redirect State: yes"));
    EXPECT_EQ(overlay.contentView()->cursor().shape(), Qt::CrossCursor);
    // A window manager gives no focus to an override-redirect window, so the overlay has to take
    // the keyboard itself through makeKey().
    EXPECT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == overlay.windowHandle(); }));

    // The first click on the overlay is delivered.
    run("xdotool", {"mousemove", "700", "500", "click", "1"});
    EXPECT_TRUE(waitUntil([&] { return clicks.presses == 1; }));

    QThread::msleep(100);
    QCoreApplication::processEvents();
    const QImage shot = screen->grabWindow(0).toImage();
    shot.save(artifactPath("loupe-overlay.png"));
    const QRect around = loupe->geometry().adjusted(-10, -10, 10, 10);
    // Enlarged three times, so that single pixels of the loupe can be judged by eye.
    shot.copy(around).scaled(around.size() * 3).save(artifactPath("loupe-overlay-detail.png"));
    // Away from the loupe the overlay shows the snapshot; at the lens centre
    // the pixel under the cursor.
    EXPECT_EQ(shot.pixelColor(1000, 700).rgb(), snapshot.pixelColor(1000, 700).rgb());
    // The lens lies centred over the cursor's pixel, so magnifying leaves the colour at that very
    // spot the same.
    EXPECT_EQ(shot.pixelColor(cursor).rgb(), snapshot.pixelColor(cursor).rgb());

    // Ignoring the mouse, a click passes through to what lies below.
    overlay.setIgnoresMouseEvents(true);
    QCoreApplication::processEvents();
    // The mouse still rests at (700, 500), where the overlay counted the first click.
    run("xdotool", {"click", "1"});
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives a
    // wrongly delivered click time to arrive and be counted.
    QThread::msleep(150);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks.presses, 1);

    overlay.orderOut();
    overlay.close();
}

} // namespace
} // namespace tessik
