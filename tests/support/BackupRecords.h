#pragma once

// Small records for the backup tests: palettes, picks and formats with fixed
// dates, the files of a folder with their bytes, and the backup fixtures.

#include "Palettes/FileStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QUuid>

namespace tessik::testing {

inline QDateTime at(int day, int hour = 12) {
    return QDateTime(QDate(2025, 3, day), QTime(hour, 0), Qt::UTC);
}

inline Swatch entry(const ColorValue& color, const QDateTime& when, const QUuid& id = QUuid::createUuid()) {
    return Swatch(id, color, "", "", when);
}

inline Palette palette(const QString& name, std::optional<qint64> sortIndex = std::nullopt,
                       QList<Palette> children = {}, const QUuid& id = QUuid::createUuid()) {
    return Palette(id, name, "", {entry(ColorValue::sRGB8(10, 20, 30), at(1))}, children, at(1), at(2),
                   std::nullopt, sortIndex);
}

inline ColorFormat custom(const QString& id, const QString& name) {
    return ColorFormat(id, name, "rgb({r} {g} {b})", "Custom", false);
}

// Every file under the directory with its bytes.
inline QMap<QString, QByteArray> snapshot(const QString& root) {
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        files.insert(QDir(root).relativeFilePath(path), f.readAll());
    }
    return files;
}

inline QByteArray backupFixture(const char* name) {
    QFile f(QStringLiteral(TESSIK_TEST_DATA_DIR "/backup/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace tessik::testing
