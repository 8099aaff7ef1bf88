#include "Palettes/FileStore.h"

#include "Palettes/DataFile.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/NameBound.h"
#include "Palettes/PaletteFileReader.h"
#include "Palettes/PaletteJSONImport.h"
#include "Palettes/SwatchHeap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tessik {

namespace {

const QLatin1String jsonSuffix(".json");

bool isReadableHistory(const QJsonValue& value) {
    return History::fromJSON(value).has_value();
}

// What tells a file's bytes from other bytes, within this run. Every file a
// launch reads is hashed: the standard library's hash takes about half the
// time of Qt's here.
size_t hashOf(const QByteArray& bytes) {
    return std::hash<std::string_view>{}(std::string_view(bytes.constData(), size_t(bytes.size())));
}

bool isReadableFormatList(const QJsonValue& value) {
    if (!value.isArray()) return false;
    const QJsonArray array = value.toArray();
    return std::all_of(array.begin(), array.end(),
                       [](const QJsonValue& element) { return ColorFormat::fromJSON(element).has_value(); });
}

} // namespace

FileStore::FileStore(QString baseURL, Diagnostics diagnostics)
    : m_baseURL(std::move(baseURL)), m_diagnostics(std::move(diagnostics)),
      m_maximumFileSize(DataFile::maximumSize) {
    // Each folder is attempted even when an earlier one failed; saves into a
    // missing folder fail later and say so.
    for (const QString& folder : {m_baseURL, palettesFolder(), tokensFolder()})
        if (!QDir().mkpath(folder)) report(QStringLiteral("Could not create the folder ") + folder);
}

QString FileStore::defaultBaseURL(const QString& bundleID) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') +
           bundleID;
}

QString FileStore::palettesFolder() const {
    return m_baseURL + QStringLiteral("/palettes");
}
QString FileStore::tokensFolder() const {
    return m_baseURL + QStringLiteral("/tokens");
}
QString FileStore::historyPath() const {
    return m_baseURL + QStringLiteral("/history.json");
}
QString FileStore::formatsPath() const {
    return m_baseURL + QStringLiteral("/formats.json");
}

QString FileStore::palettePath(const QUuid& id) const {
    return palettesFolder() + QLatin1Char('/') + JSONCoding::uuidText(id) + jsonSuffix;
}

QString FileStore::tokenSetPath(const QUuid& id) const {
    return tokensFolder() + QLatin1Char('/') + JSONCoding::uuidText(id) + jsonSuffix;
}

void FileStore::report(const QString& message) const {
    if (m_diagnostics) m_diagnostics(message);
}

// MARK: Reading

QStringList FileStore::jsonFiles(const QString& folder) const {
    const QDir dir(folder);
    if (!dir.exists()) return {};
    // System entries too (FIFOs, sockets, dangling links): they are reported
    // as unreadable rather than passed over in silence.
    QStringList names = dir.entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Unsorted);
    // The extension must be exactly "json"; ".json" alone is a hidden name
    // without one.
    names.removeIf(
        [](const QString& name) { return !name.endsWith(jsonSuffix) || name.size() == jsonSuffix.size(); });
    // File-name order, so every load sees the files in the same order.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<QJsonValue> FileStore::readJSONFile(const QString& path) const {
    return readJSON(path, nullptr);
}

std::optional<QJsonValue> FileStore::readJSON(const QString& path, QString* problem, Seen* seen) const {
    const DataFile::ReadResult read = DataFile::read(path, m_maximumFileSize);
    if (!read.bytes) {
        if (problem) *problem = read.problem;
        return std::nullopt;
    }
    if (seen) *seen = Seen{read.stamp, hashOf(*read.bytes)};
    auto json = JSONCoding::decode(*read.bytes);
    if (!json && problem) *problem = QStringLiteral("not JSON");
    return json;
}

namespace {
QString because(const QString& problem) {
    return problem.isEmpty() ? QString() : QStringLiteral(" (") + problem + u')';
}
} // namespace

