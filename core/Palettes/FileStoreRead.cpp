// The store's reading: the palettes in parallel, the history, the custom
// formats and the token sets, and what a launch reads at once.

#include "Palettes/FileStore.h"

#include "Palettes/CreationOrder.h"
#include "Palettes/DataFile.h"
#include "Palettes/FileStoreParts.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/NameBound.h"
#include "Palettes/PaletteFileReader.h"
#include "Palettes/SwatchHeap.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tessik {

using namespace fileStore;

QStringList FileStore::jsonFiles(const QString& folder) const {
    // Listed through the folder the store holds: what its acts would find.
    // System entries too (FIFOs, sockets, dangling links): they are reported
    // as unreadable rather than passed over in silence.
    QStringList names = DataFile::entries(at(folder + QStringLiteral("/.")).folder);
    // The extension must be exactly "json"; ".json" alone is a hidden name
    // without one. The list is in file-name order, so every load sees the
    // files in the same order.
    names.removeIf(
        [](const QString& name) { return !name.endsWith(jsonSuffix) || name.size() == jsonSuffix.size(); });
    return names;
}

std::optional<QJsonValue> FileStore::readJSONFile(const QString& path) const {
    return readJSON(path, nullptr);
}

std::optional<QJsonValue> FileStore::readJSON(const QString& path, QString* problem, Seen* seen) const {
    const At file = at(path);
    const DataFile::ReadResult read = DataFile::read(file.folder, file.name, m_maximumFileSize);
    if (!read.bytes) {
        if (problem) *problem = read.problem;
        return std::nullopt;
    }
    if (seen) *seen = Seen{read.stamp, hashOf(*read.bytes)};
    auto json = JSONCoding::decode(*read.bytes);
    if (!json && problem) *problem = QStringLiteral("not JSON");
    return json;
}

bool fileStore::readRegularFile(const DataFile::Folder& folder, const QString& name, qint64 limit,
                                QByteArray& bytes, struct stat& info) {
    const int fd = ::openat(folder.fd(), QFile::encodeName(name).constData(),
                            O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    bool whole = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= limit;
    if (whole) {
        // One byte more than the size shows a file that grew meanwhile.
        bytes.resize(qsizetype(info.st_size) + 1);
        qsizetype filled = 0;
        while (filled < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                whole = n == 0;
                break;
            }
            filled += qsizetype(n);
        }
        whole = whole && filled == qsizetype(info.st_size);
        bytes.resize(filled);
    }
    ::close(fd);
    return whole;
}

