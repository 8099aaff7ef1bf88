#pragma once

// What a later launch tells the user when its link (or reopen) does not
// simply reach the running program. A user who clicked a link has no
// terminal, so it is said on screen as well as on standard error: a notice
// that stays until the user closes it, while the launch ends at once with its
// status (Platform/DetachedNotice). Without a desktop (no display, the
// offscreen platform) standard error is all there is.

#include "Platform/Dialogs.h"
#include "Platform/SingleInstance.h"

#include <QString>

namespace tessik {

struct LaunchProblem {
    QString standardError; // the line after "tessik: "
    Alert notice;
    int exitCode = 1;

    // A link over SingleInstance::maximumURLSize, refused before anything is done.
    static LaunchProblem urlTooLong(qsizetype bytes);
    // The hand-over of `url` (empty: a reopen) that ended as `outcome`
    // (handedOver or failed). A command handed over is not a failure: the
    // launch ends with 0.
    static LaunchProblem handOver(const SingleInstance::Outcome& outcome, const QString& url);
    // No safe channel to the running instance (`why`), which holds the data folder.
    static LaunchProblem unreachable(const QString& why);

    // Says it on standard error and, where there is a desktop, in a notice
    // that stays until the user closes it; returns the exit code at once.
    // Runs before the launch has an application object.
    int tell(int& argc, char** argv) const;
};

} // namespace tessik
