// The store writes only into the library it opened: a data folder moved
// away while the program runs, with another folder made at its path, gets
// every write once it is back (or a copy of it is) and the stranger none. A
// save acts in the one folder it began in, whatever is put at that folder's
// path meanwhile.

#include "DataFolderFixture.h"
#include "Palettes/DataFile.h"
#include "Palettes/FileStore.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/LibraryIdentity.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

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

// Copies the folder as a sync client that remakes it does, a save's
// temporary file with it, caught half written.
void copyCatchingHalf(const QString& from, const QString& to) {
    ASSERT_TRUE(QDir().mkpath(to));
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString copy = to + path.sliced(from.size());
        const QFileInfo info(path);
        if (info.isSymLink()) {
            ASSERT_TRUE(QFile::link(info.symLinkTarget(), copy));
        } else if (info.isDir()) {
            ASSERT_TRUE(QDir().mkpath(copy));
        } else {
            QByteArray bytes = test::readAllOf(path);
            if (info.fileName().contains(QLatin1String(DataFile::temporaryInfix)))
                bytes.truncate(bytes.size() / 2);
            QFile file(copy);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
    }
}

// A sync client remakes a folder while a save of a file in it is between
// its written temporary file and its rename: it copies the folder (the
// half-written temporary file too), renames the old one aside and puts the
// copy in its place. The save goes in the folder it began in, whole, and
// counts as refused; the copy keeps its file as it was, the sweep removes
// the half file there, and the save made again (the data folder reopened,
// as the program does once it finds the copy is its library) lands in it.
// For a palette, the history, and a palette linked into a synced folder
// whose folder is remade.
// The program's own files beside the library's (the recovery file) and the
// folders it makes are acted on in the folder the store holds, whatever
// folder was put at its path since: looked for, read, moved aside there,
// and the stranger's file of the same name left alone.
TEST(FileStoreFolder, OwnFilesAndFoldersAreActedOnInTheFolderHeld) {
    QTemporaryDir root;
    const QString base = root.filePath("data");
    const QString held = root.filePath("aside");
    const FileStore store(base);
    const QString own = base + "/recovery.json";
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(own, "{ cut short");
    ASSERT_TRUE(QDir().rename(base, held));
    ASSERT_TRUE(QDir().mkpath(base));
    write(own, "{\"the stranger's\": true}");

    EXPECT_TRUE(store.ownFileThere(own));
    EXPECT_EQ(store.readOwnFile(own).bytes, QByteArray("{ cut short"));
    const auto aside = store.moveOwnFileAside(own);
    ASSERT_TRUE(aside.has_value());
    EXPECT_FALSE(QFile::exists(held + "/recovery.json"));
    EXPECT_EQ(QDir(held).entryList({"recovery.json.unreadable-*"}, QDir::Files).size(), 1);
    EXPECT_EQ(DataFile::read(own).bytes, QByteArray("{\"the stranger's\": true}"));
    EXPECT_FALSE(store.ownFileThere(own));

    EXPECT_TRUE(DataFile::makeFolder(store.folder(), "made"));
    EXPECT_TRUE(QFileInfo(held + "/made").isDir());
    EXPECT_FALSE(QFileInfo::exists(base + "/made"));
    EXPECT_TRUE(DataFile::makeFolder(store.folder(), "made")) << "a folder there already is no failure";
    write(held + "/file", "");
    errno = 0;
    EXPECT_FALSE(DataFile::makeFolder(store.folder(), "file"));
    EXPECT_EQ(errno, ENOTDIR);
}