namespace {

QString unreadableMessage(const QString& kind, const QString& path, const QString& problem) {
    return QStringLiteral("Skipped the unreadable ") + kind + QStringLiteral(" file ") + path +
           because(problem);
}

// Reads a regular file of at most `limit` bytes into `bytes`, reusing their
// room. False for anything DataFile::read would refuse or that changes while
// it is read (a FIFO, a link to a device, a file too large or growing, a
// failed read): that read then takes the file and says what is wrong.
bool readRegularFile(const QString& path, qint64 limit, QByteArray& bytes, struct stat& info) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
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

// One file's outcome: its record, or why it has none.
template <typename Record> struct Decoded {
    std::optional<Record> value;
    QString problem;
    FileStore::Seen seen; // of the file the record came from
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
            slot.value = load(folder + QLatin1Char('/') + names[i], &slot.problem, scratch, slot.seen);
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

QList<Palette> FileStore::loadPalettes() const {
    struct Loaded {
        Palette palette;
        QString fileName;
        Seen seen;
    };
    const QString folder = palettesFolder();
    const QStringList names = jsonFiles(folder);
    std::vector<Decoded<Palette>> decoded =
        decodeEach<Palette>(folder, names,
                            [this](const QString& path, QString* problem, QByteArray& scratch,
                                   Seen& seen) -> std::optional<Palette> {
                                // The whole library is made here at once and kept: its chunks
                                // come from the bulk regions.
                                const SwatchHeap::BulkScope bulk;
                                // An ordinary file is read into the thread's scratch bytes; the
                                // quick reader takes it from there.
                                struct stat info {};
                                if (readRegularFile(path, m_maximumFileSize, scratch, info)) {
                                    seen = Seen{DataFile::Stamp::of(info), hashOf(scratch)};
                                    if (auto palette = PaletteFileReader::read(scratch)) return palette;
                                }
                                // Anything else is read, judged and reported as it always was.
                                const DataFile::ReadResult read = DataFile::read(path, m_maximumFileSize);
                                if (!read.bytes) {
                                    *problem = read.problem;
                                    return std::nullopt;
                                }
                                seen = Seen{read.stamp, hashOf(*read.bytes)};
                                // The quick reader builds the palette straight from the bytes; a
                                // file it is not sure of goes to the document reader, which
                                // decides (and words the problem) as it always has.
                                if (auto palette = PaletteFileReader::read(*read.bytes)) return palette;
                                const auto json = JSONCoding::decode(*read.bytes);
                                if (!json) {
                                    *problem = QStringLiteral("not JSON");
                                    return std::nullopt;
                                }
                                return Palette::fromJSON(*json);
                            });

    // Reported in file-name order, as a one-by-one read would.
    QList<Loaded> loaded;
    loaded.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (decoded[size_t(i)].value)
            loaded.append(Loaded{std::move(*decoded[size_t(i)].value), names[i], decoded[size_t(i)].seen});
        else
            reportUnreadable(QStringLiteral("palette"), folder + QLatin1Char('/') + names[i],
                             decoded[size_t(i)].problem);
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
    {
        // What each palette was read from: its save and its delete compare
        // with it. A file left out is not the program's: nothing acts on it.
        const std::lock_guard lock(m_seenMutex);
        for (qsizetype i = 0; i < loaded.size(); ++i) {
            if (drop[i]) continue;
            const QString path = folder + QLatin1Char('/') + loaded[i].fileName;
            m_seen.insert(path, loaded[i].seen);
            if (loaded[i].fileName != JSONCoding::uuidText(loaded[i].palette.id) + jsonSuffix)
                m_otherNames.insert(path, loaded[i].palette.id);
        }
    }
    for (qsizetype i = 0; i < loaded.size(); ++i)
        if (!drop[i]) palettes.append(std::move(loaded[i].palette));

    sortAsLoaded(palettes);
    return palettes;
}

QList<TokenSet> FileStore::loadTokenSets() const {
    QList<TokenSet> sets;
    readEach(tokensFolder(), QStringLiteral("token-set"), [&](const QJsonValue& json, const QString&) {
        auto set = TokenSet::fromJSON(json);
        if (set) sets.append(std::move(*set));
        return set.has_value();
    });
    std::stable_sort(sets.begin(), sets.end(),
                     [](const TokenSet& a, const TokenSet& b) { return a.importedAt < b.importedAt; });
    return sets;
}

History FileStore::loadHistory() const {
    const QString path = historyPath();
    if (!DataFile::occupied(path)) return History({}, History::defaultLimit);
    QString problem;
    Seen seen;
    const auto json = readJSON(path, &problem, &seen);
    if (auto history = json ? History::fromJSON(*json) : std::nullopt) {
        noteSeen(path, seen);
        return *history;
    }
    report(QStringLiteral("Could not read the history file ") + path + because(problem) +
           QStringLiteral("; starting an empty history"));
    return History({}, History::defaultLimit);
}

std::optional<std::vector<ColorFormat>> FileStore::readCustomFormatFile(QString* problem,
                                                                        quint64* namesCut) const {
    const QString path = formatsPath();
    if (!DataFile::occupied(path)) return std::vector<ColorFormat>{};
    Seen seen;
    const auto json = readJSON(path, problem, &seen);
    if (!json || !isReadableFormatList(*json)) return std::nullopt;
    noteSeen(path, seen);
    std::vector<ColorFormat> formats;
    for (const QJsonValue& element : json->toArray()) {
        formats.push_back(*ColorFormat::fromJSON(element));
        if (namesCut && element[QLatin1String("name")].toString().size() > NameBound::maximumLength)
            ++*namesCut;
    }
    return formats;
}

std::vector<ColorFormat> FileStore::loadCustomFormats(QStringList* leftOut, QString* unreadable) const {
    QString problem;
    quint64 namesCut = 0;
    auto read = readCustomFormatFile(&problem, &namesCut);
    NameBound::count(namesCut);
    if (!read) {
        report(QStringLiteral("Could not read the custom formats file ") + formatsPath() + because(problem) +
               QStringLiteral("; starting with none"));
        // A link whose target is away is no damage: it is waited for.
        if (unreadable && !DataFile::isDanglingLink(formatsPath()))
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
    const quint64 cutBefore = NameBound::cutsSoFar();
    contents.palettes = loadPalettes();
    contents.history = loadHistory();
    contents.formats = loadCustomFormats(&contents.formatsLeftOut, &contents.formatsUnreadable);
    contents.namesCut = NameBound::cutsSoFar() - cutBefore;
    const std::lock_guard lock(m_seenMutex);
    contents.seen = m_seen;
    contents.otherNames = m_otherNames;
    contents.keptLeftovers = std::exchange(m_keptLeftovers, {});
    return contents;
}

void FileStore::sortAsLoaded(QList<Palette>& palettes) {
    std::stable_sort(palettes.begin(), palettes.end(), [](const Palette& a, const Palette& b) {
        const qint64 ia = a.sortIndex.value_or(std::numeric_limits<qint64>::max());
        const qint64 ib = b.sortIndex.value_or(std::numeric_limits<qint64>::max());
        if (ia != ib) return ia < ib;
        if (a.createdAt != b.createdAt) return a.createdAt < b.createdAt;
        // Made within one second (the file keeps the time to the second):
        // the order they were made in; a palette without one, first.
        return a.createdOrder.value_or(-1) < b.createdOrder.value_or(-1);
    });
}

// MARK: Writing

void FileStore::moveAsideIfUnreadable(const QString& path,
                                      const std::function<bool(const QJsonValue&)>& isReadable) const {
    // Anything at the path that does not read, a FIFO, a device or a link
    // loop included; only a folder is left for the save to fail on. A link
    // whose target is missing stays too: the target may come back (a synced
    // folder), and the save refuses to go through the link until it has.
    if (!DataFile::occupied(path) || QFileInfo(path).isDir()) return;
    if (DataFile::isDanglingLink(path)) return;
    const auto json = readJSONFile(path);
    if (json && isReadable(*json)) return;
    moveAsideUnread(path);
}

void FileStore::moveAsideUnread(const QString& path) const {
    // The file could not be loaded, so the caller's data does not include it:
    // writing over it would lose whatever it holds.
    const auto aside = DataFile::moveAside(path);
    if (!aside) {
        const QString message = QStringLiteral("Could not move the unreadable file ") + path +
                                QStringLiteral(" aside; it was not replaced");
        report(message);
        throw WriteError(message, QStringLiteral("An unreadable file could not be moved aside"));
    }
    report(QStringLiteral("Moved the unreadable file ") + path + QStringLiteral(" aside to ") + *aside);
}

void FileStore::writeBytes(const QByteArray& bytes, const QString& path,
                           const std::function<bool(const QJsonValue&)>& keepsReadable) const {
    const std::lock_guard lock(m_writeMutex);
    writeBytesLocked(bytes, path, keepsReadable);
}

void FileStore::writeBytesLocked(const QByteArray& bytes, const QString& path,
                                 const std::function<bool(const QJsonValue&)>& keepsReadable) const {
    if (!fitsInAFile(bytes)) {
        // Written, it would be skipped as unreadable at the next launch; the old file stays.
        const QString reason =
            QStringLiteral("Larger than the %1 bytes a data file may hold").arg(m_maximumFileSize);
        const QString message = QStringLiteral("Could not save ") + path + QStringLiteral(": ") + reason;
        report(message);
        throw WriteError(message, reason);
    }
    if (keepsReadable) moveAsideIfUnreadable(path, keepsReadable);
    place(bytes, path, false);
}

bool FileStore::place(const QByteArray& bytes, const QString& path, bool checked) const {
    using Placing = DataFile::NewVersion::Placing;
    const auto fail = [&](const QString& problem) {
        const QString message = QStringLiteral("Could not save ") + path + QStringLiteral(": ") + problem;
        report(message);
        throw WriteError(message, problem);
    };
    QString problem;
    const auto version = DataFile::NewVersion::write(path, bytes, problem);
    if (!version) fail(problem);
    Placing placing = Placing::unsupported;
    if (!checked) {
        if (m_seams.beforePlacing) m_seams.beforePlacing(version->target());
        placing = version->placeOver();
    } else {
        // The look before writing took time (the encoding, the write, the
        // flush): another version may have landed since. The rename itself
        // says what it replaced, and that is compared.
        const bool present = DataFile::occupied(version->target());
        const bool isFile = present && DataFile::stampOf(version->target()).has_value();
        if (m_seams.beforePlacing) m_seams.beforePlacing(version->target());
        if (present && !isFile)
            // No file of ours (a folder): the rename says why, as it always did.
            placing = version->placeOver();
        else if (m_seams.withoutExchange)
            ; // as on a file system without renameat2's flags
        else if (!present)
            placing = version->placeIfAbsent();
        else
            placing = version->exchange();
        if (placing == Placing::displaced) {
            if (!holdsSeen(path, version->temporary())) {
                // Another version: back in its place at once (a reader in that
                // moment may see ours; nothing of theirs is lost).
                if (!version->swapBack())
                    fail(QStringLiteral(
                             "it changed while it was saved, and the other version could not be put "
                             "back (") +
                         version->problem() + QStringLiteral("); it is kept beside it"));
                return false;
            }
            version->dropDisplaced();
            placing = Placing::placed;
        }
        if (placing == Placing::occupied) return false;
        if (placing == Placing::unsupported) {
            // No exchange on this file system: look again immediately before
            // the rename, which leaves the shortest window there is.
            if (present ? changedSinceSeen(path).has_value() : DataFile::occupied(version->target()))
                return false;
            placing = version->placeOver();
        }
    }
    if (placing != Placing::placed) fail(version->problem());
    version->settle();
    // Taken in place: the rename (and the settling) moved the status-change time.
    noteSeen(path, version->stamp(), bytes);
    return true;
}

bool FileStore::holdsSeen(const QString& path, const QString& file) const {
    const std::optional<Seen> seen = seenAt(path);
    if (!seen) return false; // nothing seen there: anything found is someone else's
    // Every save of the library comes here, so the bytes are read into room
    // this thread keeps (fresh memory for each save cost a third of the
    // save's time); room for an unusually large file is given back.
    thread_local QByteArray scratch;
    struct stat info {};
    if (!readRegularFile(file, m_maximumFileSize, scratch, info)) return false;
    // The rename that moved it here moved its status-change time, so its
    // stamp never equals the one seen: only the bytes can tell.
    const bool same = hashOf(scratch) == seen->hash;
    constexpr qsizetype keptRoom = 16 * 1024 * 1024;
    if (scratch.capacity() > keptRoom) scratch = QByteArray();
    return same;
}

void FileStore::saveChecked(const QString& path, quint64 takenInCount, const QString& what,
                            const OtherVersion& asThisRecord, const std::function<QByteArray()>& bytes,
                            const std::function<bool(const QJsonValue&)>& keepsReadable) const {
    // A version that lands while this one is written goes back in place;
    // the check then finds it and says what it is.
    constexpr int attempts = 3;
    for (int attempt = 1;; ++attempt) {
        checkBeforeSaving(path, takenInCount, what, asThisRecord);
        const QByteArray encoded = bytes();
        if (!fitsInAFile(encoded)) {
            const QString reason =
                QStringLiteral("Larger than the %1 bytes a data file may hold").arg(m_maximumFileSize);
            const QString message = QStringLiteral("Could not save ") + path + QStringLiteral(": ") + reason;
            report(message);
            throw WriteError(message, reason);
        }
        if (keepsReadable) moveAsideIfUnreadable(path, keepsReadable);
        if (place(encoded, path, true)) return;
        if (attempt == attempts) {
            const QString reason = QStringLiteral("It kept changing while it was saved");
            const QString message = QStringLiteral("Could not save ") + path + QStringLiteral(": ") + reason;
            report(message);
            throw WriteError(message, reason);
        }
    }
}

// MARK: Files someone else changed

namespace {
template <typename Record>
QByteArray encodeOrReport(const FileStore& store, const Record& record, const QString& path) {
    try {
        return JSONCoding::encode(record);
    } catch (const JSONEncodingError& error) {
        store.report(QStringLiteral("Could not save ") + path + QStringLiteral(": ") +
                     QString::fromUtf8(error.what()));
        throw;
    }
}
} // namespace

void FileStore::noteSeen(const QString& path, const DataFile::Stamp& stamp, const QByteArray& bytes) const {
    noteSeen(path, Seen{stamp, hashOf(bytes)});
}

void FileStore::noteSeen(const QString& path, const Seen& seen) const {
    const std::lock_guard lock(m_seenMutex);
    m_seen.insert(path, seen);
}

void FileStore::rememberSeen(const SeenFiles& seen, const QHash<QString, QUuid>& otherNames) const {
    const std::lock_guard lock(m_seenMutex);
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        m_seen.insert(it.key(), it.value());
    for (auto it = otherNames.cbegin(); it != otherNames.cend(); ++it)
        m_otherNames.insert(it.key(), it.value());
}

std::optional<FileStore::Seen> FileStore::seenAt(const QString& path) const {
    const std::lock_guard lock(m_seenMutex);
    if (const auto it = m_seen.constFind(path); it != m_seen.cend()) return *it;
    return std::nullopt;
}

quint64 FileStore::takenIn(const QString& path) const {
    const std::lock_guard lock(m_seenMutex);
    return m_takenIn.value(path);
}

void FileStore::tookIn(const QString& path, const Seen& seen) const {
    // Under the write lock: a save of the path checks its count and what is
    // on disk in one step, never with the one but not the other changed.
    const std::lock_guard writing(m_writeMutex);
    const std::lock_guard lock(m_seenMutex);
    m_seen.insert(path, seen);
    ++m_takenIn[path];
}

std::optional<FileStore::Found> FileStore::changedSinceSeen(const QString& path) const {
    const auto now = DataFile::stampOf(path);
    if (!now) return std::nullopt; // nothing to lose: a missing target refuses the save itself
    std::optional<Seen> seen;
    {
        const std::lock_guard lock(m_seenMutex);
        if (const auto it = m_seen.constFind(path); it != m_seen.cend()) seen = *it;
    }
    if (seen && seen->stamp == *now) return std::nullopt;
    DataFile::ReadResult read = DataFile::read(path, m_maximumFileSize);
    if (!read.bytes) return std::nullopt; // gone meanwhile, or nothing a save may replace: the write says
    const Seen found{read.stamp, hashOf(*read.bytes)};
    if (seen && seen->hash == found.hash) {
        // The same bytes under a new stamp: put back by a sync client, touched.
        const std::lock_guard lock(m_seenMutex);
        m_seen.insert(path, found);
        return std::nullopt;
    }
    return Found{std::move(*read.bytes), found};
}

void FileStore::checkBeforeSaving(const QString& path, quint64 takenInCount, const QString& what,
                                  const OtherVersion& asThisRecord) const {
    if (takenIn(path) != takenInCount) throw OutdatedSave("Outdated save of " + path.toStdString());
    const auto found = changedSinceSeen(path);
    if (!found) return;
    const auto json = JSONCoding::decode(found->bytes);
    if (auto other = json ? asThisRecord(*json, found->seen) : std::nullopt) {
        report(QStringLiteral("Did not save ") + path +
               QStringLiteral(": it changed since it was read or written"));
        throw *other;
    }
    // Not this record at all: what a link names now is the user's (a link
    // to their notes), and a plain file goes aside like an unreadable one.
    const QFileInfo info(path);
    if (!info.isSymLink()) {
        moveAsideUnread(path);
        return;
    }
    const QString reason = path + QStringLiteral(" links to ") + info.canonicalFilePath() +
                           QStringLiteral(", which is not ") + what;
    const QString message = QStringLiteral("Could not save ") + path + QStringLiteral(": ") + reason;
    report(message);
    throw WriteError(message, reason);
}

namespace {
// The text of the link at the path, as it stands; empty when it is no link.
QByteArray linkText(const QString& path) {
    QByteArray text(4096, '\0');
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), text.data(), size_t(text.size()));
    return n > 0 && n < text.size() ? text.left(n) : QByteArray();
}

// What `read` returns, and how many names it cut (NameBound counts them for
// the whole process: a read on another thread meanwhile adds to it).
template <typename Read> auto countingCuts(Read&& read, quint64& cut) {
    const quint64 cutBefore = NameBound::cutsSoFar();
    auto result = read();
    cut = NameBound::cutsSoFar() - cutBefore;
    return result;
}

// The palette of that id a file holds now, as a version found on disk, with
// how many of its names were cut in reading it.
std::optional<FileStore::ChangedOnDisk> changedPalette(const QString& path, const FileStore::Seen& seen,
                                                       const QJsonValue& json, const QUuid& id) {
    quint64 cut = 0;
    auto palette = countingCuts([&] { return Palette::fromJSON(json); }, cut);
    if (!palette || palette->id != id) return std::nullopt;
    FileStore::ChangedOnDisk changed(path, seen, std::move(palette), std::nullopt);
    changed.setNamesCut(cut);
    return changed;
}
} // namespace

void FileStore::saveUnlessChanged(const Palette& palette, quint64 takenInCount) const {
    const QString path = palettePath(palette.id);
    const QByteArray bytes = encodeOrReport(*this, palette.toJSON(), path);
    const std::lock_guard lock(m_writeMutex);
    QByteArray link;
    {
        const std::lock_guard seenLock(m_seenMutex);
        link = m_deletedLinks.take(palette.id);
    }
    if (!link.isEmpty() && !DataFile::occupied(path)) {
        if (::symlink(link.constData(), QFile::encodeName(path).constData()) == 0)
            report(QStringLiteral("Linked ") + path + QStringLiteral(" to ") + QFile::decodeName(link) +
                   QStringLiteral(" again, as it was before its palette was deleted"));
    }
    saveChecked(
        path, takenInCount, QStringLiteral("this palette’s file"),
        [&](const QJsonValue& json, const Seen& seen) -> std::optional<ChangedOnDisk> {
            return changedPalette(path, seen, json, palette.id);
        },
        [&] { return bytes; }, {});
}

void FileStore::saveUnlessChanged(const History& history, quint64 takenInCount) const {
    const QString path = historyPath();
    const QByteArray bytes = encodeOrReport(*this, history.toJSON(), path);
    const std::lock_guard lock(m_writeMutex);
    saveChecked(
        path, takenInCount, QStringLiteral("a history file"),
        [&](const QJsonValue& json, const Seen& seen) -> std::optional<ChangedOnDisk> {
            quint64 cut = 0;
            auto other = countingCuts([&] { return History::fromJSON(json); }, cut);
            if (!other) return std::nullopt;
            ChangedOnDisk changed(path, seen, std::nullopt, std::move(other));
            changed.setNamesCut(cut);
            return changed;
        },
        [&] { return bytes; }, isReadableHistory);
}

void FileStore::saveCustomFormatsUnlessChanged(const std::vector<ColorFormat>& formats,
                                               const std::optional<std::vector<ColorFormat>>& own,
                                               quint64 takenInCount) const {
    const QString path = formatsPath();
    // Checked, read for the entries the program did not load, and written
    // under one lock: a save that passes the check has seen the file as it
    // is; one made before a version on disk was taken in is outdated by then.
    const std::lock_guard lock(m_writeMutex);
    saveChecked(
        path, takenInCount, QStringLiteral("a formats file"),
        [&](const QJsonValue& json, const Seen& seen) -> std::optional<ChangedOnDisk> {
            if (!isReadableFormatList(json)) return std::nullopt;
            std::vector<ColorFormat> onDisk;
            quint64 namesCut = 0;
            for (const QJsonValue& element : json.toArray()) {
                onDisk.push_back(*ColorFormat::fromJSON(element));
                if (element[QLatin1String("name")].toString().size() > NameBound::maximumLength) ++namesCut;
            }
            ChangedOnDisk changed(path, seen, std::nullopt, std::nullopt, std::move(onDisk));
            changed.setNamesCut(namesCut);
            return changed;
        },
        [&] { return encodeOrReport(*this, customFormatRecords(formats, own), path); }, isReadableFormatList);
}

void FileStore::write(const QJsonObject& record, const QString& path) const {
    writeBytes(encodeOrReport(*this, record, path), path);
}

void FileStore::write(const QJsonArray& records, const QString& path) const {
    writeBytes(encodeOrReport(*this, records, path), path);
}

void FileStore::save(const Palette& palette) const {
    write(palette.toJSON(), palettePath(palette.id));
}

void FileStore::save(const TokenSet& set) const {
    write(set.toJSON(), tokenSetPath(set.id));
}

void FileStore::save(const History& history) const {
    const QString path = historyPath();
    writeBytes(encodeOrReport(*this, history.toJSON(), path), path, isReadableHistory);
}

QJsonArray FileStore::customFormatRecords(const std::vector<ColorFormat>& formats,
                                          const std::optional<std::vector<ColorFormat>>& own) const {
    QJsonArray array;
    QSet<QString> saved;
    for (const ColorFormat& format : formats) {
        array.append(format.toJSON());
        saved.insert(format.id);
    }
    // The program's list holds only what it loaded and what the user made
    // since. The rest of the file is the user's, and goes back as it is,
    // where it was: a template over the limit that the launch left out (the
    // user is told it stays in the file), the same trimmed by hand meanwhile,
    // an entry added by hand.
    const auto stored = readJSONFile(formatsPath());
    if (!stored || !isReadableFormatList(*stored)) return array;
    const QJsonArray old = stored->toArray();
    QSet<QString> loadable;
    for (const QJsonValue& element : old) {
        const ColorFormat format = *ColorFormat::fromJSON(element);
        if (ColorFormat::templateFits(format.templateText)) loadable.insert(format.id);
    }
    for (qsizetype i = 0; i < old.size(); ++i) {
        const ColorFormat format = *ColorFormat::fromJSON(old[i]);
        bool kept;
        if (own)
            // What the program last read or wrote is its own, and its list
            // says what becomes of it; anything else was put there by hand
            // (an entry the list holds as it is needs no second copy).
            kept = std::find(own->cbegin(), own->cend(), format) == own->cend() &&
                   std::find(formats.cbegin(), formats.cend(), format) == formats.cend();
        else
            // The program saves the entry of this id that it loaded; one it
            // could not load stays beside it.
            kept = !saved.contains(format.id) ||
                   (!ColorFormat::templateFits(format.templateText) && loadable.contains(format.id));
        if (kept) array.insert(std::min(i, array.size()), old[i]);
    }
    return array;
}

void FileStore::saveCustomFormats(const std::vector<ColorFormat>& formats,
                                  const std::optional<std::vector<ColorFormat>>& own) const {
    const QString path = formatsPath();
    // Read and written under one lock, so that no other save comes between.
    const std::lock_guard lock(m_writeMutex);
    const QJsonArray array = customFormatRecords(formats, own);
    writeBytesLocked(encodeOrReport(*this, array, path), path, isReadableFormatList);
}

std::vector<ColorFormat> FileStore::customFormatsAsSaved(const std::vector<ColorFormat>& formats,
                                                         const std::vector<ColorFormat>& own) const {
    QJsonArray array;
    {
        const std::lock_guard lock(m_writeMutex);
        array = customFormatRecords(formats, own);
    }
    std::vector<ColorFormat> list;
    for (const QJsonValue& element : array)
        if (auto format = ColorFormat::fromJSON(element)) list.push_back(std::move(*format));
    return list;
}

// MARK: Backup record

std::optional<FileStore::Backup> FileStore::Backup::fromJSON(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    Backup backup;
    const auto version = JSONCoding::readInteger(o.value(QLatin1String("version")));
    const auto exportedAt = JSONCoding::readDate(o.value(QLatin1String("exportedAt")));
    const auto history = History::fromJSON(o.value(QLatin1String("history")));
    const QJsonValue palettes = o.value(QLatin1String("palettes"));
    const QJsonValue formats = o.value(QLatin1String("customFormats"));
    if (!version || !exportedAt || !history || !palettes.isArray() || !formats.isArray()) return std::nullopt;
    backup.version = *version;
    backup.exportedAt = *exportedAt;
    backup.history = *history;
    for (const QJsonValue& element : palettes.toArray()) {
        auto palette = Palette::fromJSON(element);
        if (!palette) return std::nullopt;
        backup.palettes.append(std::move(*palette));
    }
    for (const QJsonValue& element : formats.toArray()) {
        auto format = ColorFormat::fromJSON(element);
        if (!format) return std::nullopt;
        // A format's name is cut as it is read, and counted here, once.
        if (element[QLatin1String("name")].toString().size() > NameBound::maximumLength) NameBound::count(1);
        backup.customFormats.push_back(std::move(*format));
    }
    if (!JSONCoding::isMissing(o, QLatin1String("tokenSets"))) {
        const QJsonValue sets = o.value(QLatin1String("tokenSets"));
        if (!sets.isArray()) return std::nullopt;
        QList<TokenSet> tokenSets;
        for (const QJsonValue& element : sets.toArray()) {
            auto set = TokenSet::fromJSON(element);
            if (!set) return std::nullopt;
            tokenSets.append(std::move(*set));
        }
        backup.tokenSets = std::move(tokenSets);
    }
    return backup;
}

QJsonObject FileStore::Backup::toJSON() const {
    QJsonArray paletteArray;
    for (const Palette& palette : palettes)
        paletteArray.append(palette.toJSON());
    QJsonArray formatArray;
    for (const ColorFormat& format : customFormats)
        formatArray.append(format.toJSON());
    QJsonObject o{
        {QStringLiteral("version"), version},
        {QStringLiteral("exportedAt"), JSONCoding::date(exportedAt)},
        {QStringLiteral("palettes"), paletteArray},
        {QStringLiteral("history"), history.toJSON()},
        {QStringLiteral("customFormats"), formatArray},
    };
    if (tokenSets) {
        QJsonArray setArray;
        for (const TokenSet& set : *tokenSets)
            setArray.append(set.toJSON());
        o.insert(QStringLiteral("tokenSets"), setArray);
    }
    return o;
}

// MARK: Deleting

namespace {
void removeFile(const FileStore& store, const QString& path) {
    QFile file(path);
    // A missing file is what a delete wants; anything else is worth reporting.
    if (!file.exists()) return;
    if (!file.remove())
        store.report(QStringLiteral("Could not delete ") + path + QStringLiteral(": ") + file.errorString());
}
} // namespace

void FileStore::deletePalette(const QUuid& id) const {
    const QString path = palettePath(id);
    const std::lock_guard lock(m_writeMutex);
    if (const QByteArray link = linkText(path); !link.isEmpty()) {
        // A palette linked into a synced folder comes back through its link;
        // the file the link names is the user's and stays.
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
            const QString problem = QString::fromLocal8Bit(std::strerror(errno));
            const QString message =
                QStringLiteral("Could not delete ") + path + QStringLiteral(": ") + problem;
            report(message);
            throw WriteError(message, problem);
        }
        const std::lock_guard seenLock(m_seenMutex);
        m_deletedLinks.insert(id, link);
    } else if (auto changed = removeChecked(path, id)) {
        throw *changed;
    }
    // The file the palette was loaded from under another name would bring it
    // back at the next start. Only what the store loaded as this palette is
    // looked at (and read): a copy it left out, or one a sync client made
    // since, is not its own.
    QStringList others;
    {
        const std::lock_guard seenLock(m_seenMutex);
        for (auto it = m_otherNames.cbegin(); it != m_otherNames.cend(); ++it)
            if (it.value() == id && m_seen.contains(it.key())) others.append(it.key());
    }
    for (const QString& other : others) {
        const auto json = readJSONFile(other);
        if (json && json->isObject() &&
            JSONCoding::readUUID(json->toObject().value(QLatin1String("id"))) == id &&
            DataFile::occupied(other) && !QFileInfo(other).isSymLink()) {
            try {
                removeChecked(other, id);
            } catch (const WriteError&) {
                // Reported; the palette's own file is gone, which is the delete.
            }
        }
        const std::lock_guard seenLock(m_seenMutex);
        if (!m_seen.contains(other)) m_otherNames.remove(other);
    }
}

