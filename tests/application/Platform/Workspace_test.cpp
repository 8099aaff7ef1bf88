// Following the active window on a real X server (xvfb-run in the test
// script). Xvfb runs no window manager, so the test plays one: it creates the
// windows of two other applications on a connection of its own and sets
// _NET_ACTIVE_WINDOW on the root window as a window manager would.
#include "Platform/X11Workspace.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tessik {
namespace {

class FakeWindowManager {
public:
    FakeWindowManager() : display(XOpenDisplay(nullptr)) {}
    ~FakeWindowManager() {
        if (!display) return;
        XDeleteProperty(display, root(), atom("_NET_ACTIVE_WINDOW"));
        for (Window w : windows)
            XDestroyWindow(display, w);
        XCloseDisplay(display);
    }

    Window root() const { return DefaultRootWindow(display); }
    Atom atom(const char* name) const { return XInternAtom(display, name, False); }

    Window window(const char* wmClass) {
        const Window w = XCreateSimpleWindow(display, root(), 0, 0, 40, 40, 0, 0, 0);
        if (wmClass) {
            XClassHint hint;
            QByteArray instance = QByteArray(wmClass).toLower();
            QByteArray cls(wmClass);
            hint.res_name = instance.data();
            hint.res_class = cls.data();
            XSetClassHint(display, w, &hint);
        }
        windows.append(w);
        XSync(display, False);
        return w;
    }
    void setText(Window w, const char* property, const char* value) {
        XChangeProperty(display, w, atom(property), atom("UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value), int(qstrlen(value)));
        XSync(display, False);
    }
    void setPid(Window w, long pid) {
        XChangeProperty(display, w, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        XSync(display, False);
    }
    void activate(Window w) {
        const long value = long(w);
        XChangeProperty(display, root(), atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
        XSync(display, False);
    }

    Display* display;
    QList<Window> windows;
};

class X11WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display";
        wm = std::make_unique<FakeWindowManager>();
        ASSERT_NE(wm->display, nullptr);
        workspace = std::make_unique<X11Workspace>();
        ASSERT_TRUE(workspace->isValid());
    }
    void TearDown() override {
        workspace.reset();
        wm.reset();
    }

    // Waits for the next activation the workspace reports.
    std::optional<RunningApplication> nextActivation(QSignalSpy& spy) {
        if (spy.isEmpty() && !spy.wait(3000)) return std::nullopt;
        return spy.takeFirst().at(0).value<RunningApplication>();
    }

    std::unique_ptr<FakeWindowManager> wm;
    std::unique_ptr<X11Workspace> workspace;
};

TEST_F(X11WorkspaceTest, FollowsTheActiveWindowBetweenTwoApplications) {
    const Window paint = wm->window("Inkscape");
    const Window text = wm->window("Gedit");
    wm->setText(text, "_GTK_APPLICATION_ID", "org.gnome.TextEditor");
    QSignalSpy spy(workspace.get(), &Workspace::applicationActivated);

    wm->activate(paint);
    auto first = nextActivation(spy);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bundleID, QStringLiteral("Inkscape")); // WM_CLASS's class part
    EXPECT_EQ(first->window, quint64(paint));
    ASSERT_TRUE(workspace->frontmostApplication());
    EXPECT_EQ(workspace->frontmostApplication()->bundleID, QStringLiteral("Inkscape"));

    wm->activate(text);
    auto second = nextActivation(spy);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->bundleID, QStringLiteral("org.gnome.TextEditor")); // the desktop id wins over WM_CLASS
    EXPECT_EQ(workspace->frontmostApplication()->bundleID, QStringLiteral("org.gnome.TextEditor"));

    // Setting the same window again is no new activation.
    wm->activate(text);
    EXPECT_FALSE(spy.wait(300));

    wm->activate(paint);
    auto third = nextActivation(spy);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->bundleID, QStringLiteral("Inkscape"));
}

TEST_F(X11WorkspaceTest, ActivationIsReportedAlsoAfterAQueryReadTheEventEarly) {
    const Window paint = wm->window("Inkscape");
    QSignalSpy spy(workspace.get(), &Workspace::applicationActivated);
    wm->activate(paint);
    // A query before the event loop runs reads the X connection, and with it
    // the property event, ahead of the socket notifier.
    ASSERT_TRUE(workspace->frontmostApplication());
    auto app = nextActivation(spy);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->bundleID, QStringLiteral("Inkscape"));
}

