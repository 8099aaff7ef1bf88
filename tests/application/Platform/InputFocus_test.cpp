#include "Platform/InputFocus.h"

#include "support/WaitUntil.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace tessik {
namespace {

using testing::waitUntil;

// The display's focus in a window of ours, then in another client's window,
// then on no window at all.
TEST(DisplayFocus, TellsWhetherTheDisplaysFocusIsInOneOfOurWindows) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        EXPECT_EQ(inputFocusIsOurs(), std::nullopt);
        GTEST_SKIP() << "needs an X display";
    }
    Display* other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);

    QWidget ours;
    ours.resize(120, 80);
    ours.show();
    ASSERT_TRUE(waitUntil([&] { return ours.windowHandle() && ours.windowHandle()->isExposed(); }));
    XSetInputFocus(other, Window(ours.winId()), RevertToPointerRoot, CurrentTime);
    XSync(other, False);
    EXPECT_TRUE(waitUntil([] { return inputFocusIsOurs() == true; }));

    // A window of another client (an override-redirect one: no window manager moves the focus off it).
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window theirs = XCreateWindow(other, DefaultRootWindow(other), 300, 300, 50, 50, 0, CopyFromParent,
                                        InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapWindow(other, theirs);
    XSync(other, False);
    XSetInputFocus(other, theirs, RevertToPointerRoot, CurrentTime);
    XSync(other, False);
    EXPECT_EQ(inputFocusIsOurs(), false);

    // Ours goes first: a window manager that sees the focus on no window
    // gives it back to the last one it managed, which would be ours.
    ours.hide();
    ASSERT_TRUE(waitUntil([&] { return !ours.windowHandle()->isExposed(); }));
    XSetInputFocus(other, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(other, False);
    EXPECT_EQ(inputFocusIsOurs(), false);

    XDestroyWindow(other, theirs);
    XCloseDisplay(other);
}

} // namespace
} // namespace tessik