std::optional<FileStore::ChangedOnDisk> FileStore::removeChecked(const QString& path, const QUuid& id) const {
    if (!DataFile::occupied(path)) {
        const std::lock_guard lock(m_seenMutex);
        m_seen.remove(path);
        return std::nullopt;
    }
    const auto asThisPalette = [&](const QByteArray& bytes,
                                   const Seen& seen) -> std::optional<ChangedOnDisk> {
        const auto json = JSONCoding::decode(bytes);
        return json ? changedPalette(path, seen, *json, id) : std::nullopt;
    };
    bool seen;
    {
        const std::lock_guard lock(m_seenMutex);
        seen = m_seen.contains(path);
    }
    if (!seen) {
        // Never read or written here: not the program's to remove.
        report(QStringLiteral("Did not delete ") + path +
               QStringLiteral(": it was not read or written as this palette"));
        const DataFile::ReadResult read = DataFile::read(path, m_maximumFileSize);
        return read.bytes ? asThisPalette(*read.bytes, Seen{read.stamp, hashOf(*read.bytes)}) : std::nullopt;
    }
    // Moved out of the way first, so that nothing lands in the file between
    // the comparison and the removal.
    QString problem;
    const auto aside = DataFile::moveToHiddenName(path, problem);
    if (!aside) {
        const QString message = QStringLiteral("Could not delete ") + path + QStringLiteral(": ") + problem;
        report(message);
        throw WriteError(message, problem);
    }
    if (holdsSeen(path, *aside)) {
        if (::unlink(QFile::encodeName(*aside).constData()) != 0)
            report(QStringLiteral("Could not delete ") + *aside + QStringLiteral(": ") +
                   QString::fromLocal8Bit(std::strerror(errno)));
        const std::lock_guard lock(m_seenMutex);
        m_seen.remove(path);
        return std::nullopt;
    }
    // Another version, from elsewhere: it stays where it was.
    const DataFile::ReadResult read = DataFile::read(*aside, m_maximumFileSize);
    if (!DataFile::putBackUnlessOccupied(*aside, path)) {
        report(QStringLiteral("Did not delete ") + path +
               QStringLiteral(": it changed since it was read or written; ") +
               QStringLiteral("that version is kept at ") + *aside +
               QStringLiteral(" as another took its place"));
        return std::nullopt;
    }
    report(QStringLiteral("Did not delete ") + path +
           QStringLiteral(": it changed since it was read or written"));
    // The stamp read aside: the rename back moved the status-change time,
    // which sends the next look to the bytes, never past a change.
    return read.bytes ? asThisPalette(*read.bytes, Seen{read.stamp, hashOf(*read.bytes)}) : std::nullopt;
}

