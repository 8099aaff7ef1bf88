#pragma once

// Palette files being imported (or a linked palette's file being read
// again), read off the main thread. Reading a large
// file (its bytes, its JSON, its names bounded, its size as the store would
// write it) takes seconds; on the main thread it froze the windows, the tray
// and the bridge meanwhile. Each import, with all its files, is read on one
// worker step after step, then handed back to the main thread as a whole,
// where the library takes the files in, in the order given, in one turn of
// the event loop (so they stay one undo step). An import asked for while
// another is read waits behind it, so both are taken in, in turn.
//
// Each import's read has a cancel token, part of the queue's own: cancel()
// sets the imports' tokens, stop() (the program ends) the queue's. The read
// looks at its token between its steps, and a reading that comes back with
// its token set is dropped, so nothing of a cancelled import is taken in,
// even when its read had ended before the cancel. stop() also waits for the
// running read to reach its next step, so no read outlives the program's
// objects. Main thread only, but for the reading itself.

#include "Foundation/CancelToken.h"
#include "State/Library.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace tessik {

class ImportQueue final : public QObject {
    Q_OBJECT
public:
    // Takes in the readings of one import, in the order of its paths.
    using Adopt = std::function<void(QList<Library::ImportReading>)>;
    // Runs a piece of work on another thread.
    using Runner = std::function<void(std::function<void()>)>;

    // What is being read, for a progress line: the file, its size, and its
    // place among its import's files.
    struct Progress {
        QString fileName;
        qint64 bytes = -1; // unknown
        qsizetype index = 0;
        qsizetype count = 0;
        bool operator==(const Progress&) const = default;
    };

    // With no runner, files are read on the calling thread.
    explicit ImportQueue(Runner runner = {}, QObject* parent = nullptr);
    // Stops, as stop() does.
    ~ImportQueue() override;

    void setRunner(Runner runner) { m_runner = std::move(runner); }
    // Reads the files (as `as` says) behind every import added before, then
    // hands their readings to `adopt` on the main thread. Nothing after stop().
    void add(const QStringList& paths, Adopt adopt, Library::ReadAs as = Library::ReadAs::import);
    // Some import is being read, or waits for its turn (not while the last
    // one read is taken in, nor while a cancelled read winds down).
    bool isBusy() const { return m_busy; }
    // The file being read, while busy.
    const std::optional<Progress>& progress() const { return m_progress; }
    // Drops the import being read and those that wait: none of them is
    // taken in, the library stays as it was. Does not wait.
    void cancel();
    // Drops the imports that wait, and waits until the one being read has
    // stopped at its next step (its reading is dropped too).
    void stop();

signals:
    void busyChanged();
    void progressChanged();

private:
    struct Import {
        QStringList paths;
        Adopt adopt;
        Library::ReadAs as = Library::ReadAs::import;
        CancelToken cancel;
    };
    // Whether a worker is reading, for stop() to wait on.
    struct Running;

    void startNext();
    // The current import's read has ended: its readings go to its `adopt`
    // unless it was cancelled meanwhile.
    void finished(QList<Library::ImportReading> readings);
    void halt();
    void setBusy(bool busy);
    void setProgress(std::optional<Progress> progress);

    Runner m_runner;
    std::deque<Import> m_waiting;
    Import m_current; // the import being read
    bool m_busy = false;
    bool m_reading = false;
    bool m_adopting = false;
    bool m_stopped = false;
    std::optional<Progress> m_progress;
    CancelToken m_cancel; // the queue's: every import's token is a part of it
    std::shared_ptr<Running> m_running;
};

} // namespace tessik