namespace {

QString unreadableMessage(const QString& kind, const QString& path, const QString& problem) {
    return QStringLiteral("Skipped the unreadable ") + kind + QStringLiteral(" file ") + path +
           because(problem);
}

// One file's outcome: its record, or why it has none.
template <typename Record> struct Decoded {
    std::optional<Record> value;
    QString problem;
    FileStore::Seen seen; // of the file the record came from
    NameBound::Cuts cuts; // what of the record's names and notes was cut
};

// Reads and decodes the named files of a folder, one task a file on the
// shared thread pool, and gives the outcomes in the order of `names`. The
// calling thread takes files too, so a saturated pool (or a call from one of
// its own threads) still makes progress; helpers that start after every file
// is taken leave without touching anything but the shared job.
template <typename Record, typename Load>
std::vector<Decoded<Record>> decodeEach(const QString& folder, const QStringList& names, const Load& load) {
    struct Job {
        std::atomic<qsizetype> next{0};
        std::mutex mutex;
        std::condition_variable finished;
        qsizetype done = 0;
        std::vector<Decoded<Record>> results;
    };
    const qsizetype count = names.size();
    auto job = std::make_shared<Job>();
    job->results.resize(size_t(count));
    // Every file claimed is finished before this function returns, so the
    // work may refer to the caller's folder, names and functions: a helper
    // that starts later finds nothing left and returns before using them.
    const auto work = [job, count, &folder, &names, &load] {
        // What each file is read into, kept from one file to the next by
        // this thread: fresh memory for every file of a big library cost
        // as much as reading it.
        QByteArray scratch;
        for (;;) {
            const qsizetype i = job->next.fetch_add(1);
            if (i >= count) return;
            Decoded<Record>& slot = job->results[size_t(i)];
            slot.value =
                load(folder + QLatin1Char('/') + names[i], &slot.problem, scratch, slot.seen, slot.cuts);
            const std::lock_guard lock(job->mutex);
            if (++job->done == count) job->finished.notify_all();
        }
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    // With the caller, one reader fewer than the cores: a launch reads its
    // library beside the main thread, which then keeps a core to itself.
    const qsizetype helpers = std::min<qsizetype>(count - 1, std::max(1, pool->maxThreadCount() - 2));
    for (qsizetype k = 0; k < helpers; ++k)
        pool->start(work);
    work();
    std::unique_lock lock(job->mutex);
    job->finished.wait(lock, [&] { return job->done == count; });
    return std::move(job->results);
}

} // namespace

void FileStore::reportUnreadable(const QString& kind, const QString& path, const QString& problem) const {
    report(unreadableMessage(kind, path, problem));
}

void FileStore::readEach(const QString& folder, const QString& kind,
                         const std::function<bool(const QJsonValue&, const QString& fileName)>& take) const {
    for (const QString& fileName : jsonFiles(folder)) {
        const QString path = folder + QLatin1Char('/') + fileName;
        QString problem;
        const auto json = readJSON(path, &problem);
        if (!json || !take(*json, fileName)) reportUnreadable(kind, path, problem);
    }
}

namespace {

// A palette as its file gave it, with its own name before the cut: two
// files whose names differ only past the length kept are told apart once
// all are read.
struct ReadPalette {
    Palette palette;
    QString wholeName;
};

} // namespace

QList<Palette> FileStore::loadPalettes(QList<CutIn>* cut, QList<LeftOut>* leftOut) const {
    struct Loaded {
        Palette palette;
        QString wholeName;
        QString fileName;
        Seen seen;
        NameBound::Cuts cuts;
    };
    const QString folder = palettesFolder();
    const QStringList names = jsonFiles(folder);
    std::vector<Decoded<ReadPalette>> decoded = decodeEach<ReadPalette>(
        folder, names,
        [this](const QString& path, QString* problem, QByteArray& scratch, Seen& seen,
               NameBound::Cuts& cuts) -> std::optional<ReadPalette> {
            // The whole library is made here at once and kept: its chunks
            // come from the bulk regions.
            const SwatchHeap::BulkScope bulk;
            QString wholeName;
            // An ordinary file is read into the thread's scratch bytes; the
            // quick reader takes it from there.
            struct stat info {};
            const At file = at(path);
            if (readRegularFile(file.folder, file.name, m_maximumFileSize, scratch, info)) {
                seen = Seen{DataFile::Stamp::of(info), hashOf(scratch)};
                if (auto palette = PaletteFileReader::read(scratch, &cuts, &wholeName))
                    return ReadPalette{std::move(*palette), wholeName};
            }
            // Anything else is read, judged and reported as it always was.
            const DataFile::ReadResult read = DataFile::read(file.folder, file.name, m_maximumFileSize);
            if (!read.bytes) {
                *problem = read.problem;
                return std::nullopt;
            }
            seen = Seen{read.stamp, hashOf(*read.bytes)};
            // The quick reader builds the palette straight from the bytes; a
            // file it is not sure of goes to the document reader, which
            // decides (and words the problem) as it always has.
            if (auto palette = PaletteFileReader::read(*read.bytes, &cuts, &wholeName))
                return ReadPalette{std::move(*palette), wholeName};
            const auto json = JSONCoding::decode(*read.bytes);
            if (!json) {
                *problem = QStringLiteral("not JSON");
                return std::nullopt;
            }
            if (auto palette = Palette::fromJSON(*json, &cuts, &wholeName))
                return ReadPalette{std::move(*palette), wholeName};
            return std::nullopt;
        });

    // Reported in file-name order, as a one-by-one read would.
    QList<Loaded> loaded;
    loaded.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        Decoded<ReadPalette>& one = decoded[size_t(i)];
        if (one.value)
            loaded.append(Loaded{std::move(one.value->palette), std::move(one.value->wholeName), names[i],
                                 one.seen, one.cuts});
        else {
            const QString path = folder + QLatin1Char('/') + names[i];
            reportUnreadable(QStringLiteral("palette"), path, one.problem);
            if (leftOut) leftOut->append(LeftOut{path, one.problem});
        }
    }
    decoded.clear();