// MARK: Leftovers

void FileStore::removeStaleTemporaryFiles() const {
    // Every save writes "<target>.tessik-save-XXXXXX" first; a crash or power
    // loss during a save leaves it behind. Other names are the user's.
    // Names are matched by hand: a regular expression would compile and load
    // its matcher at every launch for a folder that is nearly always clean.
    const auto isDataFile = [](QStringView name) {
        return name == QLatin1String("history.json") || name == QLatin1String("formats.json") ||
               name == QLatin1String("recovery.json");
    };
    const auto isIDFile = [](QStringView name) {
        return name.endsWith(jsonSuffix) &&
               JSONCoding::uuidFromText(name.chopped(jsonSuffix.size())).has_value();
    };
    // A leftover without a save's mark may be the version another computer
    // wrote, swapped out by a save's exchange when a kill came: what it
    // holds decides whether it goes.
    const auto judge = [this](bool palettes, bool ourFolder) -> DataFile::LeftoverJudge {
        return
            [this, palettes, ourFolder](const QString& leftover, const QString& beside, const QString& name) {
                return settleLeftover(leftover, beside, name, palettes, ourFolder);
            };
    };
    const DataFile::InterruptedDelete stoppedDelete = [this](const QString& hidden, const QString& beside,
                                                             const QString& name) {
        settleInterruptedDelete(hidden, beside, name);
    };
    QStringList removed = DataFile::removeStaleTemporaryFiles(m_baseURL, isDataFile, judge(false, true));
    removed +=
        DataFile::removeStaleTemporaryFiles(palettesFolder(), isIDFile, judge(true, true), stoppedDelete);
    // Token sets are written over, never exchanged: what is left is a save's own.
    removed += DataFile::removeStaleTemporaryFiles(tokensFolder(), isIDFile);
    removed += DataFile::removeStaleTemporaryFilesOfLinks(m_baseURL, isDataFile, judge(false, false));
    removed += DataFile::removeStaleTemporaryFilesOfLinks(palettesFolder(), isIDFile, judge(true, false));
    removed += DataFile::removeStaleTemporaryFilesOfLinks(tokensFolder(), isIDFile);
    for (const QString& path : removed)
        report(QStringLiteral("Removed the temporary file ") + path +
               QStringLiteral(" of an interrupted save"));
}

