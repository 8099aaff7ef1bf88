#include "Palettes/FileStoreBackup.h"

#include "Palettes/DataFile.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/NameBound.h"

#include <QUuid>

#include <QJsonArray>
#include <QLocale>
#include <QStringList>

#include <QSet>
#include <algorithm>

namespace tessik {

FileStore::Backup FileStore::exportBackup() const {
    Backup backup;
    backup.version = 1;
    backup.exportedAt = QDateTime::currentDateTimeUtc();
    backup.palettes = loadPalettes();
    backup.history = loadHistory();
    // As they are in the file, those the library leaves out for the size of
    // their template included: the backup holds all the user has. Restoring
    // leaves such a format out again and says so.
    backup.customFormats = readCustomFormatFile().value_or(std::vector<ColorFormat>{});
    backup.tokenSets = std::nullopt;
    return backup;
}

QByteArray FileStore::encode(const Backup& backup) const {
    return JSONCoding::encode(backup.toJSON());
}

FileStore::Backup FileStore::decodeBackup(const QByteArray& bytes, NameBound::Cuts* cuts) const {
    const auto json = JSONCoding::decode(bytes);
    if (!json) throw BackupDecodingError();
    auto backup = Backup::fromJSON(*json, cuts);
    if (!backup) throw BackupDecodingError();
    return *backup;
}

namespace {

bool encodes(const FileStore& store, const std::function<QByteArray()>& encode) {
    try {
        return store.fitsInAFile(encode());
    } catch (const JSONEncodingError&) {
        return false;
    }
}

// The newest entries of the history that fit in one file. Entries are cut
// in proportion to the excess, with a little to spare, until it fits.
qsizetype cutToFit(History& history, qint64 maximum) {
    qsizetype leftOut = 0;
    for (;;) {
        const qsizetype size = JSONCoding::encode(history.toJSON()).size();
        if (size <= maximum) return leftOut;
        const qsizetype count = history.entries.size();
        const double share = double(maximum) / double(size) * 0.98;
        const qsizetype keep = std::min(count - 1, qsizetype(double(count) * share));
        leftOut += count - std::max<qsizetype>(keep, 0);
        history.entries = history.entries.first(std::max<qsizetype>(keep, 0));
    }
}

QString counted(qsizetype count, const QString& singular, const QString& plural) {
    return QLocale(QLocale::English).toString(count) + QLatin1Char(' ') + (count == 1 ? singular : plural);
}

} // namespace

QString FileStore::customFormatsTooLargeMessage(const QStringList& names) {
    return QStringLiteral("Left out ") +
           counted(names.size(), QStringLiteral("custom format"), QStringLiteral("custom formats")) +
           QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
           QStringLiteral(") because a format’s template may be at most %1 KB.")
               .arg(ColorFormat::maximumTemplateBytes / 1024);
}

bool FileStore::ImportNotes::isEmpty() const {
    return palettesLeftOut.isEmpty() && historyEntriesLeftOut == 0 && !customFormatsLeftOut &&
           !tokenSetsLeftOut && customFormatsTooLarge.isEmpty();
}

QString FileStore::ImportNotes::message() const {
    if (isEmpty()) return {};
    QStringList sentences;
    if (!customFormatsTooLarge.isEmpty()) sentences << customFormatsTooLargeMessage(customFormatsTooLarge);
    const bool unreadable =
        !palettesLeftOut.isEmpty() || historyEntriesLeftOut > 0 || customFormatsLeftOut || tokenSetsLeftOut;
    if (unreadable) sentences << unreadableMessage();
    return sentences.join(QLatin1Char(' '));
}

QString FileStore::ImportNotes::unreadableMessage() const {
    QStringList parts;
    if (!palettesLeftOut.isEmpty())
        parts << counted(palettesLeftOut.size(), QStringLiteral("palette"), QStringLiteral("palettes")) +
                     QStringLiteral(" (") + palettesLeftOut.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (historyEntriesLeftOut > 0)
        parts << QStringLiteral("the ") +
                     counted(historyEntriesLeftOut, QStringLiteral("oldest pick"),
                             QStringLiteral("oldest picks")) +
                     QStringLiteral(" of the history");
    if (customFormatsLeftOut) parts << QStringLiteral("the custom formats");
    if (tokenSetsLeftOut) parts << QStringLiteral("some token sets");
    return QStringLiteral("Left out of the backup because the library could not read them back: ") +
           parts.join(QStringLiteral("; ")) +
           QStringLiteral(". Palettes can be nested %1 levels deep and no data file may exceed %2 MB.")
               .arg(maximumPaletteDepth)
               .arg(DataFile::maximumSize / (1024 * 1024));
}

FileStore::Backup FileStore::storableParts(const Backup& backup, ImportNotes& notes) const {
    // Nothing is written that the reader would then skip: a stored file that
    // vanishes at the next launch is worse than a part left out with a word.
    Backup parts;
    parts.version = backup.version;
    parts.exportedAt = backup.exportedAt;
    parts.history = backup.history;
    // Two palettes of one backup with the same id would be written to one
    // file, the second silently replacing the first: the second gets an id
    // of its own, so both arrive. The id is derived from the twin's id and
    // its place among the twins, not drawn at random, so importing the same
    // backup again replaces the same files instead of adding a copy.
    QSet<QUuid> idsOfThisBackup;
    for (Palette palette : backup.palettes) {
        const QUuid original = palette.id;
        for (int twin = 2; idsOfThisBackup.contains(palette.id); ++twin)
            palette.id = QUuid::createUuidV5(original, QStringLiteral("twin %1").arg(twin));
        idsOfThisBackup.insert(palette.id);
        if (palette.levels() > maximumPaletteDepth ||
            !encodes(*this, [&] { return JSONCoding::encode(palette.toJSON()); })) {
            notes.palettesLeftOut << palette.name;
            continue;
        }
        parts.palettes.append(std::move(palette));
    }
    if (backup.tokenSets) {
        parts.tokenSets = QList<TokenSet>{};
        for (const TokenSet& set : *backup.tokenSets) {
            if (!encodes(*this, [&] { return JSONCoding::encode(set.toJSON()); })) {
                notes.tokenSetsLeftOut = true;
                continue;
            }
            parts.tokenSets->append(set);
        }
    }
    for (const ColorFormat& format : backup.customFormats) {
        if (!ColorFormat::templateFits(format.templateText)) {
            notes.customFormatsTooLarge << format.name;
            continue;
        }
        parts.customFormats.push_back(format);
    }
    return parts;
}

std::optional<std::vector<ColorFormat>> FileStore::mergedFormats(std::vector<ColorFormat> stored,
                                                                 const std::vector<ColorFormat>& incoming,
                                                                 ImportNotes& notes) const {
    for (const ColorFormat& format : incoming) {
        const auto same = std::find_if(stored.begin(), stored.end(),
                                       [&](const ColorFormat& kept) { return kept.id == format.id; });
        if (same != stored.end())
            *same = format;
        else
            stored.push_back(format);
    }
    QJsonArray records;
    for (const ColorFormat& format : stored)
        records.append(format.toJSON());
    if (!encodes(*this, [&] { return JSONCoding::encode(records); })) {
        notes.customFormatsLeftOut = true;
        return std::nullopt;
    }
    return stored;
}

History FileStore::mergedHistory(const History& stored, const History& incoming, ImportNotes& notes) const {
    // Stored entries win over incoming entries with the same id; the result
    // is newest first and keeps every entry.
    QSet<QUuid> storedIDs;
    for (const Swatch& entry : stored.entries)
        storedIDs.insert(entry.id);
    QList<Swatch> entries = stored.entries;
    for (const Swatch& entry : incoming.entries)
        if (!storedIDs.contains(entry.id)) entries.append(entry);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Swatch& a, const Swatch& b) { return a.createdAt > b.createdAt; });
    History merged(entries, std::max({stored.limit, incoming.limit, int(entries.size())}));
    notes.historyEntriesLeftOut = cutToFit(merged, m_maximumFileSize);
    if (notes.historyEntriesLeftOut > 0) merged.limit = std::max(stored.limit, int(merged.entries.size()));
    return merged;
}

