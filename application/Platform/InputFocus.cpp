#include "Platform/InputFocus.h"

#include <QGuiApplication>
#include <QSet>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace tessik {

std::optional<bool> inputFocusIsOurs() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return std::nullopt;
    QSet<xcb_window_t> ours;
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle()) ours.insert(xcb_window_t(window->winId()));

    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    xcb_window_t window = focus ? focus->focus : xcb_window_t(XCB_NONE);
    free(focus);
    // None and PointerRoot (1): the focus is in no window, so not in ours.
    // Up the tree from the focus window: a window manager may focus a child
    // of ours. Ten levels is deeper than any of our windows nest.
    for (int level = 0; level < 10 && window > 1; ++level) {
        if (ours.contains(window)) return true;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!tree) break;
        const xcb_window_t parent = tree->parent, root = tree->root;
        free(tree);
        if (parent == XCB_NONE || parent == root) break;
        window = parent;
    }
    return false;
}

} // namespace tessik