    // Two files with one palette id would both load, and a deleted palette
    // would come back from the stray copy. Keep the file that saves and
    // deletes act on (named by the id), else the first by name.
    QHash<QUuid, qsizetype> kept;
    QList<bool> drop(loaded.size(), false);
    for (qsizetype i = 0; i < loaded.size(); ++i) {
        const QUuid id = loaded[i].palette.id;
        const auto it = kept.constFind(id);
        if (it == kept.cend()) {
            kept.insert(id, i);
            continue;
        }
        const qsizetype first = *it;
        const QString canonical = JSONCoding::uuidText(id) + jsonSuffix;
        qsizetype loser = i;
        if (loaded[i].fileName == canonical && loaded[first].fileName != canonical) {
            loser = first;
            kept.insert(id, i);
        }
        drop[loser] = true;
        report(QStringLiteral("Ignored the palette file ") + folder + QLatin1Char('/') +
               loaded[loser].fileName + QStringLiteral(": palette ") + JSONCoding::uuidText(id) +
               QStringLiteral(" is already loaded from ") + loaded[kept.value(id)].fileName);
    }

    QList<Palette> palettes;
    palettes.reserve(loaded.size());
    // The whole names of those whose names were cut, by id (unique now).
    QHash<QUuid, QString> wholeNames;
    for (qsizetype i = 0; i < loaded.size(); ++i) {
        if (drop[i]) continue;
        if (loaded[i].wholeName.size() > NameBound::maximumLength)
            wholeNames.insert(loaded[i].palette.id, loaded[i].wholeName);
        palettes.append(loaded[i].palette);
    }
    sortAsLoaded(palettes);
    // Palettes whose names differ only past the length kept would be told
    // apart by their colours alone: the later in the library's order is
    // numbered, as a backup's are.
    QHash<QUuid, QString> heldNames; // of those cut, as the library holds them
    if (!wholeNames.isEmpty()) {
        QStringList whole;
        whole.reserve(palettes.size());
        for (const Palette& palette : std::as_const(palettes))
            whole.append(wholeNames.value(palette.id, palette.name));
        NameBound::numberCutTwins(palettes, whole);
        for (const Palette& palette : std::as_const(palettes))
            if (wholeNames.contains(palette.id)) heldNames.insert(palette.id, palette.name);
    }
    {
        // What each palette was read from: its save and its delete compare
        // with it. A file left out is not the program's: nothing acts on it.
        const std::lock_guard lock(m_seenMutex);
        for (qsizetype i = 0; i < loaded.size(); ++i) {
            if (drop[i]) continue;
            const QString path = folder + QLatin1Char('/') + loaded[i].fileName;
            m_seen.insert(path, loaded[i].seen);
            const QUuid id = loaded[i].palette.id;
            if (loaded[i].fileName != JSONCoding::uuidText(id) + jsonSuffix) m_otherNames.insert(path, id);
            if (cut && loaded[i].cuts.any())
                cut->append(CutIn{path, loaded[i].seen.hash, CutIn::Kind::palette,
                                  heldNames.value(id, loaded[i].palette.name), loaded[i].cuts});
        }
    }
    return palettes;
}

QList<TokenSet> FileStore::loadTokenSets() const {
    QList<TokenSet> sets;
    if (folderReplaced()) return sets;
    readEach(tokensFolder(), QStringLiteral("token-set"), [&](const QJsonValue& json, const QString&) {
        auto set = TokenSet::fromJSON(json);
        if (set) sets.append(std::move(*set));
        return set.has_value();
    });
    std::stable_sort(sets.begin(), sets.end(),
                     [](const TokenSet& a, const TokenSet& b) { return a.importedAt < b.importedAt; });
    return sets;
}

