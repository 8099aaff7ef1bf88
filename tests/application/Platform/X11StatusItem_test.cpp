// The tray icon against a small tray host of the test's own, on its own X
// connection: it takes the tray selection, announces itself, and embeds the
// windows it is asked to dock the way panel trays do.
#include "Platform/StatusItem.h"
#include "Platform/X11StatusItem.h"

#include "support/Artifacts.h"
#include "support/WaitUntil.h"

#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QToolTip>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "support/TraySelection.h"

#include <optional>

namespace tessik {
namespace {

using testing::takeTraySelection;
using testing::traySelection;
using testing::waitUntil;

class FakeTrayHost {
public:
    static constexpr QPoint origin{300, 0};

    // With `alphaVisual`, the host names a 32-bit visual for its icons, as
    // hosts that draw icons with an alpha channel do.
    // With `background`, the panel's colour; with `textColour`, the host
    // names its text colour the way panels with a dark theme do.
    explicit FakeTrayHost(bool alphaVisual = false, unsigned long background = 0xffffff,
                          std::optional<QColor> textColour = std::nullopt)
        : m_display(XOpenDisplay(nullptr)) {
        if (!m_display) return;
        const Window root = DefaultRootWindow(m_display);
        m_selection = traySelection(m_display);
        m_opcode = XInternAtom(m_display, "_NET_SYSTEM_TRAY_OPCODE", False);
        if (XGetSelectionOwner(m_display, m_selection) != None) return; // a real tray is running
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = background;
        m_window = XCreateWindow(m_display, root, origin.x(), origin.y(), 100, 28, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapWindow(m_display, m_window);
        XVisualInfo argb{};
        if (alphaVisual && XMatchVisualInfo(m_display, DefaultScreen(m_display), 32, TrueColor, &argb)) {
            const long visual = long(argb.visualid);
            XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_SYSTEM_TRAY_VISUAL", False),
                            XA_VISUALID, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&visual),
                            1);
            m_alphaVisual = true;
        }
        if (textColour) {
            long colours[12] = {};
            colours[0] = textColour->red() * 257;
            colours[1] = textColour->green() * 257;
            colours[2] = textColour->blue() * 257;
            XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_SYSTEM_TRAY_COLORS", False),
                            XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(colours),
                            12);
        }
        takeTraySelection(m_display, m_window);
    }
    ~FakeTrayHost() {
        if (m_display) XCloseDisplay(m_display); // as a host that quits: its windows go with it
    }
    FakeTrayHost(const FakeTrayHost&) = delete;
    FakeTrayHost& operator=(const FakeTrayHost&) = delete;

    bool holdsTheTray() const { return m_window != None; }

    // A window's name as tray hosts and assistive tools read it.
    QString windowName(Window window) {
        XSync(m_display, False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        QString name;
        if (XGetWindowProperty(m_display, window, XInternAtom(m_display, "_NET_WM_NAME", False), 0, 256,
                               False, XInternAtom(m_display, "UTF8_STRING", False), &type, &format, &count,
                               &after, &data) == Success &&
            data)
            name = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
        if (data) XFree(data);
        return name;
    }
    bool namesAnAlphaVisual() const { return m_alphaVisual; }

    // The window of the next dock request, if one came within the wait.
    std::optional<Window> awaitDockRequest() {
        std::optional<Window> docked;
        waitUntil([&] {
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == ClientMessage && event.xclient.message_type == m_opcode &&
                    event.xclient.data.l[1] == 0)
                    docked = Window(event.xclient.data.l[2]);
            }
            return docked.has_value();
        });
        return docked;
    }

    void hover(QPoint at) {
        XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), CurrentTime);
        XSync(m_display, False);
    }
    // A press and release of `button` at `at` on the screen, as a user makes it.
    // With `heldKey`, that key is held down around the click.
    void click(QPoint at, unsigned button, KeySym heldKey = NoSymbol) {
        const KeyCode held = heldKey == NoSymbol ? 0 : XKeysymToKeycode(m_display, heldKey);
        XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), CurrentTime);
        if (held) XTestFakeKeyEvent(m_display, held, True, CurrentTime);
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
        if (held) XTestFakeKeyEvent(m_display, held, False, CurrentTime);
        XSync(m_display, False);
    }

    // What panel trays do with a docked window: keep it safe for when the
    // tray quits, put it in place at the tray's size and map it.
    void embed(Window icon, QPoint at) {
        XAddToSaveSet(m_display, icon);
        XReparentWindow(m_display, icon, m_window, at.x(), at.y());
        XResizeWindow(m_display, icon, 22, 24);
        XMapWindow(m_display, icon);
        XSync(m_display, False);
    }

