#include "App/LibraryPrefetch.h"

#include <QDir>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessik::LibraryPrefetch {

namespace {

struct Read {
    FileStore::Contents contents;
    QStringList problems;
    // The folder read: the one at the path as the read began.
    std::optional<std::pair<quint64, quint64>> folder;
};

// Whether the worker has finished, and who waits to hear of it; shared with
// the worker, which may outlive a take.
struct Signal {
    std::mutex mutex;
    bool finished = false;
    QPointer<QObject> context;
    std::function<void()> done;
};

struct Pending {
    QString folder;
    std::shared_ptr<Signal> signal;
    std::future<Read> result;
};

std::optional<Pending>& pending() {
    static std::optional<Pending> instance;
    return instance;
}

void post(QObject* context, std::function<void()> done) {
    QMetaObject::invokeMethod(context, std::move(done), Qt::QueuedConnection);
}

} // namespace

void start(const QString& dataDirectory, std::function<void()> beforeRead) {
    // A folder an earlier launch set up: the store below then has no folder to create.
    const QDir folder(dataDirectory);
    if (pending() || !folder.exists(QStringLiteral("palettes")) || !folder.exists(QStringLiteral("tokens")))
        return;
    auto signal = std::make_shared<Signal>();
    std::promise<Read> promise;
    pending() = Pending{dataDirectory, signal, promise.get_future()};
    // Detached: it may still be handing memory back after the read was taken.
    std::thread([dataDirectory, signal, promise = std::move(promise),
                 beforeRead = std::move(beforeRead)]() mutable {
        if (beforeRead) beforeRead();
        Read read;
        const FileStore store(dataDirectory, [&read](const QString& problem) { read.problems << problem; });
        // This process holds the folder's instance lock: no save can be under way.
        read.folder = store.folder().identity();
        QList<KeptCopy> kept = store.takeInLeftoversOfStoppedSaves();
        read.contents = store.loadContents();
        read.contents.keptCopies = std::move(kept);
        promise.set_value(std::move(read));
        {
            const std::lock_guard lock(signal->mutex);
            signal->finished = true;
            if (signal->done && signal->context) post(signal->context, std::move(signal->done));
        }
#if defined(__GLIBC__)
        // The files were decoded on the pool's threads, each with its own
        // malloc arena: hand back what their JSON documents held, or the
        // program keeps it resident for its whole life. It takes a while, so
        // it comes after the contents are handed over.
        malloc_trim(0);
#endif
    }).detach();
}

bool isPending(const QString& dataDirectory) {
    return pending() && pending()->folder == dataDirectory;
}

void whenRead(QObject* context, std::function<void()> done) {
    if (!pending() || !context) return;
    Signal& signal = *pending()->signal;
    const std::lock_guard lock(signal.mutex);
    if (signal.finished) {
        post(context, std::move(done));
        return;
    }
    signal.context = context;
    signal.done = std::move(done);
}

std::optional<FileStore::Contents> take(const DataFile::Folder& held, const FileStore::Diagnostics& report) {
    std::optional<Pending> taken = std::exchange(pending(), std::nullopt);
    if (!taken) return std::nullopt;
    Read read = taken->result.get();
    if (taken->folder != held.path()) return std::nullopt;
    // Another folder was put at the path before the launch's store opened
    // it (a sync client remaking the folder): what was read is not what the
    // library's saves will go into, and the store reads its own folder.
    if (read.folder != held.identity()) {
        if (report)
            report(QStringLiteral("The folder at ") + held.path() +
                   QStringLiteral(" was replaced while the library was read ahead; it is read again"));
        return std::nullopt;
    }
    if (report)
        for (const QString& problem : std::as_const(read.problems))
            report(problem);
    return std::move(read.contents);
}

} // namespace tessik::LibraryPrefetch
