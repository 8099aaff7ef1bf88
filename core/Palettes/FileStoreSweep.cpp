// The start-up sweep of what interrupted saves and deletes left.

#include "Palettes/FileStore.h"

#include "Palettes/DataFile.h"
#include "Palettes/FileStoreParts.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/KeptCopy.h"
#include "Palettes/NameBound.h"
#include "Palettes/PaletteFileReader.h"
#include "Palettes/PaletteJSONImport.h"

#include <QFile>
#include <algorithm>

namespace tessik {

using namespace fileStore;

QList<KeptCopy> FileStore::takeInLeftoversOfStoppedSaves() const {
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
    Sweep sweep;
    // A leftover without an attribute mark may be the save's own version,
    // or what its exchange swapped out when a kill came (its name's mark
    // tells), or the version another computer wrote: what it holds decides
    // whether it goes.
    const auto judge = [this, &sweep](bool palettes, bool ourFolder) -> DataFile::LeftoverJudge {
        return [this, palettes, ourFolder, &sweep](const DataFile::Folder& folder, const QString& leftover,
                                                   const std::optional<DataFile::NameMark>& mark,
                                                   const QString& beside, const QString& name) {
            return settleLeftover(folder, leftover, mark, beside, name, palettes, ourFolder, sweep);
        };
    };
    const DataFile::InterruptedDelete stoppedDelete =
        [this, &sweep](const DataFile::Folder& folder, const QString& hidden, const QString& beside,
                       const QString& name) { settleInterruptedDelete(folder, hidden, beside, name, sweep); };
    // Every folder is looked at through the handle the store holds.
    const DataFile::Folder base = folder();
    const DataFile::Folder palettes = base.child(QStringLiteral("palettes"));
    const DataFile::Folder tokens = base.child(QStringLiteral("tokens"));
    QStringList removed = DataFile::removeStaleTemporaryFiles(base, isDataFile, judge(false, true));
    removed += DataFile::removeStaleTemporaryFiles(palettes, isIDFile, judge(true, true), stoppedDelete);
    // Token sets are written over, never exchanged: what is left is a save's own.
    removed += DataFile::removeStaleTemporaryFiles(tokens, isIDFile);
    removed += DataFile::removeStaleTemporaryFilesOfLinks(base, isDataFile, judge(false, false));
    removed += DataFile::removeStaleTemporaryFilesOfLinks(palettes, isIDFile, judge(true, false));
    removed += DataFile::removeStaleTemporaryFilesOfLinks(tokens, isIDFile);
    for (const QString& path : removed)
        report(QStringLiteral("Removed the temporary file ") + path +
               QStringLiteral(" of an interrupted save"));
    return sweep.kept;
}

bool FileStore::settleLeftover(const DataFile::Folder& folder, const QString& leftover,
                               const std::optional<DataFile::NameMark>& mark, const QString& beside,
                               const QString& savedName, bool palettes, bool ourFolder, Sweep& sweep) const {
    // What is not a record of ours goes from our folder, as it always did
    // (an older save, a file system without attributes); beside a link's
    // target it is the user's.
    const QString leftoverPath = folder.pathOf(leftover);
    const QString besidePath = folder.pathOf(beside);
    const DataFile::ReadResult read = DataFile::read(folder, leftover, m_maximumFileSize);
    if (!read.bytes) return ourFolder;
    const quint64 hash = hashOf(*read.bytes);
    // A save killed before its version went in place (or after it swapped
    // it back out): its name says this is what it wrote.
    if (mark && hash == mark->written) return true;
    // A save killed between its exchange and its look at what came out: its
    // new version stands beside, and what came out is the version it expected
    // to replace, the program's own older version, which the save was about
    // to drop. Its temporary file's name says which version that was (an
    // earlier save's attribute mark on the file beside, for what older
    // versions left).
    const bool replacedByTheSave = (mark && mark->replaces && hash == *mark->replaces) ||
                                   (!mark && DataFile::takeUnsettledMark(folder, beside) == hash);
    if (replacedByTheSave) {
        report(QStringLiteral("Removed ") + leftoverPath +
               QStringLiteral(", the version a save stopped by a crash replaced in ") + besidePath);
        return true;
    }
    const DataFile::ReadResult there = DataFile::read(folder, beside, m_maximumFileSize);
    if (there.bytes && *there.bytes == *read.bytes) return true; // the record's own bytes
    const auto json = JSONCoding::decode(*read.bytes);
    // No whole record: beside a link's target too, a name marked by a save
    // of ours (which nobody holds now) is that save cut short.
    if (!json) return ourFolder || mark.has_value();
    if (palettes) {
        const auto id = JSONCoding::uuidFromText(QStringView(savedName).chopped(jsonSuffix.size()));
        const auto palette = Palette::fromJSON(*json);
        if (!palette || !id || palette->id != *id) return ourFolder;
        const auto inPlace = there.bytes ? JSONCoding::decode(*there.bytes) : std::nullopt;
        if (inPlace && Palette::fromJSON(*inPlace) == palette) return true;
        return keepAsCopy(*palette, *read.bytes, leftoverPath, sweep);
    }
    if (savedName == QLatin1String("history.json")) {
        const auto history = History::fromJSON(*json);
        return history ? mergeHistoryLeftover(*history, leftoverPath) : ourFolder;
    }
    if (savedName == QLatin1String("formats.json"))
        return isReadableFormatList(*json) ? mergeFormatsLeftover(json->toArray(), leftoverPath, sweep)
                                           : ourFolder;
    return ourFolder;
}

void FileStore::settleInterruptedDelete(const DataFile::Folder& folder, const QString& hidden,
                                        const QString& beside, const QString& savedName, Sweep& sweep) const {
    // Only a palette of the id its name gives is ours: a user's file that
    // merely looks like a moved-aside delete stays where it is, as it is.
    const QString hiddenPath = folder.pathOf(hidden);
    const QString besidePath = folder.pathOf(beside);
    const DataFile::ReadResult read = DataFile::read(folder, hidden, m_maximumFileSize);
    const auto json = read.bytes ? JSONCoding::decode(*read.bytes) : std::nullopt;
    const auto palette = json ? Palette::fromJSON(*json) : std::nullopt;
    const auto id = JSONCoding::uuidFromText(QStringView(savedName).chopped(jsonSuffix.size()));
    if (!palette || !id || palette->id != *id) return;
    // It may be the version another computer wrote: it comes back rather
    // than staying hidden (the palette deleted here comes back then too).
    if (DataFile::putBackUnlessOccupied(folder, hidden, beside)) {
        report(QStringLiteral("Put back ") + besidePath +
               QStringLiteral(", which an interrupted delete had moved aside"));
        return;
    }
    // Its name was taken since: kept beside what holds it now, unless that is the same.
    const DataFile::ReadResult there = DataFile::read(folder, beside, m_maximumFileSize);
    const auto inPlace = there.bytes ? JSONCoding::decode(*there.bytes) : std::nullopt;
    const bool same =
        there.bytes && (*there.bytes == *read.bytes || (inPlace && Palette::fromJSON(*inPlace) == palette));
    if (!same && !keepAsCopy(*palette, *read.bytes, hiddenPath, sweep)) return;
    if (DataFile::remove(folder, hidden))
        report(QStringLiteral("Removed ") + hiddenPath +
               QStringLiteral(", which an interrupted delete had moved aside") +
               (same ? QStringLiteral(": ") + besidePath + QStringLiteral(" holds the same") : QString()));
}

bool FileStore::keepAsCopy(const Palette& theirs, const QByteArray& bytes, const QString& leftover,
                           Sweep& sweep) const {
    // The copy's id comes from the bytes: a sweep cut short and run again
    // writes the same file rather than a second copy.
    static const QUuid space = QUuid::fromString(u"{6f1d2c9a-4b7e-4f0a-9d51-3c8e2a7b5e10}");
    Palette copy = PaletteJSONImport::withFreshIDs(theirs, QDateTime::currentDateTimeUtc());
    copy.id = QUuid::createUuidV5(space, bytes);
    // The names the copy must not take: the library's, read once, when the
    // first copy is made (a clean folder, nearly always, reads none).
    if (!sweep.paletteNames) {
        sweep.paletteNames = QStringList();
        for (const QString& name : jsonFiles(palettesFolder())) {
            const At at = this->at(palettesFolder() + u'/' + name);
            const DataFile::ReadResult file = DataFile::read(at.folder, at.name, m_maximumFileSize);
            auto palette = file.bytes ? PaletteFileReader::read(*file.bytes) : std::nullopt;
            if (!palette && file.bytes)
                if (const auto json = JSONCoding::decode(*file.bytes)) palette = Palette::fromJSON(*json);
            if (palette && palette->id != copy.id) sweep.paletteNames->append(palette->name);
        }
    }
    copy.name = NameBound::copyName(theirs.name, *sweep.paletteNames);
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
    sweep.paletteNames->append(copy.name);
    sweep.kept.append(KeptCopy{leftover, theirs.name, copy.name, false, KeptCopy::Why::foundAtStart});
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

bool FileStore::mergeFormatsLeftover(const QJsonArray& theirs, const QString& leftover, Sweep& sweep) const {
    const QString path = formatsPath();
    QJsonArray records;
    if (const At file = at(path); DataFile::occupied(file.folder, file.name)) {
        const auto json = readJSONFile(path);
        if (!json || !isReadableFormatList(*json)) return false; // kept until the list reads again
        records = json->toArray();
    }
    std::vector<ColorFormat> inPlace, found;
    for (const QJsonValue& element : std::as_const(records))
        inPlace.push_back(*ColorFormat::fromJSON(element));
    for (const QJsonValue& element : theirs)
        found.push_back(*ColorFormat::fromJSON(element));
    const JoinedFormats joined = joinFormats(inPlace, found);
    if (joined.added.empty()) return true;
    // The entries in place stay as the file holds them; a format that joins
    // as it is goes in as the leftover holds it (a long name whole).
    for (const ColorFormat& format : joined.added) {
        const auto copy = std::find_if(joined.copies.cbegin(), joined.copies.cend(),
                                       [&](const JoinedFormats::Copy& c) { return c.copy.id == format.id; });
        if (copy != joined.copies.cend()) {
            records.append(format.toJSON());
            continue;
        }
        const auto raw = std::find_if(theirs.begin(), theirs.end(), [&](const QJsonValue& element) {
            return element[QLatin1String("id")].toString() == format.id;
        });
        records.append(*raw);
    }
    try {
        writeBytes(encodeOrReport(*this, records, path), path, isReadableFormatList);
    } catch (const std::exception&) {
        return false;
    }
    report(QStringLiteral("Merged the custom formats found at ") + leftover + QStringLiteral(" into ") +
           path);
    for (const JoinedFormats::Copy& copy : joined.copies)
        sweep.kept.append(
            KeptCopy{leftover, copy.inPlace.name, copy.copy.name, true, KeptCopy::Why::foundAtStart});
    return true;
}

} // namespace tessik