TEST(FileStoreFolder, AFolderSwappedDuringASaveKeepsEveryFileWhole) {
    enum class Kind { palette, history, linked };
    for (const Kind kind : {Kind::palette, Kind::history, Kind::linked}) {
        SCOPED_TRACE(int(kind));
        QTemporaryDir root;
        const QString base = root.filePath("data");
        const QString synced = root.filePath("synced");
        ASSERT_TRUE(QDir().mkpath(synced));
        Palette before = test::paletteOf("Brand", 40);
        const History pick(
            {Swatch(QUuid::createUuid(), ColorValue::sRGB8(1, 2, 3), "Before", {}, test::utcDay(2024, 1, 1))},
            100);
        {
            FileStore first(base);
            first.save(before);
            first.save(pick);
        }
        FileStore store(base);
        if (kind == Kind::linked) {
            const QString path = store.palettePath(before.id);
            ASSERT_TRUE(QFile::rename(path, synced + "/brand.json"));
            ASSERT_TRUE(QFile::link(synced + "/brand.json", path));
        }
        store.loadContents();
        const QString file = kind == Kind::history  ? store.historyPath()
                             : kind == Kind::linked ? synced + "/brand.json"
                                                    : store.palettePath(before.id);
        const QString swapped = kind == Kind::linked ? synced : base;
        const QByteArray old = test::readAllOf(file);

        store.setPlacingSeamsForTesting({false,
                                         [&](const QString&) {
                                             copyCatchingHalf(swapped, swapped + ".copy");
                                             ASSERT_TRUE(QDir().rename(swapped, swapped + ".aside"));
                                             ASSERT_TRUE(QDir().rename(swapped + ".copy", swapped));
                                         },
                                         {}});
        Palette edited = before;
        edited.swatches.mutableAt(3).name = QStringLiteral("Edited");
        History picks = pick;
        picks.add(ColorValue::white());
        const auto save = [&] {
            if (kind == Kind::history)
                store.saveUnlessChanged(picks, 0);
            else
                store.saveUnlessChanged(edited, 0);
        };
        EXPECT_THROW(save(), FileStore::WriteError);
        store.setPlacingSeamsForTesting({});

        // The copy holds what it held; the folder set aside, the whole new version.
        EXPECT_EQ(test::readAllOf(file), old);
        const QString aside = swapped + ".aside" + file.sliced(swapped.size());
        EXPECT_EQ(test::readAllOf(aside),
                  kind == Kind::history ? JSONCoding::encode(picks.toJSON()) : test::bytesOf(edited));
        for (const QString& name : test::entriesOf(QFileInfo(aside).path()))
            EXPECT_FALSE(name.contains(QLatin1String(DataFile::temporaryInfix))) << name.toStdString();
        FileStore(base).takeInLeftoversOfStoppedSaves();
        for (const QString& name : test::entriesOf(QFileInfo(file).path()))
            EXPECT_FALSE(name.contains(QLatin1String(DataFile::temporaryInfix))) << name.toStdString();

        if (kind != Kind::linked) ASSERT_TRUE(store.reopenForTesting());
        save();
        EXPECT_EQ(test::readAllOf(file),
                  kind == Kind::history ? JSONCoding::encode(picks.toJSON()) : test::bytesOf(edited));
    }
}

} // namespace