bool FileStore::settleLeftover(const QString& leftover, const QString& beside, const QString& savedName,
                               bool palettes, bool ourFolder) const {
    // What is not a record of ours goes from our folder, as it always did
    // (an older save, a file system without attributes); beside a link's
    // target it is the user's.
    const DataFile::ReadResult read = DataFile::read(leftover, m_maximumFileSize);
    if (!read.bytes) return ourFolder;
    const DataFile::ReadResult there = DataFile::read(beside, m_maximumFileSize);
    if (there.bytes && *there.bytes == *read.bytes) return true; // the record's own bytes
    const auto json = JSONCoding::decode(*read.bytes);
    if (!json) return ourFolder;
    if (palettes) {
        const auto id = JSONCoding::uuidFromText(QStringView(savedName).chopped(jsonSuffix.size()));
        const auto palette = Palette::fromJSON(*json);
        if (!palette || !id || palette->id != *id) return ourFolder;
        const auto inPlace = there.bytes ? JSONCoding::decode(*there.bytes) : std::nullopt;
        if (inPlace && Palette::fromJSON(*inPlace) == palette) return true;
        return keepAsCopy(*palette, *read.bytes, leftover);
    }
    if (savedName == QLatin1String("history.json")) {
        const auto history = History::fromJSON(*json);
        return history ? mergeHistoryLeftover(*history, leftover) : ourFolder;
    }
    if (savedName == QLatin1String("formats.json"))
        return isReadableFormatList(*json) ? mergeFormatsLeftover(json->toArray(), leftover) : ourFolder;
    return ourFolder;
}

