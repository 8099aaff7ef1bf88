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
// Stopping (the program ends) drops what waits, tells the running read to
// stop at its next step and waits for that, so no read outlives the program's
// objects. Main thread only, but for the reading itself.

#include "State/Library.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

namespace tessik {

class ImportQueue final : public QObject {
    Q_OBJECT
public:
    // Takes in the readings of one import, in the order of its paths.
    using Adopt = std::function<void(QList<Library::ImportReading>)>;
    // Runs a piece of work on another thread.
    using Runner = std::function<void(std::function<void()>)>;

    // With no runner, files are read on the calling thread.
    explicit ImportQueue(Runner runner = {}, QObject* parent = nullptr);
    // Stops, as stop() does.
    ~ImportQueue() override;

    void setRunner(Runner runner) { m_runner = std::move(runner); }
    // Reads the files (as `as` says) behind every import added before, then
    // hands their readings to `adopt` on the main thread. Nothing after stop().
    void add(const QStringList& paths, Adopt adopt, Library::ReadAs as = Library::ReadAs::import);
    // Some import is being read, or waits for its turn (not while the last
    // one read is taken in).
    bool isBusy() const { return m_busy; }
    // Drops the imports that wait, and waits until the one being read has
    // stopped at its next step (its reading is dropped too).
    void stop();

signals:
    void busyChanged();

private:
    struct Import {
        QStringList paths;
        Adopt adopt;
        Library::ReadAs as = Library::ReadAs::import;
    };
    // What a worker shares with the queue: the stop flag and whether it is
    // still reading.
    struct Shared;

    void startNext();
    // The current import's readings are in: hands them to its `adopt`.
    void finished(QList<Library::ImportReading> readings);
    void halt();
    void setBusy(bool busy);

    Runner m_runner;
    std::deque<Import> m_waiting;
    Import m_current; // the import being read
    bool m_busy = false;
    bool m_reading = false;
    bool m_adopting = false;
    bool m_stopped = false;
    std::shared_ptr<Shared> m_shared;
};

} // namespace tessik
