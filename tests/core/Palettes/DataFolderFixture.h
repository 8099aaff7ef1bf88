#pragma once

// What the tests of the store's checks against files changed elsewhere share:
// a data folder of their own, the store's reports collected, and the plain
// file reads they compare with.
#include "Palettes/FileStore.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/Palette.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace tessik::test {

inline QDateTime utcDay(int y, int mo, int d) {
    return QDateTime(QDate(y, mo, d), QTime(0, 0), QTimeZone::utc());
}

inline QByteArray readAllOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every name in the folder, hidden ones included, by name.
inline QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A palette of `count` named swatches, as a user's file holds them.
inline Palette paletteOf(const QString& name, int count) {
    Palette p(QUuid::createUuid(), name, {}, {}, {}, utcDay(2024, 1, 1), utcDay(2024, 1, 1));
    for (int i = 0; i < count; ++i)
        p.swatches.append(Swatch(QUuid::createUuid(), ColorValue::sRGB8(i % 256, 40, 90),
                                 QStringLiteral("S%1").arg(i), {}, utcDay(2024, 1, 2)));
    return p;
}

inline QByteArray bytesOf(const Palette& p) {
    return JSONCoding::encode(p.toJSON());
}

// Another computer's version of the palette, one swatch renamed: the same size.
inline Palette theirsOf(const Palette& ours) {
    Palette theirs = ours;
    theirs.swatches.mutableAt(7).name = QStringLiteral("T7");
    return theirs;
}

struct DataFolderFixture : ::testing::Test {
    QTemporaryDir temp;
    QStringList messages;
    QString base() const { return temp.path() + QStringLiteral("/data"); }
    FileStore::Diagnostics collector() {
        return [this](const QString& m) { messages.append(m); };
    }
};

} // namespace tessik::test
