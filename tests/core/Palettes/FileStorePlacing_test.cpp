// A checked save compares what its rename replaced, and a delete what it
// moved out of the way, with what the store last read or wrote: another
// version that lands while the new file is written, or that keeps the old
// size and modification time, is never written over or removed; files the
// store never read as the palette are left alone.
#include "DataFolderFixture.h"
#include "Palettes/DataFile.h"
#include "Palettes/FileStore.h"
#include "Palettes/JSONCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

using namespace tessik;
using ::testing::HasSubstr;

namespace {

QDateTime utc(int y, int mo, int d) {
    return test::utcDay(y, mo, d);
}

QByteArray readAll(const QString& path) {
    return test::readAllOf(path);
}

void writeInPlace(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// As a sync client delivers a file: a new file renamed over the path.
void renameInto(const QString& path, const QByteArray& bytes) {
    writeInPlace(path + ".sync-in", bytes);
    ASSERT_TRUE(
        ::rename(QFile::encodeName(path + ".sync-in").constData(), QFile::encodeName(path).constData()) == 0);
}

// Another version of the same size written in place, its modification time
// then set back to the old one (`touch -r`, `cp -p`).
void sameSizeWithOldTime(const QString& path, const QByteArray& bytes) {
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    ASSERT_EQ(qint64(before.st_size), bytes.size());
    writeInPlace(path, bytes);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// 300 swatches: a file of the size a user's palette has.
Palette bigPalette(const QString& name) {
    return test::paletteOf(name, 300);
}
using test::bytesOf;
using test::theirsOf;

// Waits until the file system's clock has moved past the file's last change:
// the status-change time has the clock's grain, so a change in the same tick
// as the file's own write would carry the same time.
void waitForTheClockToPass(const QString& file) {
    struct stat info {
    }, probe{};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    const QString probePath = QFileInfo(file).path() + "/.clock-probe";
    for (;;) {
        writeInPlace(probePath, "x");
        ASSERT_EQ(::stat(QFile::encodeName(probePath).constData(), &probe), 0);
        if (probe.st_ctim.tv_sec != info.st_ctim.tv_sec || probe.st_ctim.tv_nsec != info.st_ctim.tv_nsec)
            break;
    }
    QFile::remove(probePath);
}

QStringList entries(const QString& folder) {
    return test::entriesOf(folder);
}

struct PlacingFixture : test::DataFolderFixture {};

} // namespace

// What lands at the palette's file after its new version is written and
// before it goes in place, on a file system with exchange and on one
// without, the file plain or linked into a synced folder. The same bytes are
// no change; any other version stays on disk and comes back to the program.
TEST_F(PlacingFixture, AVersionThatLandsWhileTheFileIsWrittenStays) {
    struct Case {
        const char* name;
        std::function<void(const QString& file, const QByteArray& theirs)> land;
        bool kept;                  // the other version stays, the save raises it
        bool removedBefore = false; // the file was removed elsewhere before the save
    };
    const Case cases[] = {
        {"nothing", [](const QString&, const QByteArray&) {}, false},
        {"the same bytes as a new file",
         [](const QString& file, const QByteArray&) { renameInto(file, readAll(file)); }, false},
        {"another version renamed into place",
         [](const QString& file, const QByteArray& theirs) { renameInto(file, theirs); }, true},
        {"another version of the same size and time",
         [](const QString& file, const QByteArray& theirs) { sameSizeWithOldTime(file, theirs); }, true},
        {"another version where the file was removed",
         [](const QString& file, const QByteArray& theirs) { renameInto(file, theirs); }, true, true},
    };
    for (const Case& c : cases) {
        for (const bool exchange : {true, false}) {
            for (const bool linked : {false, true}) {
                if (linked && c.removedBefore) continue; // a link whose target is gone is refused
                SCOPED_TRACE(std::string(c.name) + (exchange ? ", exchange" : ", no exchange") +
                             (linked ? ", linked" : ", plain"));
                QDir(base()).removeRecursively();
                QTemporaryDir synced;
                Palette ours = bigPalette("Brand");
                const QString path = [&] {
                    FileStore first(base());
                    first.save(ours);
                    return first.palettePath(ours.id);
                }();
                QString file = path;
                if (linked) {
                    file = synced.filePath("brand.json");
                    ASSERT_TRUE(QFile::rename(path, file));
                    ASSERT_TRUE(QFile::link(file, path));
                }
                FileStore store(base(), collector());
                ASSERT_EQ(store.loadPalettes().size(), 1);
                const QByteArray theirs = bytesOf(theirsOf(ours));
                ASSERT_EQ(theirs.size(), readAll(file).size());
                if (c.removedBefore) {
                    ASSERT_TRUE(QFile::remove(file));
                } else {
                    waitForTheClockToPass(file);
                }
                bool landed = false;
                store.setPlacingSeamsForTesting({!exchange, [&](const QString& target) {
                                                     EXPECT_EQ(QFileInfo(target).fileName(),
                                                               QFileInfo(file).fileName());
                                                     // Once: the save looks again after a landing.
                                                     if (!std::exchange(landed, true)) c.land(file, theirs);
                                                 }});
                ours.swatches.mutableAt(0).name = "Ours";
                try {
                    store.saveUnlessChanged(ours, store.takenIn(path));
                    EXPECT_FALSE(c.kept) << "written over the other version";
                    EXPECT_THAT(readAll(file).toStdString(), HasSubstr("\"Ours\""));
                } catch (const FileStore::ChangedOnDisk& changed) {
                    EXPECT_TRUE(c.kept);
                    ASSERT_TRUE(changed.palette());
                    EXPECT_EQ(changed.palette()->swatches[7].name, "T7");
                    EXPECT_EQ(readAll(file), theirs);
                }
                EXPECT_EQ(QFileInfo(path).isSymLink(), linked);
                // No temporary file, and nothing kept aside: every version is where it belongs.
                EXPECT_EQ(entries(base() + "/palettes"),
                          QStringList{JSONCoding::uuidText(ours.id) + ".json"});
                if (linked) {
                    EXPECT_EQ(entries(synced.path()), QStringList{"brand.json"});
                }
            }
        }
    }
}

// The stamp tells versions apart that the modification time does not, and a
// stamp that differs only where a rename or a mode change moves it is no
// change when the bytes are the same.
TEST_F(PlacingFixture, TheStampSeesWhatTheModificationTimeHides) {
    struct Case {
        const char* name;
        std::function<void(const QString& file, const QByteArray& theirs)> change;
        bool changed;
    };
    const Case cases[] = {
        {"another version of the same size, old time put back",
         [](const QString& file, const QByteArray& theirs) { sameSizeWithOldTime(file, theirs); }, true},
        {"the same bytes under a new status-change time",
         [](const QString& file, const QByteArray&) {
             struct stat info {};
             ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
             ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), info.st_mode & 07777), 0);
         },
         false},
        {"the same bytes written in place, old time put back",
         [](const QString& file, const QByteArray&) { sameSizeWithOldTime(file, readAll(file)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(base()).removeRecursively();
        messages.clear();
        FileStore store(base(), collector());
        Palette ours = bigPalette("Brand");
        store.save(ours);
        const QString path = store.palettePath(ours.id);
        waitForTheClockToPass(path);
        const auto before = DataFile::stampOf(DataFile::Folder::byPath(), path);
        const QByteArray theirs = bytesOf(theirsOf(ours));
        c.change(path, theirs);
        ASSERT_NE(DataFile::stampOf(DataFile::Folder::byPath(), path), before);
        ours.name = "Ours";
        try {
            store.saveUnlessChanged(ours, store.takenIn(path));
            EXPECT_FALSE(c.changed);
            EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
            EXPECT_THAT(readAll(path).toStdString(), HasSubstr("\"Ours\""));
        } catch (const FileStore::ChangedOnDisk&) {
            EXPECT_TRUE(c.changed);
            EXPECT_EQ(readAll(path), theirs);
        }
    }
}

// Which palette files a delete removes: the file it read or wrote, when it
// still holds that; never another version, nor a file it did not load.
TEST_F(PlacingFixture, ADeleteRemovesOnlyWhatTheStoreReadOrWrote) {
    enum class Change { none, replaced, sameSizeOldTime, conflictCopy, duplicateAtLoad };
    struct Case {
        const char* name;
        Change change;
    };
    const Case cases[] = {
        {"unchanged", Change::none},
        {"replaced by another version", Change::replaced},
        {"another version of the same size and time", Change::sameSizeOldTime},
        {"a sync client's conflict copy", Change::conflictCopy},
        {"a duplicate left out at loading", Change::duplicateAtLoad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(base()).removeRecursively();
        Palette ours = bigPalette("Brand");
        const QString folder = base() + "/palettes";
        const QString copy = folder + "/" + JSONCoding::uuidText(ours.id) + " (conflict).json";
        {
            FileStore first(base());
            first.save(ours);
        }
        if (c.change == Change::duplicateAtLoad) writeInPlace(copy, bytesOf(theirsOf(ours)));
        FileStore store(base(), collector());
        ASSERT_EQ(store.loadPalettes().size(), 1);
        const QString path = store.palettePath(ours.id);
        const QByteArray theirs = bytesOf(theirsOf(ours));
        waitForTheClockToPass(path);
        if (c.change == Change::replaced) renameInto(path, theirs);
        if (c.change == Change::sameSizeOldTime) sameSizeWithOldTime(path, theirs);
        if (c.change == Change::conflictCopy) writeInPlace(copy, theirs);
        const bool changed = c.change == Change::replaced || c.change == Change::sameSizeOldTime;
        try {
            store.deletePalette(ours.id);
            EXPECT_FALSE(changed) << "removed another version";
            EXPECT_FALSE(DataFile::occupied(path));
        } catch (const FileStore::ChangedOnDisk& found) {
            EXPECT_TRUE(changed);
            EXPECT_EQ(found.path(), path);
            ASSERT_TRUE(found.palette());
            EXPECT_EQ(found.palette()->swatches[7].name, "T7");
            EXPECT_EQ(readAll(path), theirs);
            // Taken in, the version found is what the next save compares with.
            store.tookIn(path, found.seen());
            store.saveUnlessChanged(*found.palette(), store.takenIn(path));
        }
        const bool copyThere = c.change == Change::conflictCopy || c.change == Change::duplicateAtLoad;
        EXPECT_EQ(readAll(copy), copyThere ? theirs : QByteArray());
        QStringList expected;
        if (changed) expected << JSONCoding::uuidText(ours.id) + ".json";
        if (copyThere) expected << QFileInfo(copy).fileName();
        expected.sort();
        EXPECT_EQ(entries(folder), expected); // nothing left under a hidden name
    }
}

// A delete stopped after its move aside (a kill, a crash) leaves the file
// under a hidden name, perhaps another computer's version: the next start
// puts it back, unless its name was taken since; then it is kept as a copy.
TEST_F(PlacingFixture, ADeleteStoppedMidwayIsPutBackOrKeptAtTheNextStart) {
    const Palette ours = bigPalette("Brand");
    const Palette other = bigPalette("Print");
    const QString folder = base() + "/palettes";
    QDir().mkpath(folder);
    const QString path = folder + "/" + JSONCoding::uuidText(ours.id) + ".json";
    const QString hidden = folder + "/." + JSONCoding::uuidText(ours.id) + ".json.tessik-delete-Ab3xY9";
    const QString otherPath = folder + "/" + JSONCoding::uuidText(other.id) + ".json";
    const QString otherHidden = folder + "/." + JSONCoding::uuidText(other.id) + ".json.tessik-delete-Qq1Zz0";
    writeInPlace(hidden, bytesOf(theirsOf(ours)));
    writeInPlace(otherPath, bytesOf(other));
    writeInPlace(otherHidden, bytesOf(theirsOf(other)));
    const QString user = folder + "/.notes.tessik-delete-AAAAAA";
    writeInPlace(user, "mine");

    FileStore store(base(), collector());
    store.takeInLeftoversOfStoppedSaves();
    EXPECT_EQ(readAll(path), bytesOf(theirsOf(ours)));
    EXPECT_EQ(readAll(otherPath), bytesOf(other));
    // Its name taken since, the other version is kept as a palette of its own.
    EXPECT_FALSE(QFileInfo::exists(otherHidden));
    EXPECT_EQ(readAll(user), "mine");
    const QList<Palette> loaded = store.loadPalettes();
    ASSERT_EQ(loaded.size(), 3);
    EXPECT_TRUE(std::any_of(loaded.cbegin(), loaded.cend(),
                            [](const Palette& p) { return p.name == "Print (unsaved copy)"; }));
}

// A palette loaded from a file not named by its id is deleted from there too
// (else it would come back at the next start), under the same check.
TEST_F(PlacingFixture, ADeleteRemovesTheFileThePaletteWasLoadedFrom) {
    const Palette ours = bigPalette("Brand");
    const QString folder = base() + "/palettes";
    QDir().mkpath(folder);
    writeInPlace(folder + "/brand.json", bytesOf(ours));
    FileStore store(base(), collector());
    ASSERT_EQ(store.loadPalettes().size(), 1);
    store.save(ours);
    store.deletePalette(ours.id);
    EXPECT_TRUE(entries(folder).isEmpty()) << entries(folder).join(", ").toStdString();
}
