/*
 * Shows the one shared HUD panel on a live X11 display and checks it from outside: its place, its
 * window attributes, what lies above and below it, and that it goes away by itself. Each test puts
 * its own anchorFrame into the shared panel, shows a card, fetches the window, waits until the
 * card has hidden, then puts the saved anchorFrame back, so that the next test starts with no card
 * up and no leftover callback. Tests skip where the platform or a needed tool is absent. Pictures
 * saved on the way are for looking at and are not compared.
 */
#include "Picker/HUDPanel.h"

#include "Picker/OverlayContentView.h"
#include "Picker/OverlayWindow.h"
#include "Platform/Compositor.h"

#include "application/Picker/OverlayTestSupport.h"
#include "support/Artifacts.h"
#include "support/WaitUntil.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace tessik {
namespace {

using overlaytest::ClickCounter;
using overlaytest::run;
using testing::artifactPath;
using testing::waitUntil;

// A plain window that counts the clicks it gets.
struct ClickTarget : QWidget {
    // Bypassing the window manager keeps the window exactly where setGeometry puts it, with no
    // frame or placement rules in between.
    ClickTarget() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) {}
    int presses = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    // Opaque and different from left to right, so that a see-through shadow over it can be made
    // out in the saved picture.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, QColor(40, 120, 200));
        gradient.setColorAt(1, QColor(230, 140, 40));
        p.fillRect(rect(), gradient);
    }
};

TEST(HUDPanel, TransientCardThatTakesNoFocusNorClicks) {
    if (QGuiApplication::platformName() != "xcb" || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs X11 and xdotool";
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    // With no anchor the panel goes to the screen under the mouse, so the mouse is first put on
    // the screen that the checks measure against.
    run("xdotool", {"mousemove", QString::number(area.center().x()), QString::number(area.center().y())});

    // A pick overlay below, as when a copy is confirmed during a pick.
    OverlayWindow below(screen);
    // One pixel for each point of the screen. The comparison further down reads it at a global
    // position, which fits a primary screen that starts at (0, 0) with a pixel ratio of 1.
    QImage snapshot(screen->geometry().size(), QImage::Format_RGB32);
    {
        // The inner scope ends the painter before the image is handed to the overlay.
        QPainter p(&snapshot);
        QLinearGradient gradient(0, 0, snapshot.width(), 0);
        gradient.setColorAt(0, QColor(40, 120, 200));
        gradient.setColorAt(1, QColor(230, 140, 40));
        p.fillRect(snapshot.rect(), gradient);
    }
    below.contentView()->setSnapshot(snapshot);
    ClickCounter clicks;
    below.contentView()->installEventFilter(&clicks);
    below.orderFront();
    ASSERT_TRUE(waitUntil([&] { return below.windowHandle() && below.windowHandle()->isExposed(); }));

    HUDPanel& hud = HUDPanel::shared();
    const auto savedAnchor = hud.anchorFrame;
    const auto savedExclusion = hud.exclusion;
    // Filled by the exclusion callback below, which refers to this local list; the callback must
    // be off the shared panel again before the test returns.
    QList<std::pair<quint32, bool>> excluded;
    // An empty anchor forces the fallback position at the top centre of the screen.
    hud.anchorFrame = [] { return std::optional<QRect>(); };
    hud.exclusion = [&](quint32 id, bool on) { excluded.append({id, on}); };

    hud.show("#3366CC", ColorValue::sRGB(0.2, 0.4, 0.8), QString("blue-500 · Brand"));
    QWidget* panel = hud.windowForTesting();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitUntil([&] { return panel->windowHandle() && panel->windowHandle()->isExposed(); }));
    const QString id = QString::number(panel->winId());

    // At the top centre of the screen: the card (8 in) 32 below the top.
    EXPECT_EQ(panel->geometry().top(), area.top() + 24);
    // QRect::center() rounds to whole points, so an even width on an odd one, or the reverse, may
    // be one point off.
    EXPECT_NEAR(panel->geometry().center().x(), area.center().x(), 1);

    // Override redirect keeps the window manager from handling the panel at all; the input hint in
    // WM_HINTS says that it does not want the keyboard.
    EXPECT_TRUE(run("xwininfo", {"-all", "-id", id}).contains("Override Redirect State: yes"));
    EXPECT_TRUE(run("xprop", {"-id", id, "WM_HINTS"}).contains("Client accepts input or input focus: False"));

    QThread::msleep(200); // past the fade-in, where there is one
    QCoreApplication::processEvents();
    // Grabbing window 0 takes the screen as it is stacked, not the panel alone. The panel starts
    // at least 24 below the screen's top, so the 20 extra points above it are still on the screen.
    const QImage shot =
        screen->grabWindow(0, panel->x() - 40, panel->y() - 20, panel->width() + 80, panel->height() + 40)
            .toImage();
    shot.save(artifactPath("hud.png"));
    // Above the overlay: the card's middle is not the overlay's snapshot.
    const QPoint centre = panel->geometry().center();
    // The shot starts 40 left of the panel and 20 above it, so a point inside the panel lies (40,
    // 20) further in within the shot.
    EXPECT_NE(shot.pixelColor(centre - panel->pos() + QPoint(40, 20)).rgb(),
              snapshot.pixelColor(centre).rgb());

    // A click on the card lands on the window below it.
    run("xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
    // The click has to come while the card is still up, less than 1.3 s after the show; later it
    // would reach the overlay whatever the panel does with clicks.
    EXPECT_TRUE(waitUntil([&] { return clicks.presses == 1; }, 2000));
    EXPECT_NE(QGuiApplication::focusWindow(), panel->windowHandle());

    // Hidden 1.3 s after the show (plus a fade where a compositor runs),
    // and no longer left out of captures.
    EXPECT_TRUE(waitUntil([&] { return !hud.isVisible(); }, 2500));
    // Comparing the whole list also shows that each change was reported once, in this order and
    // for the panel's own window.
    EXPECT_EQ(excluded, (QList<std::pair<quint32, bool>>{{id.toUInt(), true}, {id.toUInt(), false}}));

    hud.anchorFrame = savedAnchor;
    hud.exclusion = savedExclusion;
    below.orderOut();
    below.close();
}

// Anchored 30 points from the right edge, a centred panel would stick out, so it is pushed back
// until the edges meet. The anchor is 24 high, which puts the panel's top at 24 - 6 = 18 below the
// screen's top.
TEST(HUDPanel, HangsUnderTheAnchor) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs X11";
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect frame = screen->geometry();
    HUDPanel& hud = HUDPanel::shared();
    const auto savedAnchor = hud.anchorFrame;
    hud.anchorFrame = [frame] {
        return std::optional<QRect>(QRect(frame.right() - 30, frame.top(), 24, 24));
    };
    hud.show("a text without a colour", std::nullopt, QString("no indent"));
    QWidget* panel = hud.windowForTesting();
    ASSERT_TRUE(waitUntil([&] { return panel->windowHandle() && panel->windowHandle()->isExposed(); }));
    EXPECT_EQ(panel->geometry().right(), frame.right()); // kept on the screen
    EXPECT_EQ(panel->geometry().top(), frame.top() + 24 - 6);
    QThread::msleep(200);
    QCoreApplication::processEvents();
    // Wider by 40 on the left only, as the panel already touches the right edge of the screen.
    screen->grabWindow(0, panel->x() - 40, panel->y(), panel->width() + 40, panel->height() + 20)
        .save(artifactPath("hud-anchored.png"));
    EXPECT_TRUE(waitUntil([&] { return !hud.isVisible(); }, 2500));
    hud.anchorFrame = savedAnchor;
}

