#include "Palettes/FileStoreBackup.h"

#include "Palettes/JSONCoding.h"

#include <QSet>
#include <algorithm>

namespace tessik {

FileStore::Backup FileStore::exportBackup() const {
    Backup backup;
    backup.version = 1;
    backup.exportedAt = QDateTime::currentDateTimeUtc();
    backup.palettes = loadPalettes();
    backup.history = loadHistory();
    backup.customFormats = loadCustomFormats();
    backup.tokenSets = std::nullopt;
    return backup;
}

QByteArray FileStore::encode(const Backup& backup) const { return JSONCoding::encode(backup.toJSON()); }

FileStore::Backup FileStore::decodeBackup(const QByteArray& bytes) const {
    const auto json = JSONCoding::decode(bytes);
    if (!json)
        throw BackupDecodingError();
    auto backup = Backup::fromJSON(*json);
    if (!backup)
        throw BackupDecodingError();
    return *backup;
}

namespace {

// Stored entries win over backup entries with the same id; the result is
// newest first and keeps every entry.
History mergedHistory(const History& stored, const History& incoming) {
    QSet<QUuid> storedIDs;
    for (const Swatch& entry : stored.entries)
        storedIDs.insert(entry.id);
    QList<Swatch> merged = stored.entries;
    for (const Swatch& entry : incoming.entries)
        if (!storedIDs.contains(entry.id))
            merged.append(entry);
    std::stable_sort(merged.begin(), merged.end(),
                     [](const Swatch& a, const Swatch& b) { return a.createdAt > b.createdAt; });
    const int limit = std::max({stored.limit, incoming.limit, int(merged.size())});
    return History(merged, limit);
}

} // namespace

void FileStore::importBackup(const Backup& backup) const {
    for (const Palette& palette : backup.palettes)
        save(palette);

    if (backup.tokenSets)
        for (const TokenSet& set : *backup.tokenSets)
            save(set);

    std::vector<ColorFormat> formats = loadCustomFormats();
    for (const ColorFormat& format : backup.customFormats) {
        const auto same = std::find_if(formats.begin(), formats.end(),
                                       [&](const ColorFormat& stored) { return stored.id == format.id; });
        if (same != formats.end())
            *same = format;
        else
            formats.push_back(format);
    }
    saveCustomFormats(formats);

    save(mergedHistory(loadHistory(), backup.history));
}

} // namespace tessik
