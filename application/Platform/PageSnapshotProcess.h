#pragma once

#include "Platform/PageSnapshot.h"

#include <QString>

namespace tessik {

// Snapshots through the tessik-snapshot helper: the request goes to its
// standard input, the PNG image comes from its standard output. The program
// bounds the child itself: past the race, the settle time and a grace for
// the engine's start and the drawing, or with more output than an image of
// the size can take, it is killed and the snapshot yields no image. Without
// an image the helper's exit status says why; a helper that cannot be
// started counts as not installed, one killed by a signal as crashed.
//
// The helper leads a process group of its own, and the memory of its whole
// tree (the helper and every process the engine starts) is held under a
// ceiling: a page whose scripts, or whose compressed answers over https
// (which the helper's proxy cannot read), take more is ended with every
// process of the tree, and yields no image because it needed too much.
class PageSnapshotProcess final : public PageSnapshot {
public:
    // What the helper gets beyond the race and settle time to start the
    // engine and draw the page.
    static constexpr int graceMilliseconds = 20000;
    // The most resident memory the helper's processes may hold together. A
    // plain page takes about a third of it.
    static constexpr qint64 memoryCeilingBytes = 1024LL * 1024 * 1024;
    // How often the tree's memory is looked at: a script filling a gigabyte
    // a second gets about 50 MB past the ceiling before it is ended.
    static constexpr int memoryLookMilliseconds = 50;

    // `helper`: the tessik-snapshot executable; empty when it is not
    // installed (every snapshot then yields no image).
    explicit PageSnapshotProcess(QString helper);

    std::unique_ptr<Pending> take(const QUrl& url, const Options& options, Completion done) override;

    // The reason a helper's exit status stands for (unknown for any other).
    static Failure failureOf(int exitStatus);

private:
    QString m_helper;
};

} // namespace tessik