void FileStore::settleInterruptedDelete(const QString& hidden, const QString& beside,
                                        const QString& savedName) const {
    // Only a palette of the id its name gives is ours: a user's file that
    // merely looks like a moved-aside delete stays where it is, as it is.
    const DataFile::ReadResult read = DataFile::read(hidden, m_maximumFileSize);
    const auto json = read.bytes ? JSONCoding::decode(*read.bytes) : std::nullopt;
    const auto palette = json ? Palette::fromJSON(*json) : std::nullopt;
    const auto id = JSONCoding::uuidFromText(QStringView(savedName).chopped(jsonSuffix.size()));
    if (!palette || !id || palette->id != *id) return;
    // It may be the version another computer wrote: it comes back rather
    // than staying hidden (the palette deleted here comes back then too).
    if (DataFile::putBackUnlessOccupied(hidden, beside)) {
        report(QStringLiteral("Put back ") + beside +
               QStringLiteral(", which an interrupted delete had moved aside"));
        return;
    }
    // Its name was taken since: kept beside what holds it now, unless that is the same.
    const DataFile::ReadResult there = DataFile::read(beside, m_maximumFileSize);
    const auto inPlace = there.bytes ? JSONCoding::decode(*there.bytes) : std::nullopt;
    const bool same =
        there.bytes && (*there.bytes == *read.bytes || (inPlace && Palette::fromJSON(*inPlace) == palette));
    if (!same && !keepAsCopy(*palette, *read.bytes, hidden)) return;
    if (::unlink(QFile::encodeName(hidden).constData()) == 0)
        report(QStringLiteral("Removed ") + hidden +
               QStringLiteral(", which an interrupted delete had moved aside") +
               (same ? QStringLiteral(": ") + beside + QStringLiteral(" holds the same") : QString()));
}

