#pragma once

// What a later launch tells the user when its link (or reopen) does not
// simply reach the running program. A user who clicked a link has no
// terminal, so it is said on screen as well as on standard error: a notice
// that stays until the user closes it, while the launch ends at once with its
// status (Platform/DetachedNotice). Without a desktop (no display, the
// offscreen platform) standard error is all there is.
//
// One notice of a kind is on screen at a time: later launches with the same
// problem are told in it. A notice about links handed over to a program that
// does not answer goes once the program has taken them all, or says which it
// did not.

#include "Platform/Dialogs.h"
#include "Platform/SingleInstance.h"

#include <QString>

namespace tessik {

struct LaunchProblem {
    QString standardError; // the line after "tessik: "
    Alert notice;
    int exitCode = 1;
    // Launches with the same kind of problem share one notice.
    QString kind;
    // For a hand-over without an answer: the connection the running program answers on.
    SingleInstance::Connection awaitedAnswer;

    // A link over SingleInstance::maximumURLSize, refused before anything is done.
    static LaunchProblem urlTooLong(qsizetype bytes);
    // The hand-over of `url` (empty: a reopen) that ended as `outcome`
    // (handedOver or failed). A command handed over is not a failure: the
    // launch ends with 0; the running program answers on `awaitedAnswer`
    // once it runs again.
    static LaunchProblem handOver(const SingleInstance::Outcome& outcome, const QString& url,
                                  SingleInstance::Connection awaitedAnswer = {});
    // No safe channel to the running instance (`why`), which holds the data folder.
    static LaunchProblem unreachable(const QString& why);

    // What the notice says once it tells of `told` launches with this kind
    // of problem (this one among them), `lost` of whose links handed over
    // the running program did not take.
    Alert noticeFor(int told, int lost) const;

    // Says it on standard error and, where there is a desktop, in a notice
    // that stays until the user closes it (or the running program takes what
    // was handed over), the one of its kind where one is up already (notices
    // meet beside `instanceSocket`, the running program's socket; empty:
    // each on its own); returns the exit code at once. Runs before the
    // launch has an application object.
    int tell(int& argc, char** argv, const QString& instanceSocket = {}) const;
};

} // namespace tessik
