#pragma once

// What floating tool windows (the dock, the popover) need of the X11 desktop
// beyond Qt's window flags. Both do nothing off X11.

class QWidget;

namespace tessik {

// Puts a top-level window on every virtual desktop (EWMH _NET_WM_DESKTOP
// 0xFFFFFFFF): call it before showing the window and again after.
void showOnAllDesktops(QWidget* window);

// Leaves a window out of taskbars and pagers (EWMH _NET_WM_STATE_SKIP_TASKBAR
// and _SKIP_PAGER): call it before showing the window and again after.
void keepOutOfTaskbar(QWidget* window);

} // namespace tessik