bool FileStore::keepAsCopy(const Palette& theirs, const QByteArray& bytes, const QString& leftover) const {
    // The copy's id comes from the bytes: a sweep cut short and run again
    // writes the same file rather than a second copy.
    static const QUuid space = QUuid::fromString(u"{6f1d2c9a-4b7e-4f0a-9d51-3c8e2a7b5e10}");
    Palette copy = PaletteJSONImport::withFreshIDs(theirs, QDateTime::currentDateTimeUtc());
    copy.id = QUuid::createUuidV5(space, bytes);
    copy.name = theirs.name + QStringLiteral(" (unsaved copy)");
    copy.sortIndex.reset();
    copy.createdOrder = Palette::nextCreatedOrder(copy.createdAt);
    const QString path = palettePath(copy.id);
    try {
        writeBytes(encodeOrReport(*this, copy.toJSON(), path), path);
    } catch (const std::exception&) {
        return false; // reported; the leftover stays for the next start
    }
    report(QStringLiteral("Kept the palette “") + theirs.name + QStringLiteral("” found at ") + leftover +
           QStringLiteral(", another version than the file beside it, as ") + path);
    const std::lock_guard lock(m_seenMutex);
    m_keptLeftovers.append(KeptLeftover{leftover, theirs.name, copy.name, false});
    return true;
}

