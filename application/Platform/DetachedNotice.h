#pragma once

// A notice from a process that is about to end, before it has an application
// object: a launch that only hands a link over. A child process of its own
// keeps the notice on screen until the user closes it, so the launch itself
// ends at once with its status, and a script that waits on the launch or
// reads its output is not held up by a window.

#include "Platform/Dialogs.h"

class QStyle;

namespace tessik::DetachedNotice {

// Shows `notice` where there is a desktop to show it on: the X11 (or
// Wayland) display of the environment, or the platform QT_QPA_PLATFORM
// names, unless that is the offscreen or minimal one. A display that cannot
// be opened shows nothing. `makeStyle`, when given, makes the widget style
// of the notice's application. Returns in the calling process at once;
// false when nothing is shown.
bool show(const Alert& notice, int& argc, char** argv, QStyle* (*makeStyle)() = nullptr);

} // namespace tessik::DetachedNotice