// MARK: Backup record

std::optional<FileStore::Backup> FileStore::Backup::fromJSON(const QJsonValue& value, NameBound::Cuts* cuts) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    Backup backup;
    // Told only when the whole backup reads: one that does not brings nothing in.
    NameBound::Cuts cut;
    const auto version = JSONCoding::readInteger(o.value(QLatin1String("version")));
    const auto exportedAt = JSONCoding::readDate(o.value(QLatin1String("exportedAt")));
    const auto history = History::fromJSON(o.value(QLatin1String("history")), &cut);
    const QJsonValue palettes = o.value(QLatin1String("palettes"));
    const QJsonValue formats = o.value(QLatin1String("customFormats"));
    if (!version || !exportedAt || !history || !palettes.isArray() || !formats.isArray()) return std::nullopt;
    backup.version = *version;
    backup.exportedAt = *exportedAt;
    backup.history = *history;
    QStringList wholeNames;
    for (const QJsonValue& element : palettes.toArray()) {
        auto palette = Palette::fromJSON(element, &cut);
        if (!palette) return std::nullopt;
        backup.palettes.append(std::move(*palette));
        wholeNames.append(element[QLatin1String("name")].toString());
    }
    // Palettes whose names differ only past the length a name keeps stay apart.
    NameBound::numberCutTwins(backup.palettes, wholeNames);
    for (const QJsonValue& element : formats.toArray()) {
        auto format = ColorFormat::fromJSON(element, &cut);
        if (!format) return std::nullopt;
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
    if (cuts) *cuts += cut;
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

} // namespace tessik
