#include "App/LibraryPrefetch.h"

#include <QDir>
#include <QStringList>
#include <future>

namespace tessik::LibraryPrefetch {

namespace {

struct Read {
    FileStore::Contents contents;
    QStringList problems;
};

struct Pending {
    QString folder;
    std::future<Read> result;
};

std::optional<Pending>& pending() {
    static std::optional<Pending> instance;
    return instance;
}

} // namespace

void start(const QString& dataDirectory) {
    // A folder an earlier launch set up: the store below then has no folder to create.
    const QDir folder(dataDirectory);
    if (pending() || !folder.exists(QStringLiteral("palettes")) || !folder.exists(QStringLiteral("tokens"))) return;
    pending() = Pending{dataDirectory, std::async(std::launch::async, [dataDirectory] {
                            Read read;
                            const FileStore store(dataDirectory,
                                                  [&read](const QString& problem) { read.problems << problem; });
                            // This process holds the folder's instance lock: no save can be under way.
                            store.removeStaleTemporaryFiles();
                            read.contents = store.loadContents();
                            return read;
                        })};
}

std::optional<FileStore::Contents> take(const QString& dataDirectory, const FileStore::Diagnostics& report) {
    std::optional<Pending> taken = std::exchange(pending(), std::nullopt);
    if (!taken) return std::nullopt;
    Read read = taken->result.get();
    if (taken->folder != dataDirectory) return std::nullopt;
    if (report)
        for (const QString& problem : std::as_const(read.problems)) report(problem);
    return std::move(read.contents);
}

} // namespace tessik::LibraryPrefetch