private:
    Display* m_display;
    Atom m_selection = None;
    Atom m_opcode = None;
    Window m_window = None;
    bool m_alphaVisual = false;
};

class X11StatusItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    }

    // A docked and embedded icon at `at` inside `host`.
    static std::unique_ptr<StatusItem> dockedIn(FakeTrayHost& host, QPoint at) {
        std::unique_ptr<StatusItem> item = StatusItem::make();
        auto* x11 = dynamic_cast<X11StatusItem*>(item.get());
        if (!x11) return nullptr;
        const std::optional<Window> request = host.awaitDockRequest();
        if (!request || *request != Window(x11->windowIDForTesting())) return nullptr;
        host.embed(*request, at);
        waitUntil([&] { return item->geometry().size() == QSize(22, 24); });
        return item;
    }

    static QIcon solid(QColor colour) {
        QPixmap pixmap(22, 22);
        pixmap.fill(colour);
        return QIcon(pixmap);
    }
};

TEST_F(X11StatusItemTest, DocksInTheTrayPaintsItsIconAndReportsClicks) {
    FakeTrayHost host;
    if (!host.holdsTheTray()) GTEST_SKIP() << "another tray host is running";
    std::unique_ptr<StatusItem> item = dockedIn(host, {10, 2});
    ASSERT_TRUE(item) << "the icon did not dock in the tray";
    item->setIcon(solid(QColor(200, 30, 40)));
    item->setToolTip(QStringLiteral("Tessik"));
    item->setAccessibleName(QStringLiteral("Tessik"));
    const Window icon = dynamic_cast<X11StatusItem&>(*item).windowIDForTesting();
    EXPECT_TRUE(waitUntil([&] { return host.windowName(icon) == QStringLiteral("Tessik"); }))
        << "the icon has no name";

    ASSERT_TRUE(item->isVisible());
    const QRect frame = item->geometry();
    EXPECT_EQ(frame, QRect(FakeTrayHost::origin + QPoint(10, 2), QSize(22, 24)));
    QImage shown;
    EXPECT_TRUE(waitUntil([&] {
        shown = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), 60, 28).toImage();
        return shown.pixelColor(11, 12) == QColor(200, 30, 40);
    })) << "the icon was not painted in the tray";
    shown.save(testing::artifactPath(QStringLiteral("x11-status-item.png")));

    QSignalSpy activations(item.get(), &StatusItem::activated);
    QMenu menu;
    menu.addAction(QStringLiteral("Pick Color"));
    item->setContextMenu(&menu);
    const QPoint centre = frame.center();
    host.hover(centre);
    EXPECT_TRUE(waitUntil([&] {
        return QToolTip::isVisible() && QToolTip::text() == QStringLiteral("Tessik");
    })) << "resting on the icon showed no tooltip";
    host.click(centre, Button1);
    EXPECT_TRUE(waitUntil([&] { return activations.size() == 1; }));
    host.click(centre, Button1); // soon after the first: a double click
    host.click(centre, Button2);
    EXPECT_TRUE(waitUntil([&] { return activations.size() == 3; }));
    host.click(centre, Button3);
    EXPECT_TRUE(waitUntil([&] { return menu.isVisible(); })) << "a right click showed no menu";
    menu.close();
    // The click itself says which keys were held, whoever had the focus, and
    // where the icon was.
    EXPECT_EQ(item->lastClick().modifiers, Qt::NoModifier);
    EXPECT_EQ(item->lastClick().frame, frame);
    host.click(centre, Button1, XK_Control_L);
    EXPECT_TRUE(waitUntil([&] { return activations.size() == 5; }));
    EXPECT_EQ(item->lastClick().modifiers, Qt::ControlModifier);
    EXPECT_EQ(item->lastClick().frame, frame);
    activations.removeLast();
    QList<StatusItem::Activation> seen;
    for (const QList<QVariant>& arguments : activations)
        seen << arguments[0].value<StatusItem::Activation>();
    EXPECT_EQ(seen, (QList<StatusItem::Activation>{
                        StatusItem::Activation::trigger, StatusItem::Activation::doubleClick,
                        StatusItem::Activation::middleClick, StatusItem::Activation::context}));
}

TEST_F(X11StatusItemTest, LeavesWithAQuittingTrayAndDocksInTheNextOne) {
    auto first = std::make_unique<FakeTrayHost>();
    if (!first->holdsTheTray()) GTEST_SKIP() << "another tray host is running";
    std::unique_ptr<StatusItem> item = dockedIn(*first, {0, 2});
    ASSERT_TRUE(item) << "the icon did not dock in the tray";

    first.reset();
    EXPECT_TRUE(waitUntil([&] { return !item->isVisible(); })) << "the icon stayed after its tray quit";
    EXPECT_TRUE(item->geometry().isEmpty());

    FakeTrayHost second;
    ASSERT_TRUE(second.holdsTheTray());
    const std::optional<Window> request = second.awaitDockRequest();
    ASSERT_TRUE(request) << "the icon did not ask the new tray to dock it";
    second.embed(*request, {0, 2});
    EXPECT_TRUE(waitUntil(
        [&] { return item->geometry() == QRect(FakeTrayHost::origin + QPoint(0, 2), QSize(22, 24)); }));
}

