/*
 * Reads, creates and compares the id that marks a folder as a library. Both read() overloads and
 * claim() parse the file through idIn(), so they tell a missing file from an unreadable one in the
 * same way. claim() makes a new id only when the file is missing, and judge() weighs device and
 * inode first and the stored id second.
 */
#include "Palettes/LibraryIdentity.h"

#include "Palettes/DataFile.h"
#include "Palettes/JSONCoding.h"

#include <QFile>
#include <QJsonObject>

#include <sys/stat.h>

namespace tessik::LibraryIdentity {

namespace {
const QLatin1String idKey("id");
// A few dozen bytes: anything much larger is no id file of ours.
constexpr qint64 largest = 4096;

// A missing file returns before `problem` is touched, while a file that yields no id fills it;
// claim() relies on that difference.
std::optional<QUuid> idIn(const DataFile::ReadResult& file, const QString& where, QString* problem) {
    if (file.missing) return std::nullopt;
    const auto json = file.bytes ? JSONCoding::decode(*file.bytes) : std::nullopt;
    const auto id =
        json && json->isObject() ? JSONCoding::readUUID(json->toObject().value(idKey)) : std::nullopt;
    if (!id && problem)
        *problem = where + QStringLiteral(" does not hold a library id") +
                   (file.problem.isEmpty() ? QString() : QStringLiteral(" (") + file.problem + u')');
    return id;
}
} // namespace

std::optional<QUuid> read(const QString& folder, QString* problem) {
    const QString path = folder + QLatin1Char('/') + fileName;
    return idIn(DataFile::read(path, largest), path, problem);
}

std::optional<QUuid> read(const DataFile::Folder& folder, QString* problem) {
    return idIn(DataFile::read(folder, fileName, largest), folder.pathOf(fileName), problem);
}

std::optional<QUuid> claim(const DataFile::Folder& folder, QString* problem) {
    QString unreadable;
    if (const auto id = idIn(DataFile::read(folder, fileName, largest), folder.pathOf(fileName), &unreadable))
        return id;
    if (!unreadable.isEmpty()) {
        // Someone's file, or a damaged one: a new id would make another
        // library of this one.
        if (problem) *problem = unreadable;
        return std::nullopt;
    }
    const QUuid id = QUuid::createUuid();
    const QByteArray bytes = JSONCoding::encode(QJsonObject{{idKey, JSONCoding::uuid(id)}});
    const auto failed = [&](const QString& why) -> std::optional<QUuid> {
        if (problem)
            *problem =
                QStringLiteral("Could not give ") + folder.path() + QStringLiteral(" a library id: ") + why;
        return std::nullopt;
    };
    QString why;
    const auto version = DataFile::NewVersion::write(folder, fileName, bytes, why);
    if (!version) return failed(why);
    // Written once: an id that appeared meanwhile is the library's.
    using Placing = DataFile::NewVersion::Placing;
    Placing placing = version->placeIfAbsent();
    // Where placing without overwriting is unsupported, a look at the folder decides whether the
    // file may be put there.
    if (placing == Placing::unsupported)
        placing = DataFile::occupied(folder, fileName) ? Placing::occupied : version->placeOver();
    // Another id file came first: its id is returned and the one made here is dropped, so both
    // sides settle on one id.
    if (placing == Placing::occupied)
        return idIn(DataFile::read(folder, fileName, largest), folder.pathOf(fileName), problem);
    if (placing != Placing::placed) return failed(version->problem());
    return id;
}

std::optional<Known::Folder> folderAt(const QString& path) {
    struct stat info {};
    // stat() follows symbolic links, so a link to a folder yields the device and inode of its
    // target.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return Known::Folder{quint64(info.st_dev), quint64(info.st_ino)};
}

AtPath judge(const DataFile::Folder& atPath, const Known& known) {
    // Both looks go through the one handle: the folder whose id is read is
    // the folder whose device and inode are compared.
    std::optional<Known::Folder> now;
    if (const auto held = atPath.identity()) now = Known::Folder{held->first, held->second};
    // Two empty optionals compare equal, so without the check on known.folder a folder whose
    // identity could not be had would match when none is known.
    if (known.folder && now == known.folder) return AtPath::theFolder;
    // known.id holds a value here, so a folder without a readable id compares unequal and is not
    // taken for a copy.
    if (known.id) return now && read(atPath) == known.id ? AtPath::anotherCopy : AtPath::notTheLibrary;
    return known.folder ? AtPath::notTheLibrary : AtPath::theFolder;
}

} // namespace tessik::LibraryIdentity