namespace {

void copyFolder(const QString& from, const QString& to) {
    std::filesystem::copy(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(),
                          std::filesystem::copy_options::recursive);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QStringList filesIn(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

// The library is known by the id in its folder, not by the folder: once its
// folder has left the path, another folder holding that id (a copy put back,
// a restored backup) is the library, and its files are compared as any file
// changed elsewhere; an empty folder or another library there is not, and
// gets nothing written, swept or read.
TEST(FileStoreFolder, TheLibraryIsKnownByTheIDInItsFolder) {
    struct Case {
        const char* name;
        // What comes to the path once the folder is at `away`, where another
        // computer changed the palette "Edited" meanwhile.
        std::function<void(const QString& away, const QString& base)> atThePath;
        bool isTheLibrary;
    };
    const Case cases[] = {
        {"nothing", [](const QString&, const QString&) {}, false},
        {"an empty folder",
         [](const QString&, const QString& base) { ASSERT_TRUE(QDir().mkpath(base + "/palettes")); }, false},
        {"another library",
         [](const QString&, const QString& base) {
             FileStore other(base);
             ASSERT_TRUE(other.claimLibrary());
             other.save(palette("Theirs"));
         },
         false},
        {"a copy of the library", [](const QString& away, const QString& base) { copyFolder(away, base); },
         true},
        {"the folder itself, back",
         [](const QString& away, const QString& base) { QDir().rename(away, base); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString base = root.filePath("data");
        const QString away = root.filePath("synced");
        QStringList reports;
        FileStore store(base, [&](const QString& message) { reports << message; });
        ASSERT_TRUE(store.claimLibrary());
        Palette kept = palette("Kept");
        Palette edited = palette("Edited");
        store.save(kept);
        store.save(edited);
        store.save(History({}, 10));

        ASSERT_TRUE(QDir().rename(base, away));
        Palette theirs = edited;
        theirs.name = "Edited elsewhere";
        writeFile(away + "/palettes/" + QFileInfo(store.palettePath(edited.id)).fileName(),
                  JSONCoding::encode(theirs.toJSON()));
        c.atThePath(away, base);
        const QStringList before = filesIn(base);
        const auto bytesBefore = [&] {
            QList<QByteArray> all;
            for (const QString& file : before)
                all << test::readAllOf(file);
            return all;
        }();

        kept.name = "Kept, renamed";
        edited.name = "Edited here";
        const QString keptPath = store.palettePath(kept.id);
        const QString editedPath = store.palettePath(edited.id);
        if (!c.isTheLibrary) {
            EXPECT_TRUE(store.folderReplaced());
            EXPECT_THROW(store.saveUnlessChanged(kept, store.takenIn(keptPath)), FileStore::WriteError);
            EXPECT_THROW(store.deletePalette(edited.id), FileStore::WriteError);
            EXPECT_TRUE(store.loadContents().palettes.isEmpty());
            EXPECT_TRUE(store.loadTokenSets().isEmpty());
            EXPECT_TRUE(store.takeInLeftoversOfStoppedSaves().isEmpty());
            EXPECT_EQ(filesIn(base), before) << "something was written into the folder at the path";
            for (qsizetype i = 0; i < before.size(); ++i)
                EXPECT_EQ(test::readAllOf(before[i]), bytesBefore[i]) << before[i].toStdString();
            continue;
        }
        EXPECT_FALSE(store.folderReplaced());
        store.saveUnlessChanged(kept, store.takenIn(keptPath));
        EXPECT_EQ(Palette::fromJSON(*store.readJSONFile(keptPath))->name, "Kept, renamed");
        try {
            store.saveUnlessChanged(edited, store.takenIn(editedPath));
            ADD_FAILURE() << "a version changed elsewhere was written over";
        } catch (const FileStore::ChangedOnDisk& changed) {
            EXPECT_EQ(changed.palette()->name, "Edited elsewhere");
        }
        EXPECT_EQ(Palette::fromJSON(*store.readJSONFile(editedPath))->name, "Edited elsewhere");
        // A copy is said once, where it is taken for the library.
        EXPECT_EQ(reports.filter("in another folder than the one opened").size(),
                  QString(c.name).startsWith("a copy") ? 1 : 0);
    }
}

// An id is given once, to a new library or one from before ids, and read
// by every later store on the folder; a file of that name that does not
// read is left as it is. A store opened for a library that is not at its
// path makes and writes nothing there until that library is.
TEST(FileStoreFolder, ALibraryGetsItsIDOnceAndAStoreForAnotherWritesNothing) {
    QTemporaryDir root;
    const QString base = root.filePath("data");
    FileStore first(base);
    EXPECT_FALSE(first.libraryID()) << "an id was given without a claim";
    const auto id = first.claimLibrary();
    ASSERT_TRUE(id);
    const QByteArray written = test::readAllOf(base + "/" + LibraryIdentity::fileName);
    EXPECT_EQ(first.claimLibrary(), id);
    FileStore later(base);
    EXPECT_EQ(later.libraryID(), id);
    EXPECT_EQ(later.claimLibrary(), id);
    EXPECT_EQ(test::readAllOf(base + "/" + LibraryIdentity::fileName), written);

    const QString damaged = root.filePath("damaged");
    ASSERT_TRUE(QDir().mkpath(damaged));
    writeFile(damaged + "/" + LibraryIdentity::fileName, "{\"id\": ");
    FileStore onDamaged(damaged);
    EXPECT_FALSE(onDamaged.claimLibrary());
    EXPECT_EQ(test::readAllOf(damaged + "/" + LibraryIdentity::fileName), "{\"id\": ");

    // Started where the library was, with an empty folder there now.
    const QString away = root.filePath("away");
    ASSERT_TRUE(QDir().rename(base, away));
    ASSERT_TRUE(QDir().mkpath(base));
    FileStore forTheLibrary(base, {}, id);
    EXPECT_EQ(forTheLibrary.libraryID(), id);
    EXPECT_EQ(forTheLibrary.claimLibrary(), id) << "claimed for a folder that does not hold it";
    EXPECT_TRUE(forTheLibrary.folderReplaced());
    EXPECT_THROW(forTheLibrary.save(palette("Here")), FileStore::WriteError);
    EXPECT_TRUE(test::entriesOf(base).isEmpty()) << test::entriesOf(base).join(", ").toStdString();

    // The library back at its path takes the writes.
    ASSERT_TRUE(QDir(base).removeRecursively());
    ASSERT_TRUE(QDir().rename(away, base));
    EXPECT_FALSE(forTheLibrary.folderReplaced());
    const Palette here = palette("Here");
    forTheLibrary.save(here);
    EXPECT_TRUE(QFile::exists(forTheLibrary.palettePath(here.id)));
}

// A folder found to be the library although its id file is lost gets that
// id back, whatever stands at the id file's name (moved aside, never read
// from a FIFO, which would block); a readable id stays. A copy that becomes
// a library of its own gets a new id in place of the one it carried.
TEST(FileStoreFolder, ALostIDIsWrittenBackAndACopyTakesANewOne) {
    struct Case {
        const char* name;
        std::function<void(const QString& idFile)> damage;
    };
    const Case cases[] = {
        {"deleted", [](const QString& file) { QFile::remove(file); }},
        {"empty", [](const QString& file) { writeFile(file, ""); }},
        {"half written", [](const QString& file) { writeFile(file, "{\"id\": \"4F"); }},
        {"a FIFO",
         [](const QString& file) { ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0); }},
        {"a folder", [](const QString& file) { ASSERT_TRUE(QDir().mkpath(file + "/inside")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString base = root.filePath("data");
        const auto id = FileStore(base).claimLibrary();
        ASSERT_TRUE(id);
        const QString idFile = base + "/" + LibraryIdentity::fileName;
        QFile::remove(idFile);
        c.damage(idFile);
        FileStore store(base);
        EXPECT_FALSE(store.libraryID());
        EXPECT_EQ(store.claimLibraryAs(*id), id);
        EXPECT_EQ(store.libraryID(), id);
        EXPECT_EQ(LibraryIdentity::read(base), id);
        const QStringList aside = QDir(base).entryList({"library-id.json.unreadable-*"},
                                                       QDir::AllEntries | QDir::System | QDir::Hidden);
        EXPECT_EQ(aside.size(), QString(c.name) == "deleted" ? 0 : 1) << aside.join(", ").toStdString();
    }

    QTemporaryDir root;
    const QString base = root.filePath("data");
    const auto id = FileStore(base).claimLibrary();
    FileStore again(base);
    EXPECT_EQ(again.claimLibraryAs(QUuid::createUuid()), id) << "a readable id was written over";
    const auto renewed = again.claimNewLibrary();
    ASSERT_TRUE(renewed);
    EXPECT_NE(renewed, id);
    EXPECT_EQ(LibraryIdentity::read(base), renewed);
    EXPECT_EQ(again.libraryID(), renewed);

    // A folder that takes no file: the store is for the library all the same.
    const QString locked = root.filePath("locked");
    FileStore(locked).claimLibrary();
    QFile::remove(locked + "/" + LibraryIdentity::fileName);
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    // (Running as root, the folder takes files anyway.)
    FileStore onLocked(locked);
    EXPECT_EQ(onLocked.claimLibraryAs(*id), id);
    EXPECT_EQ(onLocked.libraryID(), id);
    if (!QFileInfo(locked).isWritable()) {
        EXPECT_FALSE(LibraryIdentity::read(locked));
    }
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
