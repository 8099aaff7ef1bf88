#include "State/LibraryRecovery.h"
#include "State/RecoveryFileKeys.h"

#include "Foundation/Log.h"
#include "Palettes/DataFile.h"
#include "Palettes/FileStoreBackup.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/KeptCopy.h"
#include "Palettes/LibraryIdentity.h"
#include "Palettes/NameBound.h"
#include "Palettes/PaletteJSONImport.h"
#include "Palettes/ValidUnicode.h"
#include "Platform/Dialogs.h"
#include "Platform/Notices.h"
#include "State/KeptEditsOwner.h"
#include "State/Library.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <QSysInfo>
#include <algorithm>
#include <exception>

namespace tessik {
namespace {
using namespace RecoveryFileKeys;

// As many of the library's palette files as a recovery file names, so that
// a folder whose id file is lost can still be known by them.
constexpr qsizetype libraryFilesNamed = 64;

// unsavedEdits() leaves out the history with no entries and a limit of 0.
bool holdsHistory(const FileStore::Backup& unsaved) {
    return unsaved.history.limit > 0 || !unsaved.history.entries.isEmpty();
}

bool holdsNothing(const FileStore::Backup& unsaved) {
    return unsaved.palettes.isEmpty() && !holdsHistory(unsaved) && unsaved.customFormats.empty();
}

// "1 palette (Synced), the pick history and the custom formats".
// A name as these messages and the log give it: names arrive at any length,
// and a note that must fit where the recovery file did not is kept small.
QString shortName(const QString& name) {
    constexpr qsizetype longest = 256;
    const QString kept = ValidUnicode::cut(name, longest);
    return kept.size() < name.size() ? kept + QChar(0x2026) : kept;
}

QString described(const FileStore::Backup& unsaved) {
    QStringList parts;
    if (const qsizetype count = unsaved.palettes.size(); count > 0) {
        QStringList names;
        for (const Palette& palette : unsaved.palettes)
            names << shortName(palette.name);
        parts << QStringLiteral("%1 palette%2 (%3)")
                     .arg(count)
                     .arg(count == 1 ? QString() : QStringLiteral("s"))
                     .arg(names.join(QStringLiteral(", ")));
    }
    if (holdsHistory(unsaved)) parts << QStringLiteral("the pick history");
    if (!unsaved.customFormats.empty()) parts << QStringLiteral("the custom formats");
    if (parts.isEmpty()) return QString();
    const QString last = parts.takeLast();
    return parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString quoted(const QStringList& names) {
    QStringList parts;
    for (const QString& name : names)
        parts << QStringLiteral("“") + shortName(name) + QStringLiteral("”");
    return parts.join(QStringLiteral(", "));
}

// The library a recovery file belongs to: the data folder on this machine.
// A synced or copied data folder on another machine is another library: its
// edits were made on files this one may never have read.
QString thisMachine() {
    return KeptEditsOwner::thisMachine();
}
QString folderOf(const QString& dataFolder) {
    return QFileInfo(dataFolder).absoluteFilePath();
}
QString folderOf(const FileStore& store) {
    return folderOf(store.baseURL());
}

// Stamps and hashes are 64-bit: written as decimal text, which JSON numbers
// (doubles) would round.
QJsonObject seenJSON(const FileStore::Seen& seen) {
    QJsonObject object;
    object.insert(QStringLiteral("device"), QString::number(seen.stamp.device));
    object.insert(QStringLiteral("inode"), QString::number(seen.stamp.inode));
    object.insert(QStringLiteral("size"), QString::number(seen.stamp.size));
    object.insert(QStringLiteral("modifiedNs"), QString::number(seen.stamp.modifiedNs));
    object.insert(QStringLiteral("changedNs"), QString::number(seen.stamp.changedNs));
    object.insert(QStringLiteral("hash"), QString::number(quint64(seen.hash)));
    return object;
}

// seenJSON read back; nothing when any part does not read.
std::optional<FileStore::Seen> seenFrom(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    bool ok = value.isObject();
    const auto text = [&](const char* key) { return object.value(QLatin1String(key)).toString(); };
    const auto whole = [&](const char* key) {
        bool read = false;
        const quint64 n = text(key).toULongLong(&read);
        ok = ok && read;
        return n;
    };
    const auto signedWhole = [&](const char* key) {
        bool read = false;
        const qint64 n = text(key).toLongLong(&read);
        ok = ok && read;
        return n;
    };
    FileStore::Seen seen;
    seen.stamp.device = whole("device");
    seen.stamp.inode = whole("inode");
    seen.stamp.size = signedWhole("size");
    seen.stamp.modifiedNs = signedWhole("modifiedNs");
    seen.stamp.changedNs = signedWhole("changedNs");
    seen.hash = size_t(whole("hash"));
    if (!ok) return std::nullopt;
    return seen;
}

// What a recovery file says its records were made on, by file name within
// the data folder. A name without a version (null): the file did not exist
// or had not been read.
struct Origins {
    bool recorded = false; // written by a program that records them
    QHash<QString, std::optional<quint64>> hashes;

    // Whether `now` (what the launch read at that file) is another version
    // than the one the edits were made on.
    bool changedSince(const QString& name, const std::optional<FileStore::Seen>& now) const {
        if (!recorded || !now) return false; // nothing there to write over
        const std::optional<quint64> then = hashes.value(name);
        return !then || *then != quint64(now->hash);
    }
};

Origins originsIn(const QJsonObject& recovery) {
    Origins origins;
    if (!recovery.contains(seenKey)) return origins;
    origins.recorded = true;
    const QJsonObject seen = recovery.value(seenKey).toObject();
    for (auto it = seen.constBegin(); it != seen.constEnd(); ++it) {
        bool ok = false;
        const quint64 hash = it.value().toObject().value(QStringLiteral("hash")).toString().toULongLong(&ok);
        origins.hashes.insert(it.key(), ok ? std::optional<quint64>(hash) : std::nullopt);
    }
    return origins;
}

// The note a forced quit leaves: the text it logged, and, per record that
// was not on disk, a digest of its version, so the next launch can tell what
// came back from what did not. Digests, not the records: the note has to fit
// where the recovery file did not.
const QLatin1String noteTextKey("text");
const QLatin1String noteLostKey("lost");
const QLatin1String notePalettesKey("palettes");
const QLatin1String notePicksKey("picks");
const QLatin1String noteFormatsKey("formats");

QString digestOf(const QJsonObject& record) {
    return QString::fromLatin1(
        QCryptographicHash::hash(JSONCoding::encode(record), QCryptographicHash::Sha256).toHex().left(16));
}

QJsonArray pickDigests(const History& history) {
    QJsonArray digests;
    for (const Swatch& entry : history.entries)
        digests.append(digestOf(entry.toJSON()));
    return digests;
}

QJsonObject noteOf(const FileStore::Backup& unsaved) {
    const auto named = [](const QString& id, const QString& name, const QJsonObject& record) {
        return QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("name"), shortName(name)},
                           {QStringLiteral("digest"), digestOf(record)}};
    };
    QJsonArray palettes;
    for (const Palette& palette : unsaved.palettes)
        palettes.append(named(JSONCoding::uuidText(palette.id), palette.name, palette.toJSON()));
    QJsonArray formats;
    for (const ColorFormat& format : unsaved.customFormats)
        formats.append(named(format.id, format.name, format.toJSON()));
    return QJsonObject{
        {notePalettesKey, palettes}, {notePicksKey, pickDigests(unsaved.history)}, {noteFormatsKey, formats}};
}

// The versions a launch has now, or brought back from a recovery file (a
// recovered one may have joined as a copy), by record.
struct Versions {
    QSet<QString> palettes; // "<id> <digest>"
    QSet<QString> picks;
    QSet<QString> formats;