History FileStore::loadHistory(QList<CutIn>* cut) const {
    const QString path = historyPath();
    if (const At file = at(path); !DataFile::occupied(file.folder, file.name))
        return History({}, History::defaultLimit);
    QString problem;
    Seen seen;
    const auto json = readJSON(path, &problem, &seen);
    NameBound::Cuts cuts;
    if (auto history = json ? History::fromJSON(*json, &cuts) : std::nullopt) {
        noteSeen(path, seen);
        if (cut && cuts.any()) cut->append(CutIn{path, seen.hash, CutIn::Kind::history, {}, cuts});
        return *history;
    }
    report(QStringLiteral("Could not read the history file ") + path + because(problem) +
           QStringLiteral("; starting an empty history"));
    return History({}, History::defaultLimit);
}

std::optional<std::vector<ColorFormat>>
FileStore::readCustomFormatFile(QString* problem, NameBound::Cuts* cuts, Seen* seenOut) const {
    const QString path = formatsPath();
    if (const At file = at(path); !DataFile::occupied(file.folder, file.name))
        return std::vector<ColorFormat>{};
    Seen seen;
    const auto json = readJSON(path, problem, &seen);
    if (!json || !isReadableFormatList(*json)) return std::nullopt;
    noteSeen(path, seen);
    if (seenOut) *seenOut = seen;
    std::vector<ColorFormat> formats;
    for (const QJsonValue& element : json->toArray())
        formats.push_back(*ColorFormat::fromJSON(element, cuts));
    return formats;
}

std::vector<ColorFormat> FileStore::loadCustomFormats(QStringList* leftOut, QString* unreadable,
                                                      QList<CutIn>* cut) const {
    QString problem;
    NameBound::Cuts cuts;
    Seen seen;
    auto read = readCustomFormatFile(&problem, &cuts, &seen);
    if (read && cut && cuts.any())
        cut->append(CutIn{formatsPath(), seen.hash, CutIn::Kind::formats, {}, cuts});
    if (!read) {
        report(QStringLiteral("Could not read the custom formats file ") + formatsPath() + because(problem) +
               QStringLiteral("; starting with none"));
        // A link whose target is away is no damage: it is waited for.
        const At file = at(formatsPath());
        if (unreadable && !DataFile::isDanglingLink(file.folder, file.name))
            *unreadable = problem.isEmpty() ? QStringLiteral("not a list of formats") : problem;
        return {};
    }
    // Every format list renders every format: one huge template would slow
    // them all, so it stays out and the others load.
    std::erase_if(*read, [&](const ColorFormat& format) {
        if (ColorFormat::templateFits(format.templateText)) return false;
        report(QStringLiteral("Left out the custom format “") + format.name + QStringLiteral("” of ") +
               formatsPath() +
               QStringLiteral(": its template is larger than %1 KB")
                   .arg(ColorFormat::maximumTemplateBytes / 1024));
        if (leftOut) leftOut->append(format.name);
        return true;
    });
    return std::move(*read);
}

FileStore::Contents FileStore::loadContents() const {
    Contents contents;
    // Another library's files, or a stranger's, are not this library's.
    if (folderReplaced()) return contents;
    contents.palettes = loadPalettes(&contents.cutIn, &contents.palettesLeftOut);
    contents.history = loadHistory(&contents.cutIn);
    contents.formats =
        loadCustomFormats(&contents.formatsLeftOut, &contents.formatsUnreadable, &contents.cutIn);
    const std::lock_guard lock(m_seenMutex);
    contents.seen = m_seen;
    contents.otherNames = m_otherNames;
    return contents;
}

void FileStore::sortAsLoaded(QList<Palette>& palettes) {
    std::stable_sort(palettes.begin(), palettes.end(), [](const Palette& a, const Palette& b) {
        const qint64 ia = a.sortIndex.value_or(std::numeric_limits<qint64>::max());
        const qint64 ib = b.sortIndex.value_or(std::numeric_limits<qint64>::max());
        if (ia != ib) return ia < ib;
        // The order of making, which the clock set back does not undo; a
        // file without one goes by its time (kept to the second), before
        // those made within that second.
        if (CreationOrder::key(a) != CreationOrder::key(b))
            return CreationOrder::key(a) < CreationOrder::key(b);
        return !CreationOrder::hasOrder(a) && CreationOrder::hasOrder(b);
    });
}
} // namespace tessik
