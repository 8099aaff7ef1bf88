#pragma once

// What floating tool windows (the dock, the popover) need of the X11 desktop
// beyond Qt's window flags. Both do nothing off X11.

class QRegion;
class QWidget;

namespace tessik {

// Puts a top-level window on every virtual desktop (EWMH _NET_WM_DESKTOP
// 0xFFFFFFFF): call it before showing the window and again after.
void showOnAllDesktops(QWidget* window);

// Leaves a window out of taskbars and pagers (EWMH _NET_WM_STATE_SKIP_TASKBAR
// and _SKIP_PAGER): call it before showing the window and again after.
void keepOutOfTaskbar(QWidget* window);

// Lets pointer events through the window except over `region` (window
// coordinates; X Shape input region), so a clear margin round a translucent
// window does not catch clicks meant for the windows below.
void setInputRegion(QWidget* window, const QRegion& region);

} // namespace tessik
