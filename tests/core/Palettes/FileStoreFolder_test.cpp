// The store writes only into the data folder it opened: a data folder moved
// away while the program runs, with another folder made at its path, gets
// every write once it is back and the stranger none.

#include "Palettes/FileStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tessik;

namespace {

Palette palette(const QString& name) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return Palette(QUuid::createUuid(), name, QString(), {}, {}, now, now);
}

TEST(FileStoreFolder, WritesAndDeletesGoOnlyIntoTheFolderTheStoreOpened) {
    struct Case {
        const char* name;
        // What happens at the data folder's path once it is moved to `away`.
        std::function<void(const QString& base)> atTheOldPath;
    };
    const Case cases[] = {
        {"moved away", [](const QString&) {}},
        {"an empty palettes folder made in its place",
         [](const QString& base) { ASSERT_TRUE(QDir().mkpath(base + "/palettes")); }},
        {"an empty data folder made in its place",
         [](const QString& base) { ASSERT_TRUE(QDir().mkpath(base)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString base = root.filePath("data");
        const QString away = root.filePath("synced");
        FileStore store(base);
        const Palette kept = palette("Kept");
        store.save(kept);
        ASSERT_FALSE(store.folderReplaced());

        ASSERT_TRUE(QDir().rename(base, away));
        c.atTheOldPath(base);
        const Palette later = palette("Later");
        try {
            store.save(later);
            ADD_FAILURE() << "a save went into a folder the store did not open";
        } catch (const FileStore::WriteError& error) {
            EXPECT_TRUE(error.reason().startsWith("The library folder is no longer at "))
                << error.reason().toStdString();
        }
        EXPECT_THROW(store.save(History({}, 10)), FileStore::WriteError);
        EXPECT_THROW(store.deletePalette(kept.id), FileStore::WriteError);
        EXPECT_TRUE(store.folderReplaced());
        EXPECT_FALSE(QFile::exists(store.palettePath(later.id)));
        EXPECT_FALSE(QFile::exists(store.historyPath()));
        EXPECT_TRUE(QFile::exists(away + "/palettes/" + QFileInfo(store.palettePath(kept.id)).fileName()));

        // Back in its place (the stranger gone first), it takes the writes again.
        ASSERT_TRUE(QDir(base).removeRecursively() || !QFile::exists(base));
        ASSERT_TRUE(QDir().rename(away, base));
        EXPECT_FALSE(store.folderReplaced());
        store.save(later);
        EXPECT_TRUE(QFile::exists(store.palettePath(later.id)));
    }
}

} // namespace