TEST_F(X11WorkspaceTest, NamesApplications) {
    const Window ours = wm->window("Tessik");
    wm->setPid(ours, long(getpid()));
    const Window kde = wm->window("Kate");
    wm->setText(kde, "_KDE_NET_WM_DESKTOP_FILE", "org.kde.kate.desktop");
    const Window bare = wm->window(nullptr);

    EXPECT_EQ(workspace->applicationFor(ours).bundleID, ownBundleID());
    EXPECT_EQ(workspace->applicationFor(ours).pid, qint64(getpid()));
    EXPECT_EQ(workspace->applicationFor(kde).bundleID, QStringLiteral("org.kde.kate"));
    EXPECT_TRUE(workspace->applicationFor(bare).bundleID.isEmpty());
    // A window that vanished names nothing and raises no X error.
    EXPECT_TRUE(workspace->applicationFor(0x7ffffff0).bundleID.isEmpty());

    wm->activate(ours);
    ASSERT_TRUE(workspace->frontmostApplication());
    EXPECT_EQ(workspace->frontmostApplication()->bundleID, ownBundleID());
}

TEST_F(X11WorkspaceTest, NoActiveWindowMeansNoFrontmostApplication) {
    XDeleteProperty(wm->display, wm->root(), wm->atom("_NET_ACTIVE_WINDOW"));
    XSync(wm->display, False);
    EXPECT_FALSE(workspace->frontmostApplication());
    wm->activate(None);
    EXPECT_FALSE(workspace->frontmostApplication());
}

// Listens as a pager would: an activation request reaches every client that
// watches the root's children, with or without a window manager running.
// The window the request named, or None when none came within `milliseconds`.
Window activationRequest(FakeWindowManager& wm, int milliseconds) {
    XEvent event;
    for (int waited = 0; waited <= milliseconds; waited += 10) {
        while (XPending(wm.display)) {
            XNextEvent(wm.display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == wm.atom("_NET_ACTIVE_WINDOW")) {
                EXPECT_EQ(event.xclient.format, 32);
                return event.xclient.window;
            }
        }
        usleep(10000);
    }
    return None;
}

TEST_F(X11WorkspaceTest, ActivateAsksTheWindowManager) {
    XSelectInput(wm->display, wm->root(), SubstructureNotifyMask);
    XSync(wm->display, False);
    const Window text = wm->window("Gedit");
    RunningApplication app;
    app.window = text;
    workspace->activate(app);
    EXPECT_EQ(activationRequest(*wm, 3000), text);
    XSelectInput(wm->display, wm->root(), NoEventMask);
}

// A window id outlives its window: the active-window property can still name
// a window whose client quit, and the server gives that client's ids to the
// next one, which may be us. Neither is another application to go back to.
TEST_F(X11WorkspaceTest, GoneWindowsAndOurOwnAreNeitherFrontmostNorActivated) {
    const Window gone = wm->window("Gimp");
    wm->activate(gone);
    ASSERT_TRUE(workspace->frontmostApplication());
    XDestroyWindow(wm->display, gone);
    wm->windows.removeAll(gone);
    XSync(wm->display, False);
    EXPECT_FALSE(workspace->frontmostApplication());

    XSelectInput(wm->display, wm->root(), SubstructureNotifyMask);
    XSync(wm->display, False);
    const Window ours = wm->window("Tessik");
    wm->setPid(ours, long(getpid()));
    const Window reused = wm->window("Inkscape");
    wm->setPid(reused, 4242);
    struct Case {
        Window window;
        qint64 recordedPid;
    };
    for (const Case& c : {Case{gone, 0}, Case{ours, 0}, Case{reused, 777}}) {
        RunningApplication app;
        app.window = c.window;
        app.pid = c.recordedPid;
        workspace->activate(app);
        EXPECT_EQ(activationRequest(*wm, 200), Window(None)) << c.window;
    }
    // The same application's window is still activated.
    RunningApplication same;
    same.window = reused;
    same.pid = 4242;
    workspace->activate(same);
    EXPECT_EQ(activationRequest(*wm, 3000), reused);
    XSelectInput(wm->display, wm->root(), NoEventMask);
}

} // namespace
} // namespace tessik
