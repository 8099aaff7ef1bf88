// A pick on the real X display: the snapshot the loupe reads must never hold
// our own heads-up card, and the keyboard and the pointer must be free again
// whenever the session lets go of them.

#include "Picker/HUDPanel.h"
#include "Picker/OverlayContentView.h"
#include "Picker/OverlayWindow.h"
#include "Picker/PickerSession.h"
#include "Platform/FakePickDesktop.h"
#include "Platform/HotKeyBackendDouble.h"
#include "Platform/PickDesktop.h"
#include "Settings/HotKeyCenter.h"
#include "support/Artifacts.h"
#include "support/WaitUntil.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace tessik {
namespace {

using testing::waitUntil;

// A window of one colour over the whole primary screen, of another client,
// painted by the server itself: what the card uncovers shows at once, as the
// desktop's background does.
class Backdrop {
public:
    explicit Backdrop(QColor colour) : m_display(XOpenDisplay(nullptr)) {
        if (!m_display) return;
        const QRect g = geometry();
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = colour.rgb() & 0xffffff;
        m_window = XCreateWindow(m_display, DefaultRootWindow(m_display), g.x(), g.y(), unsigned(g.width()),
                                 unsigned(g.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel, &attributes);
        XMapWindow(m_display, m_window);
        XSync(m_display, False);
    }
    ~Backdrop() {
        if (m_display) XCloseDisplay(m_display);
    }
    Backdrop(const Backdrop&) = delete;
    Backdrop& operator=(const Backdrop&) = delete;

    static QRect geometry() { return QGuiApplication::primaryScreen()->geometry(); }
    void setColour(QColor colour) {
        XSetWindowBackground(m_display, m_window, colour.rgb() & 0xffffff);
        XClearWindow(m_display, m_window);
        XSync(m_display, False);
    }

private:
    Display* m_display;
    Window m_window = 0;
};

QColor onScreen(QPoint at) {
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
}

// Whether another client could take the keyboard and the pointer now.
bool inputIsFree() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Window root = DefaultRootWindow(display);
    const bool keyboard =
        XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    const bool pointer = XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                                      None, None, CurrentTime) == GrabSuccess;
    XUngrabKeyboard(display, CurrentTime);
    XUngrabPointer(display, CurrentTime);
    XCloseDisplay(display);
    return keyboard && pointer;
}

class PickerSessionX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        ScreenSampler::excludedWindowIDs().clear();
        hotKeys = std::make_unique<HotKeyCenter>(std::make_unique<HotKeyBackendDouble>());
        HUDPanel::shared().anchorFrame = nullptr;
        HUDPanel::shared().exclusion = [](quint32 window, bool shown) {
            if (shown)
                ScreenSampler::excludedWindowIDs().insert(window);
            else
                ScreenSampler::excludedWindowIDs().remove(window);
        };
    }
    void TearDown() override {
        session.reset();
        HUDPanel::shared().stepAside(); // the shared card is not left on screen for the next test
        ScreenSampler::excludedWindowIDs().clear();
    }

    PickerSession& startSession(bool grab) {
        session = std::make_unique<PickerSession>(
            PickerSession::Environment{nullptr, &desktop, hotKeys.get(), nullptr, grab});
        session->onEnd = [this] { ++ends; };
        session->start();
        return *session;
    }

    // Shows a copy's card and waits until it is on screen; returns its centre.
    static std::optional<QPoint> showCard(QColor under) {
        HUDPanel& hud = HUDPanel::shared();
        hud.show(QStringLiteral("#FF0000"), ColorValue::sRGB8(30, 30, 200, 1));
        if (!waitUntil(
                [&] { return hud.isVisible() && hud.windowForTesting()->windowHandle()->isExposed(); }))
            return {};
        const QPoint centre = hud.windowForTesting()->geometry().center();
        if (!waitUntil([&] { return onScreen(centre) != under; })) return {};
        return centre;
    }

    FakePickDesktop desktop;
    std::unique_ptr<HotKeyCenter> hotKeys;
    std::unique_ptr<PickerSession> session;
    int ends = 0;
};