// A tray that restarts before the icon has read of its end: the new one
// usually gets the old one's window number, and its announcement must still
// be taken as new.
TEST_F(X11StatusItemTest, DocksInATrayThatRestartsAtOnce) {
    auto first = std::make_unique<FakeTrayHost>();
    if (!first->holdsTheTray()) GTEST_SKIP() << "another tray host is running";
    std::unique_ptr<StatusItem> item = dockedIn(*first, {0, 2});
    ASSERT_TRUE(item) << "the icon did not dock in the tray";

    first.reset();
    FakeTrayHost second;
    ASSERT_TRUE(second.holdsTheTray());
    const std::optional<Window> request = second.awaitDockRequest();
    ASSERT_TRUE(request) << "the icon did not ask the restarted tray to dock it";
    second.embed(*request, {4, 2});
    EXPECT_TRUE(waitUntil(
        [&] { return item->geometry() == QRect(FakeTrayHost::origin + QPoint(4, 2), QSize(22, 24)); }));
}

TEST_F(X11StatusItemTest, OnAHostsAlphaVisualTheIconIsDrawnOverTransparency) {
    FakeTrayHost host(true);
    if (!host.holdsTheTray()) GTEST_SKIP() << "another tray host is running";
    if (!host.namesAnAlphaVisual()) GTEST_SKIP() << "the display has no 32-bit visual";
    std::unique_ptr<StatusItem> item = dockedIn(host, {0, 2});
    ASSERT_TRUE(item) << "the icon did not dock in the tray";
    // Opaque in the middle, clear around it: without a compositor the clear
    // part shows as the window's own black, not as the host's white.
    QPixmap dot(22, 22);
    dot.fill(Qt::transparent);
    QPainter(&dot).fillRect(QRect(6, 6, 10, 10), QColor(20, 160, 60));
    item->setIcon(QIcon(dot));
    const QRect frame = item->geometry();
    EXPECT_TRUE(waitUntil([&] {
        const QImage shown =
            QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), 22, 24).toImage();
        return shown.pixelColor(11, 11) == QColor(20, 160, 60) && shown.pixelColor(1, 1) == QColor(Qt::black);
    })) << "the icon was not drawn on the host's visual";
}

// Nothing tints the icon on X11: the glyph's ink comes from the panel, the
// text colour it names or else how dark it is behind the icon.
TEST_F(X11StatusItemTest, TheInkSuitsThePanel) {
    struct Case {
        const char* panel;
        unsigned long background;
        std::optional<QColor> named;
        QColor ink;
    };
    for (const Case& c :
         {Case{"dark", 0x202020, std::nullopt, QColor(0xf2, 0xf2, 0xf2)},
          Case{"light", 0xe8e8e8, std::nullopt, QColor(0x1f, 0x1f, 0x22)},
          Case{"naming its text colour", 0x202020, QColor(255, 200, 0), QColor(255, 200, 0)}}) {
        SCOPED_TRACE(c.panel);
        FakeTrayHost host(false, c.background, c.named);
        if (!host.holdsTheTray()) GTEST_SKIP() << "another tray host is running";
        std::unique_ptr<StatusItem> item = dockedIn(host, {0, 2});
        ASSERT_TRUE(item) << "the icon did not dock in the tray";
        item->setIcon(solid(Qt::transparent)); // painting reads the panel behind the icon
        EXPECT_TRUE(waitUntil([&] { return item->panelInk() == c.ink; }))
            << (item->panelInk() ? item->panelInk()->name().toStdString() : "none");
    }
}

TEST_F(X11StatusItemTest, WithoutATrayHostQtsOwnIconServes) {
    if (Display* display = XOpenDisplay(nullptr)) {
        const bool running = XGetSelectionOwner(display, traySelection(display)) != None;
        XCloseDisplay(display);
        if (running) GTEST_SKIP() << "another tray host is running";
    }
    std::unique_ptr<StatusItem> item = StatusItem::make();
    EXPECT_EQ(dynamic_cast<X11StatusItem*>(item.get()), nullptr);
    EXPECT_FALSE(item->isVisible());
    EXPECT_TRUE(item->geometry().isEmpty());
}

} // namespace
} // namespace tessik
