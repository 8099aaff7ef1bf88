#pragma once

// What the parts of FileStore share: how a data file's name ends, what
// tells its bytes apart, whether a record reads, and the reads and writes
// more than one part makes. Internal to the store's own files.

#include "Palettes/DataFile.h"
#include "Palettes/FileStore.h"
#include "Palettes/JSONCoding.h"

#include <QByteArray>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>
#include <QUuid>
#include <optional>
#include <sys/stat.h>

namespace tessik::fileStore {

inline const QLatin1String jsonSuffix(".json");

inline bool isReadableHistory(const QJsonValue& value) {
    return History::fromJSON(value).has_value();
}

// What tells a file's bytes from other bytes (DataFile::hashOf).
using DataFile::hashOf;

bool isReadableFormatList(const QJsonValue& value);

// " (problem)", or nothing when there is no problem to tell.
QString because(const QString& problem);

// Reads a regular file of at most `limit` bytes into `bytes`, reusing their
// room. False for anything DataFile::read would refuse or that changes while
// it is read (a FIFO, a link to a device, a file too large or growing, a
// failed read): that read then takes the file and says what is wrong.
bool readRegularFile(const DataFile::Folder& folder, const QString& name, qint64 limit, QByteArray& bytes,
                     struct stat& info);

// The palette of that id a file holds now, as a version found on disk, with
// how many of its names were cut in reading it.
std::optional<FileStore::ChangedOnDisk> changedPalette(const QString& path, const FileStore::Seen& seen,
                                                       const QJsonValue& json, const QUuid& id);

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

} // namespace tessik::fileStore