TEST_F(PickerSessionX11Test, ACopysCardStaysOutOfThePicksSnapshot) {
    Backdrop backdrop(Qt::red);
    ASSERT_TRUE(waitUntil([&] { return onScreen(backdrop.geometry().center()) == QColor(Qt::red); }));

    // A pick started at once after a copy, over the card.
    const std::optional<QPoint> card = showCard(Qt::red);
    ASSERT_TRUE(card) << "the card did not show";
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        testing::artifactPath(QStringLiteral("pick-card-before.png")));
    desktop.cursor = QPointF(*card) + QPointF(0.5, 0.5);
    PickerSession& pick = startSession(false);
    ASSERT_TRUE(pick.isActiveForTesting());
    ASSERT_TRUE(pick.currentColorForTesting());
    EXPECT_EQ(pick.currentColorForTesting()->hex(), QStringLiteral("ff0000")) << "the loupe sampled the card";
    EXPECT_TRUE(HUDPanel::shared().isVisible()) << "the card did not come back";

    // Keep picking: the screen changes under a pass-through while a new card
    // shows; the fresh snapshot holds the change and no card.
    ASSERT_TRUE(showCard(Qt::red));
    OverlayWindow* overlay = pick.overlays().front();
    QWheelEvent scroll(QPointF(10, 10), QPointF(10, 10), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
    EXPECT_TRUE(pick.handle(&scroll, overlay->contentView()));
    ASSERT_TRUE(pick.isScrollingThroughForTesting());
    backdrop.setColour(Qt::green);
    ASSERT_TRUE(waitUntil(
        [&] { return onScreen(backdrop.geometry().topLeft() + QPoint(5, 5)) == QColor(Qt::green); }));
    pick.endScrollPassThrough();
    EXPECT_TRUE(overlay->isVisible());
    pick.sample(desktop.cursor, false);
    ASSERT_TRUE(pick.currentColorForTesting());
    EXPECT_EQ(pick.currentColorForTesting()->hex(), QStringLiteral("00ff00"))
        << "the snapshot after the pass-through is stale";
    pick.end();
}

// With the keyboard and pointer held for real: every way out lets go.
TEST_F(PickerSessionX11Test, TheGrabIsFreedByEveryWayOut) {
    Backdrop backdrop(Qt::blue);
    ASSERT_TRUE(waitUntil([&] { return onScreen(backdrop.geometry().center()) == QColor(Qt::blue); }));
    desktop.cursor = QPointF(200.5, 200.5);
    const auto held = [&] { return waitUntil([&] { return !inputIsFree(); }); };
    struct Way {
        const char* name;
        std::function<void(PickerSession&)> act;
    };
    const std::vector<Way> ways{
        {"Escape", [](PickerSession& s) { s.handleKey(53, 0); }},
        {"a right click",
         [](PickerSession& s) {
             QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                               Qt::RightButton, Qt::NoModifier);
             s.handle(&right, s.overlays().front()->contentView());
         }},
        {"a pick", [](PickerSession& s) { s.handleKey(36, 0); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        PickerSession& pick = startSession(true);
        ASSERT_TRUE(held()) << "the session did not hold the keyboard and pointer";
        way.act(pick);
        EXPECT_TRUE(waitUntil([&] { return !pick.isActiveForTesting(); }));
        EXPECT_TRUE(waitUntil(inputIsFree)) << "still held after " << way.name;
        session.reset();
    }

    // During a pass-through the windows below get the wheel, the keyboard and
    // the clicks; after it the session holds them again.
    PickerSession& pick = startSession(true);
    ASSERT_TRUE(held());
    pick.beginScrollPassThrough();
    // Scrolling goes on while this is checked, so the pass-through lasts.
    EXPECT_TRUE(waitUntil([&] {
        pick.extendScrollPassThrough();
        return inputIsFree();
    })) << "held during the pass-through";
    ASSERT_TRUE(waitUntil([&] { return !pick.isScrollingThroughForTesting(); }));
    EXPECT_TRUE(held()) << "not held again after the pass-through";
    pick.end();
    EXPECT_TRUE(waitUntil(inputIsFree));
}

} // namespace
} // namespace tessik
