#pragma once

// What the tests of the store's checks against files changed elsewhere share:
// a data folder of their own, the store's reports collected, and the plain
// file reads they compare with.
#include "Palettes/FileStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace tessik::test {

inline QDateTime utcDay(int y, int mo, int d) { return QDateTime(QDate(y, mo, d), QTime(0, 0), QTimeZone::utc()); }

inline QByteArray readAllOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every name in the folder, hidden ones included, by name.
inline QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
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
