// What the X server shows in a window that has mapped but not painted: a
// bare QWindow never paints, so its content is the server's fill alone.
#include "Platform/WindowBackground.h"

#include "support/WaitUntil.h"

#include <QGuiApplication>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace tessik {
namespace {

using testing::waitUntil;

xcb_connection_t* connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The window's pixel at its centre as 0xRRGGBB (24-bit TrueColor, as Xvfb's default visual).
std::optional<uint32_t> centrePixel(QWindow& window) {
    xcb_connection_t* c = connection();
    const auto id = xcb_window_t(window.winId());
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, int16_t(window.width() / 2),
                                          int16_t(window.height() / 2), 1, 1, ~0u),
                            nullptr);
    std::optional<uint32_t> pixel;
    if (reply && xcb_get_image_data_length(reply) >= 4) {
        uint32_t value = 0;
        std::memcpy(&value, xcb_get_image_data(reply), 4);
        pixel = value & 0xffffff;
    }
    free(reply);
    return pixel;
}

class WindowBackgroundTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!connection()) GTEST_SKIP() << "needs the xcb platform";
        window.setFlag(Qt::BypassWindowManagerHint);
        window.setGeometry(40, 40, 80, 60);
        window.create();
    }
    void showAndWait() {
        window.show();
        ASSERT_TRUE(waitUntil([this] { return window.isExposed(); }));
        xcb_aux_sync();
    }
    // A round trip: every request sent before it has been carried out.
    void xcb_aux_sync() {
        free(xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr));
    }

    QWindow window;
};

TEST_F(WindowBackgroundTest, AMappedWindowShowsTheFillBeforeAnythingIsPainted) {
    const QColor colours[] = {QColor(0xf0, 0xf0, 0xf0), QColor(0x1e, 0x1e, 0x1e), QColor(0x12, 0x80, 0xf3)};
    for (const QColor& colour : colours) {
        SCOPED_TRACE(colour.name().toStdString());
        window.hide();
        setWindowBackgroundFill(window, colour);
        showAndWait();
        EXPECT_EQ(centrePixel(window), colour.rgb() & 0xffffff);
    }
}

TEST_F(WindowBackgroundTest, ANewFillShowsAtOnceOnAWindowOnScreen) {
    setWindowBackgroundFill(window, QColor(0xf0, 0xf0, 0xf0));
    showAndWait();
    // The launch applies a dark appearance after the window mapped.
    setWindowBackgroundFill(window, QColor(0x1e, 0x1e, 0x1e));
    xcb_aux_sync();
    EXPECT_EQ(centrePixel(window), 0x1e1e1eu);
}

TEST_F(WindowBackgroundTest, WithoutAFillAnExposureLeavesWhatWasDrawn) {
    setWindowBackgroundFill(window, QColor(0xf0, 0xf0, 0xf0));
    showAndWait();
    setWindowBackgroundFill(window, std::nullopt);
    // Something drawn, then the whole window exposed again: a fill would cover it.
    xcb_connection_t* c = connection();
    const auto id = xcb_window_t(window.winId());
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t red = 0xcc2200;
    xcb_create_gc(c, gc, id, XCB_GC_FOREGROUND, &red);
    const xcb_rectangle_t all{0, 0, uint16_t(window.width()), uint16_t(window.height())};
    xcb_poly_fill_rectangle(c, id, gc, 1, &all);
    xcb_clear_area(c, 0, id, 0, 0, 0, 0);
    xcb_free_gc(c, gc);
    xcb_aux_sync();
    EXPECT_EQ(centrePixel(window), red);
}

} // namespace
} // namespace tessik
