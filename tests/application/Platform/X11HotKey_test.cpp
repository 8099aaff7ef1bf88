// Global hot keys against a real X server (xvfb-run in the test script).
#include "Platform/X11HotKeyBackend.h"
#include "Settings/HotKeyCenter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <future>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tessik {
namespace {

const KeyCombo ctrlAltC{8, KeyCombo::option | KeyCombo::command};
const KeyCombo ctrlAltD{2, KeyCombo::option | KeyCombo::command};

// A second client: types with XTest and holds grabs of its own.
struct OtherClient {
    OtherClient() : display(XOpenDisplay(nullptr)) {}
    ~OtherClient() {
        if (display) XCloseDisplay(display);
    }
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False, CurrentTime);
    }
    void typeCtrlAlt(KeySym sym) {
        key(XK_Control_L, true);
        key(XK_Alt_L, true);
        key(sym, true);
        key(sym, false);
        key(XK_Alt_L, false);
        key(XK_Control_L, false);
        XSync(display, False);
    }
    void grab(KeySym sym, unsigned modifiers) {
        XGrabKey(display, XKeysymToKeycode(display, sym), modifiers, DefaultRootWindow(display), False,
                 GrabModeAsync, GrabModeAsync);
        XSync(display, False);
    }
    void ungrab(KeySym sym, unsigned modifiers) {
        XUngrabKey(display, XKeysymToKeycode(display, sym), modifiers, DefaultRootWindow(display));
        XSync(display, False);
    }
    Display* display;
};

bool waitFor(const std::function<bool()>& done, int milliseconds = 5000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

struct X11HotKeyTest : ::testing::Test {
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display";
        other = std::make_unique<OtherClient>();
        ASSERT_NE(other->display, nullptr);
    }
    std::unique_ptr<OtherClient> other;
};

TEST_F(X11HotKeyTest, APressRunsTheHandlerOnTheMainThread) {
    HotKeyCenter center(std::make_unique<X11HotKeyBackend>());
    int calls = 0;
    QThread* thread = nullptr;
    const auto id = center.registerHotKey(ctrlAltC, [&] {
        ++calls;
        thread = QThread::currentThread();
    });
    ASSERT_TRUE(id);
    other->typeCtrlAlt(XK_c);
    ASSERT_TRUE(waitFor([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(thread, QCoreApplication::instance()->thread());

    // With CapsLock's modifier held the grab still applies.
    other->key(XK_Caps_Lock, true);
    other->key(XK_Caps_Lock, false);
    other->typeCtrlAlt(XK_c);
    other->key(XK_Caps_Lock, true);
    other->key(XK_Caps_Lock, false);
    XSync(other->display, False);
    EXPECT_TRUE(waitFor([&] { return calls == 2; }));

    // Once unregistered, the key is not ours any more.
    center.unregisterHotKey(id);
    other->typeCtrlAlt(XK_c);
    waitFor([] { return false; }, 300); // let any stray press arrive
    EXPECT_EQ(calls, 2);
}

// A launch opens the connection on a worker thread and hands it over: the
// backend built from it grabs, reports presses and lets go as one that
// connected on the main thread.
TEST_F(X11HotKeyTest, AConnectionOpenedOnAnotherThreadWorksOnTheMainThread) {
    X11HotKeyBackend::Connection connection =
        std::async(std::launch::async, [] { return X11HotKeyBackend::open(); }).get();
    ASSERT_NE(connection.display, nullptr);
    auto backend = std::make_unique<X11HotKeyBackend>(connection);
    ASSERT_TRUE(backend->isConnected());
    X11HotKeyBackend* raw = backend.get();
    HotKeyCenter center(std::move(backend));
    int calls = 0;
    const auto id = center.registerHotKey(ctrlAltC, [&] { ++calls; });
    ASSERT_TRUE(id);
    // Another client finds the key taken.
    X11HotKeyBackend second;
    EXPECT_FALSE(second.canRegister(ctrlAltC));
    other->typeCtrlAlt(XK_c);
    ASSERT_TRUE(waitFor([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    center.unregisterHotKey(*id);
    EXPECT_TRUE(second.canRegister(ctrlAltC));
    EXPECT_TRUE(raw->canRegister(ctrlAltC));
}

TEST_F(X11HotKeyTest, AKeyHeldByAnotherClientFailsCleanly) {
    other->grab(XK_d, ControlMask | Mod1Mask);
    X11HotKeyBackend backend;
    ASSERT_TRUE(backend.isConnected());
    EXPECT_FALSE(backend.canRegister(ctrlAltD));
    HotKeyCenter center(std::make_unique<X11HotKeyBackend>());
    EXPECT_EQ(center.registerHotKey(ctrlAltD, [] {}), std::nullopt);
    // The refusal left no partial grab behind: once the other client lets
    // go, the key can be had.
    other->ungrab(XK_d, ControlMask | Mod1Mask);
    EXPECT_TRUE(backend.canRegister(ctrlAltD));
    EXPECT_EQ(center.registerHotKey(ctrlAltD, [] {}), 2u);
}

TEST_F(X11HotKeyTest, OurOwnCombinationCannotBeRegisteredTwice) {
    X11HotKeyBackend backend;
    ASSERT_TRUE(backend.registerHotKey(1, ctrlAltC));
    EXPECT_FALSE(backend.registerHotKey(2, ctrlAltC));
    EXPECT_FALSE(backend.canRegister(ctrlAltC));
    // Another X client sees it taken too.
    X11HotKeyBackend second;
    EXPECT_FALSE(second.canRegister(ctrlAltC));
    backend.unregisterHotKey(1);
    EXPECT_TRUE(second.canRegister(ctrlAltC));
}

TEST_F(X11HotKeyTest, KeysWithoutAnXKeyAreRefused) {
    X11HotKeyBackend backend;
    EXPECT_FALSE(backend.registerHotKey(1, KeyCombo{76, KeyCombo::command})); // keypad Enter: not mapped
    EXPECT_EQ(X11HotKeyBackend::keysymFor(8), XK_c);
    EXPECT_EQ(X11HotKeyBackend::keysymFor(116), XK_Prior);
}

} // namespace
} // namespace tessik
