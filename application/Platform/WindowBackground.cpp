/*
 * Sets the colour the X server itself paints into a window's exposed areas, or turns that painting
 * off. The colour is first translated into a pixel value for the window's own visual, by finding
 * that visual in the server's setup data and scaling each channel into its mask. Without an X11
 * connection, or with a visual that has no usable masks, the window is left as it is.
 */
#include "Platform/WindowBackground.h"

#include <QGuiApplication>
#include <QWindow>

#include <bit>
#include <cstdlib>
#include <xcb/xcb.h>

namespace tessik {
namespace {

// One 8-bit channel scaled into a visual's mask for it.
uint32_t channel(int value, uint32_t mask) {
    // countr_zero gives 32 for an empty mask, and shifting a 32-bit value by 32 is undefined.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t top = mask >> shift;
    // Adding 127 rounds to the nearest step. With mask 0xf800, shift is 11 and top is 31, so 128
    // gives (3968 + 127) / 255 = 16, placed as 0x8000.
    return ((uint32_t(value) * top + 127) / 255) << shift;
}

// The pixel value of `color` in the window's visual; nothing for a visual
// whose pixels are not colours spelt out in masks (a colour map's indexes).
std::optional<uint32_t> pixelFor(xcb_connection_t* c, xcb_window_t window, const QColor& color) {
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    // No reply comes when the window no longer exists or the connection has failed.
    if (!attributes) return std::nullopt;
    const xcb_visualid_t visual = attributes->visual;
    // xcb hands the reply over to the caller to free, so the visual id is copied out first.
    free(attributes);
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(c)); screen.rem;
         xcb_screen_next(&screen))
        for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem;
             xcb_depth_next(&depth))
            for (xcb_visualtype_iterator_t type = xcb_depth_visuals_iterator(depth.data); type.rem;
                 xcb_visualtype_next(&type)) {
                const xcb_visualtype_t& v = *type.data;
                if (v.visual_id != visual) continue;
                if (v._class != XCB_VISUAL_CLASS_TRUE_COLOR && v._class != XCB_VISUAL_CLASS_DIRECT_COLOR)
                    return std::nullopt;
                const int bits = depth.data->depth;
                // Depth 32 is split off because 1u << 32 is undefined. With 8-bit colour masks,
                // depth 32 leaves 0xff000000 for alpha and depth 24 leaves nothing.
                const uint32_t all = bits >= 32 ? ~0u : (1u << bits) - 1;
                // Bits of the depth no colour mask claims are alpha: opaque.
                const uint32_t alpha = all & ~(v.red_mask | v.green_mask | v.blue_mask);
                return channel(color.red(), v.red_mask) | channel(color.green(), v.green_mask) |
                       channel(color.blue(), v.blue_mask) | alpha;
            }
    return std::nullopt;
}

} // namespace

void setWindowBackgroundFill(QWindow& window, std::optional<QColor> color) {
    // The interface is null when Qt runs on another platform, such as Wayland.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    // winId creates the native window if there is none yet.
    const auto id = xcb_window_t(window.winId());
    if (color) {
        const std::optional<uint32_t> pixel = pixelFor(c, id, *color);
        if (!pixel) return;
        xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXEL, &*pixel);
        // A new background pixel does not repaint what is already shown, so the window is cleared.
        // Zero width and height reach to its far edges, and the 0 before the id asks for no expose
        // events.
        xcb_clear_area(c, 0, id, 0, 0, 0, 0);
    } else {
        // With no background the server leaves exposed areas unpainted until the application draws
        // them.
        const uint32_t none = XCB_BACK_PIXMAP_NONE;
        xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXMAP, &none);
    }
    // xcb only queues requests, so without a flush the change could wait for later traffic.
    xcb_flush(c);
}

} // namespace tessik