// Runs a compositing manager for one test and stops it again.
struct CompositorGuard {
    QProcess process;
    CompositorGuard() { process.start("xcompmgr", {}); }
    ~CompositorGuard() {
        // Asks politely first and kills only after 2 s. The last wait lets the display notice that
        // the compositor is gone, so a later test does not find it still reported as running.
        process.terminate();
        if (!process.waitForFinished(2000)) process.kill();
        process.waitForFinished(2000);
        waitUntil([] { return !compositorRunning(); }, 2000);
    }
};

TEST(HUDPanel, FadesAndCastsASoftShadowWhereACompositorRuns) {
    if (QGuiApplication::platformName() != "xcb" || QStandardPaths::findExecutable("xcompmgr").isEmpty())
        GTEST_SKIP() << "needs X11 and xcompmgr";
    if (compositorRunning()) GTEST_SKIP() << "a compositor runs already";
    CompositorGuard compositor;
    // The panel must not be shown before the compositor is up, since the fade and the clear margin
    // checked below depend on one.
    ASSERT_TRUE(waitUntil([] { return compositorRunning(); }));

    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    ClickTarget below;
    below.setGeometry(area.center().x() - 250, area.top(), 500, 160);
    below.show();
    ASSERT_TRUE(waitUntil([&] { return below.windowHandle() && below.windowHandle()->isExposed(); }));

    HUDPanel& hud = HUDPanel::shared();
    const auto savedAnchor = hud.anchorFrame;
    hud.anchorFrame = [&] { return std::optional<QRect>(QRect(area.center().x() - 12, area.top(), 24, 24)); };
    hud.show("oklch(0.62 0.19 259)", ColorValue::sRGB(0.2, 0.4, 0.8));
    QWidget* panel = hud.windowForTesting();
    ASSERT_TRUE(panel);
    // Read straight after the show, with no events processed in between, while the fade has barely
    // begun.
    EXPECT_LT(panel->windowOpacity(), 0.5); // fading in from clear
    EXPECT_TRUE(panel->mask().isEmpty());   // the margin is clear, not cut away
    ASSERT_TRUE(waitUntil([&] { return panel->windowOpacity() == 1.0; }, 1000));
    QThread::msleep(100);
    QCoreApplication::processEvents();
    screen->grabWindow(0, panel->x() - 20, panel->y() - 10, panel->width() + 40, panel->height() + 20)
        .save(artifactPath("hud-composited.png"));

    // Fades out (still shown, less than opaque), then hides.
    EXPECT_TRUE(waitUntil([&] { return panel->isVisible() && panel->windowOpacity() < 0.9; }, 2000));
    // The limit of 1 s leaves ample room for the rest of the fade; hiding is the end of it, not
    // its start.
    EXPECT_TRUE(waitUntil([&] { return !hud.isVisible(); }, 1000));
    hud.anchorFrame = savedAnchor;
}

} // namespace
} // namespace tessik
