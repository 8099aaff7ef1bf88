#pragma once

// A notice from a process that is about to end, before it has an application
// object: a launch that only hands a link over. A child process of its own
// keeps the notice on screen until the user closes it, so the launch itself
// ends at once with its status, and a script that waits on the launch or
// reads its output is not held up by a window.
//
// Notices of one kind meet (Platform/NoticeMeeting): while one is on screen,
// a later launch of that kind is told in it instead of in a second window.
// A notice that waits for the running program's answer to a message handed
// over goes once every such answer came, or says which did not.

#include "Platform/Dialogs.h"

#include <QString>
#include <functional>

class QStyle;

namespace tessik::DetachedNotice {

struct Options {
    // Where the notices of this kind meet (a socket path); empty: the
    // notice is shown on its own.
    QString meetingPlace;
    // A connection on which the running program answers the message this
    // launch handed over (-1: none); the notice's process keeps it.
    int awaitedAnswer = -1;
    // What the notice says once it tells of `told` launches, `lost` of whose
    // messages the running program did not take; unset: what it said first.
    std::function<Alert(int told, int lost)> text;
    // Makes the widget style of the notice's application.
    QStyle* (*makeStyle)() = nullptr;
};

// Shows `notice` where there is a desktop to show it on: the X11 (or
// Wayland) display of the environment, or the platform QT_QPA_PLATFORM
// names, unless that is the offscreen or minimal one. A display that cannot
// be opened shows nothing. Returns in the calling process at once (or once
// the notice of its kind on screen took it in); false when nothing is shown.
bool show(const Alert& notice, int& argc, char** argv, const Options& options = {});

} // namespace tessik::DetachedNotice