    void add(const FileStore::Backup& records) {
        for (const Palette& palette : records.palettes)
            palettes.insert(JSONCoding::uuidText(palette.id) + QLatin1Char(' ') + digestOf(palette.toJSON()));
        for (const QJsonValue& digest : pickDigests(records.history))
            picks.insert(digest.toString());
        for (const ColorFormat& format : records.customFormats)
            formats.insert(format.id + QLatin1Char(' ') + digestOf(format.toJSON()));
    }
};

// What of a forced quit's note is in none of `versions`, as a phrase ("1
// palette (Synced) and 2 picks"); empty when all of it is.
QString missingFrom(const QJsonObject& lost, const Versions& versions) {
    const auto missing = [](const QJsonArray& records, const QSet<QString>& have) {
        QStringList names;
        for (const QJsonValue& value : records) {
            const QJsonObject record = value.toObject();
            const QString key = record.value(QStringLiteral("id")).toString() + QLatin1Char(' ') +
                                record.value(QStringLiteral("digest")).toString();
            if (!have.contains(key)) names << record.value(QStringLiteral("name")).toString();
        }
        return names;
    };
    const auto counted = [](qsizetype count, const QString& one, const QString& many) {
        return QStringLiteral("%1 ").arg(count) + (count == 1 ? one : many);
    };
    QStringList parts;
    if (const QStringList names = missing(lost.value(notePalettesKey).toArray(), versions.palettes);
        !names.isEmpty())
        parts << counted(names.size(), QStringLiteral("palette"), QStringLiteral("palettes")) +
                     QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
    qsizetype picks = 0;
    for (const QJsonValue& digest : lost.value(notePicksKey).toArray())
        if (!versions.picks.contains(digest.toString())) ++picks;
    if (picks > 0) parts << counted(picks, QStringLiteral("pick"), QStringLiteral("picks"));
    if (const QStringList names = missing(lost.value(noteFormatsKey).toArray(), versions.formats);
        !names.isEmpty())
        parts << counted(names.size(), QStringLiteral("custom format"), QStringLiteral("custom formats")) +
                     QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (parts.isEmpty()) return QString();
    const QString last = parts.takeLast();
    return parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

LibraryRecovery::LibraryRecovery(Library& library, QString fallbackFolder, QString markerFolder,
                                 QObject* parent)
    : QObject(parent), library(library), fallbackFolder(std::move(fallbackFolder)),
      markerFolder(std::move(markerFolder)) {
    library.setUnsavedKeeper([this](bool refused) { follow(refused); });
}

LibraryRecovery::~LibraryRecovery() {
    library.setUnsavedKeeper({});
}

QString LibraryRecovery::path() const {
    return library.store().baseURL() + QStringLiteral("/recovery.json");
}

namespace {
// One preferences folder serves every library (TESSIK_DATA_DIR): each has
// its files there under its id, which a start on its folder's new place
// finds too. A library without one, and files of before ids, go by a digest
// of the data folder's path.
QString digestOf(const FileStore& store) {
    const QByteArray digest =
        QCryptographicHash::hash(folderOf(store).toUtf8(), QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(digest.left(16));
}
// The library's id and the folder's path: two folders that answer to one
// id (a copy of the data folder) never write one file.
QString keyOf(const FileStore& store) {
    const auto id = store.libraryID();
    return id ? JSONCoding::uuidText(*id) + u'-' + digestOf(store) : digestOf(store);
}
const QLatin1String fallbackPrefix("recovery-");
const QLatin1String fallbackSuffix(".json");

// Removes what writes killed half-way (a crash, a power cut) left beside
// the files of `folder` whose names begin with `prefix` and end with
// `suffix`: "<name>.tessik-save-XXXXXX…", which no launch reads, and which
// nothing else would ever remove there. One a write under way holds locked
// (another library's run sharing the folder) stays.
void sweepLeftovers(const QString& folder, QLatin1String prefix, QLatin1String suffix) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    const QStringList removed = DataFile::removeStaleTemporaryFiles(
        DataFile::Folder::open(folder),
        [prefix, suffix](QStringView name) { return name.startsWith(prefix) && name.endsWith(suffix); });
    for (const QString& file : removed)
        Log::info(QStringLiteral("Removed the temporary file ") + file +
                  QStringLiteral(" of an interrupted save"));
}
} // namespace

QString LibraryRecovery::fallbackPath() const {
    return fallbackFolder + u'/' + fallbackPrefix + keyOf(library.store()) + fallbackSuffix;
}

QString LibraryRecovery::markerPath() const {
    if (markerFolder.isEmpty()) return QString();
    return markerFolder + QStringLiteral("/unsaved-lost-") + keyOf(library.store()) + QStringLiteral(".txt");
}

QStringList LibraryRecovery::fallbackPaths() const {
    QStringList paths{fallbackPath()};
    // Earlier versions named the file after the id alone: whose it is, its
    // record says.
    if (const auto id = library.store().libraryID())
        paths << fallbackFolder + u'/' + fallbackPrefix + JSONCoding::uuidText(*id) + fallbackSuffix;
    const QString byPlace =
        fallbackFolder + u'/' + fallbackPrefix + digestOf(library.store()) + fallbackSuffix;
    if (!paths.contains(byPlace)) paths << byPlace;
    for (const QString& file : keptHere)
        if (!paths.contains(file)) paths << file;
    return paths;
}

QStringList LibraryRecovery::markerPaths() const {
    QStringList paths{markerPath()};
    if (const auto id = library.store().libraryID(); id && !markerFolder.isEmpty())
        paths << markerFolder + QStringLiteral("/unsaved-lost-") + JSONCoding::uuidText(*id) +
                     QStringLiteral(".txt");
    const QString byPlace =
        markerFolder + QStringLiteral("/unsaved-lost-") + digestOf(library.store()) + QStringLiteral(".txt");
    if (!markerFolder.isEmpty() && !paths.contains(byPlace)) paths << byPlace;
    return paths;
}

QStringList LibraryRecovery::sources() const {
    // Nothing is read from, or removed in, a folder that is not the library.
    return library.store().folderReplaced() ? fallbackPaths() : QStringList{path()} + fallbackPaths();
}

void LibraryRecovery::setFolderPlace(std::function<QString()> whereNow) {
    folderPlace = std::move(whereNow);
}

void LibraryRecovery::foundAtLaunch(const QStringList& files, const QList<QUuid>& ids) {
    keptHere = files;
    formerIDs = ids;
}

std::optional<FolderMark> LibraryRecovery::folderMark() const {
    if (const auto mark = FolderMark::of(library.store().folder())) return mark;
    return carriedFolder;
}

LibraryRecovery::Owner LibraryRecovery::ownerOf(const QJsonObject& recovery, bool inDataFolder,
                                                const QString& file) const {
    const KeptEditsOwner owner = KeptEditsOwner::from(recovery);
    // Written before recovery files named their library: this folder's own.
    if (!owner.recordsOwner) return Owner::thisLibrary;
    if (owner.machine != thisMachine()) return Owner::another;
    const FileStore& store = library.store();
    const bool ourID = owner.id && (owner.id == store.libraryID() || formerIDs.contains(*owner.id));
    // One in the data folder travels with it: the folder's, by its id.
    if (inDataFolder)
        return (owner.id ? ourID : owner.library == folderOf(store)) ? Owner::thisLibrary : Owner::another;
    // Beside the preferences: this folder's only where it names it (another
    // folder may answer to the same id), or where the launch found it was.
    if (keptHere.contains(file)) return Owner::thisLibrary;
    if (owner.id && !ourID) return Owner::another;
    return owner.names(folderOf(store), folderMark()) ? Owner::thisLibrary : Owner::another;
}

LibraryRecovery::Owner LibraryRecovery::ownerOf(const QString& file) const {
    const DataFile::ReadResult read = library.store().readOwnFile(file);
    const auto json = read.bytes ? JSONCoding::decode(*read.bytes) : std::nullopt;
    if (!json || !json->isObject()) return Owner::unknown;
    return ownerOf(json->toObject().value(recoveryKey).toObject(), file == path(), file);
}

std::optional<QString> LibraryRecovery::keepUnsaved() {
    const FileStore::Backup unsaved = library.unsavedEdits();
    losing = false;
    if (holdsNothing(unsaved)) {
        for (const QString& file : sources())
            if ((kept || library.store().ownFileThere(file)) && ownerOf(file) == Owner::thisLibrary)
                library.store().removeOwnFile(file);
        kept = false;
        keptIn.reset();
        return std::nullopt;
    }
    FileStore& store = library.store();
    QByteArray bytes;
    try {
        QJsonObject record = unsaved.toJSON();
        // What each record's edits were made on, so a launch that finds
        // another version there keeps both.
        QJsonObject seen;
        const QDir base(store.baseURL());
        const auto note = [&](const QString& file) {
            const QString name = base.relativeFilePath(file);
            const auto version = store.seenAt(file);
            // A file this run has not read (a link's target still away)
            // keeps the version the restored edits were made on.
            const QJsonValue carried = carriedSeen.value(name);
            seen.insert(name, version                 ? QJsonValue(seenJSON(*version))
                              : carried.isUndefined() ? QJsonValue()
                                                      : carried);
        };
        for (const Palette& palette : unsaved.palettes)
            note(store.palettePath(palette.id));
        if (holdsHistory(unsaved)) note(store.historyPath());
        if (!unsaved.customFormats.empty()) note(store.formatsPath());
        QJsonObject recovery;
        recovery.insert(libraryKey, folderOf(store));
        if (const auto id = store.libraryID()) recovery.insert(libraryIDKey, JSONCoding::uuid(*id));
        recovery.insert(machineKey, thisMachine());
        // Which folder: the one the store holds, wherever it is now.
        if (const auto mark = folderMark()) recovery.insert(folderKey, mark->toJSON());
        QJsonArray files;
        for (const Palette& palette : library.palettes()) {
            if (files.size() >= libraryFilesNamed) break;
            const QString file = store.palettePath(palette.id);
            if (store.seenAt(file)) files.append(base.relativeFilePath(file));
        }
        recovery.insert(filesKey, files);
        recovery.insert(seenKey, seen);
        // Where the library's folder went, when it left its place: a start
        // on that path, where another folder may stand now, tells the user.
        // A run that never held the folder keeps what the last one knew.
        QString place = folderPlace ? folderPlace() : QString();
        if (place == folderOf(store) || place == QFileInfo(store.baseURL()).canonicalFilePath()) {
            carriedPlace.clear();
            place.clear();
        } else if (place.isEmpty()) {
            place = carriedPlace;
        }
        if (!place.isEmpty()) recovery.insert(movedToKey, place);
        record.insert(recoveryKey, recovery);
        bytes = JSONCoding::encode(record);
    } catch (const std::exception& error) {
        Log::error(QStringLiteral("could not keep what the library could not save: ") +
                   QString::fromUtf8(error.what()));
        losing = true;
        problem = QString::fromUtf8(error.what());
        return std::nullopt;
    }
    QStringList problems;
    for (const QString& target : {path(), fallbackPath()}) {
        // Another library's recovery file stays for that library.
        if (keptIn != target && store.ownFileThere(target) && ownerOf(target) == Owner::another) {
            problems << target + QStringLiteral(" holds another library’s unsaved changes");
            continue;
        }
        // Not into a folder that took the data folder's place.
        if (target == path())
            if (const auto replaced = store.folderReplaced()) {
                problems << target + QStringLiteral(": ") + *replaced;
                continue;
            }
        if (target == fallbackPath()) QDir().mkpath(fallbackFolder);
        // Through the folder the store holds open: never into another put at its path.
        if (const auto failure = store.writeOwnFile(target, bytes)) {
            Log::error(QStringLiteral("could not keep what the library could not save in ") + target +
                       QStringLiteral(": ") + *failure);
            problems << target + QStringLiteral(": ") + *failure;
            continue;
        }
        // Only one of them is current (the data folder's own is left alone
        // while that folder refuses).
        for (const QString& other : fallbackPaths())
            if (other != target && store.ownFileThere(other) && ownerOf(other) == Owner::thisLibrary)
                store.removeOwnFile(other);
        kept = true;
        keptIn = target;
        Log::info(QStringLiteral("kept what the library could not save (") + described(unsaved) +
                  QStringLiteral(") in ") + target);
        return target;
    }
    losing = true;
    problem = problems.join(QStringLiteral("; "));
    return std::nullopt;
}

void LibraryRecovery::follow(bool refused) {
    // While nothing is refused the common path writes no recovery file.
    if (restoring || !(refused || kept)) return;
    keepUnsaved();
}

QString LibraryRecovery::lossText() const {
    return QStringLiteral("Tessik could not save ") + described(library.unsavedEdits()) +
           QStringLiteral(" in ") + library.store().baseURL() +
           QStringLiteral(", and could not keep those changes for its next launch either (") + problem +
           QStringLiteral(").");
}

bool LibraryRecovery::mayQuit(Dialogs& dialogs) {
    library.flush();
    keepUnsaved();
    if (!losing) return true;
    Log::error(QStringLiteral("asked before quitting: ") + lossText());
    Alert alert;
    alert.message = QStringLiteral("Quit and lose unsaved changes?");
    alert.informativeText = lossText() + QStringLiteral(" If you quit now, they are lost.");
    // Closing it cancels, and so does Return: a key pressed in passing must
    // not lose the edits.
    alert.buttons = {QStringLiteral("Quit Anyway"), QStringLiteral("Cancel")};
    alert.defaultButton = 1;
    alert.warning = true;
    return dialogs.runAlert(alert) == 0;
}

void LibraryRecovery::keepAtForcedQuit() {
    keepUnsaved();
    if (!losing) return;
    const QString text = lossText();
    Log::error(QStringLiteral("quitting as the session ends; lost: ") + text);
    if (markerFolder.isEmpty()) return;
    QDir().mkpath(markerFolder);
    // Small, so that it fits where the recovery file did not; the next
    // launch tells the user what of it did not come back.
    QByteArray note;
    try {
        note = JSONCoding::encode(
            QJsonObject{{noteTextKey, text}, {noteLostKey, noteOf(library.unsavedEdits())}});
    } catch (const std::exception&) {
        note = text.toUtf8(); // a record that does not encode: the text alone
    }
    if (const auto failure = DataFile::writeAtomically(markerPath(), note))
        Log::error(QStringLiteral("could not leave a note of what was lost in ") + markerPath() +
                   QStringLiteral(": ") + *failure);
}

std::optional<QString> LibraryRecovery::restore() {
    FileStore& store = library.store();
    QStringList told;
    QStringList restoredFrom;
    QStringList what;
    QStringList copies;
    Versions recovered;
    // The data folder's own leftovers go with the store's sweep; these
    // folders have none of their own.
    sweepLeftovers(fallbackFolder, fallbackPrefix, fallbackSuffix);
    sweepLeftovers(markerFolder, QLatin1String("unsaved-lost-"), QLatin1String(".txt"));
    restoring = true;
    for (const QString& source : sources()) {
        // Through the folder the store holds, as the file is removed once restored.
        if (!store.ownFileThere(source)) continue;
        const DataFile::ReadResult read = store.readOwnFile(source);
        std::optional<FileStore::Backup> unsaved;
        QJsonObject recovery;
        try {
            if (read.bytes) {
                unsaved = store.decodeBackup(*read.bytes);
                recovery = JSONCoding::decode(*read.bytes)->toObject().value(recoveryKey).toObject();
            }
        } catch (const BackupDecodingError&) {
        }
        if (!unsaved) {
            // Kept aside, where nothing writes over it, for the user to look at.
            const std::optional<QString> aside = store.moveOwnFileAside(source);
            Log::error(QStringLiteral("could not read the recovery file ") + source);
            told << QStringLiteral(
                        "Tessik kept changes it could not save in a file it cannot read now; it is in ") +
                        aside.value_or(source) + QStringLiteral(".");
            continue;
        }
        if (ownerOf(recovery, source == path(), source) != Owner::thisLibrary) {
            Log::error(QStringLiteral("left the recovery file ") + source +
                       QStringLiteral(" as it is: it belongs to the library in ") +
                       recovery.value(libraryKey).toString() +
                       QStringLiteral(" on another machine or folder"));
            told << QStringLiteral("The file ") + source +
                        QStringLiteral(" holds changes that Tessik could not save in another library (") +
                        recovery.value(libraryKey).toString() +
                        QStringLiteral(
                            ", perhaps on another computer), so they were not added to this one. The file "
                            "stays as it is; to add them here, import it as a backup in Settings › "
                            "Library.");
            continue;
        }
        // Records whose file holds another version than the one their edits
        // were made on: the version on disk stays, the recovered one joins
        // beside it.
        const Origins origins = originsIn(recovery);
        const QJsonObject recordedSeen = recovery.value(seenKey).toObject();
        for (auto it = recordedSeen.constBegin(); it != recordedSeen.constEnd(); ++it)
            if (!carriedSeen.contains(it.key())) carriedSeen.insert(it.key(), it.value());
        if (const QString place = recovery.value(movedToKey).toString(); !place.isEmpty())
            carriedPlace = place;
        if (const auto mark = FolderMark::fromJSON(recovery.value(folderKey)); mark && !carriedFolder)
            carriedFolder = mark;
        const QDir base(store.baseURL());
        // A file this run has not read (the library's folder or a link's
        // target away at launch) is compared, once it is there, with the
        // version the edits were made on: that version the edits replace,
        // any other is kept beside them.
        FileStore::SeenFiles unread;
        for (auto it = recordedSeen.constBegin(); it != recordedSeen.constEnd(); ++it)
            if (const QString file = base.filePath(it.key()); !store.seenAt(file))
                if (const auto seen = seenFrom(it.value())) unread.insert(file, *seen);
        store.rememberSeen(unread);
        FileStore::Backup merged = *unsaved;
        merged.palettes.clear();
        for (const Palette& palette : unsaved->palettes) {
            const QString file = store.palettePath(palette.id);
            const std::optional<Palette> onDisk = library.rootPalette(palette.id);
            if (!onDisk || !origins.changedSince(base.relativeFilePath(file), store.seenAt(file))) {
                merged.palettes.append(palette);
                continue;
            }
            if (Library::samePalette(*onDisk, palette)) continue; // what the program wrote before it ended
            Palette copy = PaletteJSONImport::withFreshIDs(palette, QDateTime::currentDateTimeUtc());
            copy.createdOrder = Palette::nextCreatedOrder(copy.createdAt);
            QStringList taken;
            for (const Palette& existing : library.palettes())
                taken << existing.name;
            for (const Palette& added : std::as_const(merged.palettes))
                taken << added.name;
            copy.name = NameBound::copyName(palette.name, taken);
            Log::info(QStringLiteral("palette file ") + file +
                      QStringLiteral(" changed since the edits kept for it were made; kept both versions"));
            copies << copy.name;
            merged.palettes.append(copy);
        }
        if (!unsaved->customFormats.empty() &&
            origins.changedSince(base.relativeFilePath(store.formatsPath()),
                                 store.seenAt(store.formatsPath()))) {
            // The formats on disk keep their places; the recovered ones join them.
            const JoinedFormats joined = joinFormats(library.customFormats(), unsaved->customFormats);
            merged.customFormats = joined.added;
            for (const JoinedFormats::Copy& copy : joined.copies)
                copies << copy.copy.name;
        }
        recovered.add(*unsaved);
        library.restoreUnsaved(merged);
        restoredFrom << source;
        what << described(*unsaved);
        Log::info(QStringLiteral("restored what the library could not save, from ") + source);
    }
    restoring = false;
    // What the last forced quit could keep nowhere: told as far as it did
    // not come back (a recovery file from before may hold it, or some of it).
    bool lost = false;
    QString lostSentence;
    const QStringList markers = markerPaths();
    if (const auto marker = std::find_if(markers.cbegin(), markers.cend(),
                                         [](const QString& file) { return DataFile::occupied(file); });
        !markerFolder.isEmpty() && marker != markers.cend()) {
        const DataFile::ReadResult read = DataFile::read(*marker, 1024 * 1024);
        const auto json = read.bytes ? JSONCoding::decode(*read.bytes) : std::nullopt;
        const QJsonObject note = json && json->isObject() ? json->toObject() : QJsonObject();
        if (note.value(noteLostKey).isObject()) {
            Versions now = recovered;
            now.add(
                FileStore::Backup{1, {}, library.palettes(), library.history(), library.customFormats(), {}});
            const QString missing = missingFrom(note.value(noteLostKey).toObject(), now);
            if (missing.isEmpty()) {
                Log::info(
                    QStringLiteral("what the last forced quit could not keep is all in the library now"));
            } else {
                lost = true;
                lostSentence =
                    restoredFrom.isEmpty()
                        ? QStringLiteral(
                              "When Tessik was made to quit last time (the session ended), it could "
                              "keep its changes to ") +
                              missing + QStringLiteral(" nowhere. Those changes are lost.")
                        : QStringLiteral(
                              "When Tessik was made to quit (the session ended), it could keep its "
                              "latest changes to ") +
                              missing +
                              QStringLiteral(
                                  " nowhere. Those changes are lost; what came back is from before them.");
            }
        } else {
            // A note without its records (written before notes held them, or
            // one that does not read): what came back cannot be told apart.
            lost = true;
            const QString text = read.bytes && !json ? QString::fromUtf8(*read.bytes)
                                 : note.contains(noteTextKey)
                                     ? note.value(noteTextKey).toString()
                                     : QStringLiteral("the note of what they were does not read.");
            lostSentence =
                QStringLiteral(
                    "When Tessik was made to quit last time (the session ended), changes were lost: ") +
                text +
                (restoredFrom.isEmpty()
                     ? QStringLiteral(" Those changes are not in the library.")
                     : QStringLiteral(" What of them did not come back is not in the library."));
        }
        QFile::remove(*marker);
        if (lost) Log::info(QStringLiteral("told the user what the last forced quit lost"));
    }
    if (!restoredFrom.isEmpty()) {
        QString sentence = QStringLiteral("When Tessik last ran, it could not save ") +
                           what.join(QStringLiteral("; ")) + QStringLiteral(". ");
        if (!copies.isEmpty())
            sentence +=
                QStringLiteral("Some of it was changed on disk since, by another computer or program: Tessik "
                               "shows the version on disk and keeps the changes it could not save as ") +
                quoted(copies) + QStringLiteral(". ");
        if (library.everyEditIsOnDisk()) {
            for (const QString& source : restoredFrom)
                store.removeOwnFile(source);
            kept = false;
            keptIn.reset();
            sentence += QStringLiteral("They are back in the library and on disk now.");
        } else {
            // Written anew, as what is still not on disk now.
            const std::optional<QString> keptNow = keepUnsaved();
            sentence +=
                QStringLiteral("They are back in the library but not on disk yet; until they are, Tessik "
                               "keeps them in ") +
                keptNow.value_or(restoredFrom.constFirst()) + QStringLiteral(".");
        }
        told.prepend(sentence);
    }
    if (lost) told << lostSentence;
    if (told.isEmpty()) return std::nullopt;
    titleText = !restoredFrom.isEmpty() && lost
                    ? QStringLiteral("Tessik brought back some changes it could not save")
                : !restoredFrom.isEmpty() ? QStringLiteral("Tessik brought back changes it could not save")
                : lost                    ? QStringLiteral("Tessik lost changes when it last quit")
                                          : QStringLiteral("Tessik found changes it could not save");
    return told.join(QLatin1Char(' '));
}

void LibraryRecovery::restoreAndTell(Notices& notices) {
    const std::optional<QString> text = restore();
    if (!text) return;
    Alert alert;
    alert.message = titleText;
    alert.informativeText = *text;
    Log::info(QStringLiteral("told the user about changes an earlier run could not save: ") + titleText +
              QStringLiteral(". ") + *text);
    notices.show(noticeKey, alert);
}

} // namespace tessik