bool FileStore::mergeHistoryLeftover(const History& theirs, const QString& leftover) const {
    // No pick of either version is lost: they join, newest first.
    const QString path = historyPath();
    const auto json = readJSONFile(path);
    const auto stored = json ? History::fromJSON(*json) : std::nullopt;
    ImportNotes notes;
    const History merged = stored ? mergedHistory(*stored, theirs, notes) : theirs;
    try {
        save(merged);
    } catch (const std::exception&) {
        return false;
    }
    report(QStringLiteral("Merged the picks found at ") + leftover + QStringLiteral(" into ") + path);
    return true;
}

bool FileStore::mergeFormatsLeftover(const QJsonArray& theirs, const QString& leftover) const {
    const QString path = formatsPath();
    QJsonArray records;
    if (DataFile::occupied(path)) {
        const auto json = readJSONFile(path);
        if (!json || !isReadableFormatList(*json)) return false; // kept until the list reads again
        records = json->toArray();
    }
    std::vector<ColorFormat> inPlace;
    for (const QJsonValue& element : std::as_const(records))
        inPlace.push_back(*ColorFormat::fromJSON(element));
    // A format the list lacks joins it as it is; one the list holds otherwise
    // joins as a copy of its own, so neither version is lost.
    QList<KeptLeftover> kept;
    bool changed = false;
    for (const QJsonValue& element : theirs) {
        const ColorFormat format = *ColorFormat::fromJSON(element);
        const auto match = std::find_if(inPlace.cbegin(), inPlace.cend(),
                                        [&](const ColorFormat& f) { return f.id == format.id; });
        if (match != inPlace.cend() && *match == format) continue;
        changed = true;
        if (match == inPlace.cend()) {
            records.append(element);
            inPlace.push_back(format);
            continue;
        }
        ColorFormat copy = format;
        copy.id = ColorFormat::makeCustomID();
        copy.name = format.name + QStringLiteral(" (unsaved copy)");
        records.append(copy.toJSON());
        kept.append(KeptLeftover{leftover, format.name, copy.name, true});
    }
    if (changed) {
        try {
            writeBytes(encodeOrReport(*this, records, path), path, isReadableFormatList);
        } catch (const std::exception&) {
            return false;
        }
        report(QStringLiteral("Merged the custom formats found at ") + leftover + QStringLiteral(" into ") +
               path);
    }
    const std::lock_guard lock(m_seenMutex);
    m_keptLeftovers += kept;
    return true;
}

void FileStore::deleteTokenSet(const QUuid& id) const {
    removeFile(*this, tokenSetPath(id));
}

} // namespace tessik
