// Saves of the library's files never write over a version someone else put
// there since the store last read or wrote the file (another computer through
// a synced folder, another program), nor over what a link names when that is
// not the file at all; and the start-up sweep leaves every temporary file
// that is not provably what a dead save of ours left.
#include "DataFolderFixture.h"
#include "Palettes/DataFile.h"
#include "Palettes/FileStore.h"
#include "Palettes/JSONCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace tessik;
using ::testing::HasSubstr;

namespace {

QDateTime utc(int y, int mo, int d) {
    return test::utcDay(y, mo, d);
}

QByteArray readAll(const QString& path) {
    return test::readAllOf(path);
}

// Puts the bytes at the path as a sync client or an editor does: a new file
// renamed over the old one.
void replaceFile(const QString& path, const QByteArray& bytes) {
    const QString temporary = path + ".sync-in";
    QFile f(temporary);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ASSERT_TRUE(QFile::rename(temporary, path) || (QFile::remove(path) && QFile::rename(temporary, path)));
}

Palette palette(const QString& name) {
    return Palette(QUuid::createUuid(), name, {}, {}, {}, utc(2024, 1, 1), utc(2024, 1, 1));
}

Swatch swatch(const QString& name) {
    return Swatch(QUuid::createUuid(), ColorValue::sRGB8(10, 200, 30), name, {}, utc(2024, 1, 2));
}

QStringList entries(const QString& folder) {
    return test::entriesOf(folder);
}

struct ChangedFixture : test::DataFolderFixture {};

} // namespace

// What is at a palette's path when its next save comes, with the palette's
// file plain or a link into a synced folder. Another version of the palette
// is never written over: the save raises it for the program to take in. What
// is whole JSON but not this palette's file is kept: refused behind a link
// (it is the user's), moved aside when plain. What does not read at all
// (half of what another program writes in pieces) is neither written over
// nor moved: the save is refused until it reads.
TEST_F(ChangedFixture, ASaveWritesOverNothingItHasNotSeen) {
    enum class Outcome { saved, changed, refused, movedAside, leftUnread };
    struct Case {
        const char* name;
        // Changes what the palette's file holds; `file` is the file itself
        // (the link's target when linked), `theirs` another version of the palette.
        std::function<void(const QString& file, const Palette& theirs, const QString& folder)> change;
        Outcome linked;
        Outcome plain;
        // The other program then writes the rest: the next save finds that version.
        bool completedLater = false;
    };
    const auto bytesOf = [](const Palette& p) { return JSONCoding::encode(p.toJSON()); };
    const Case cases[] = {
        {"nothing changed", [](const QString&, const Palette&, const QString&) {}, Outcome::saved,
         Outcome::saved},
        {"the same bytes put back as a new file",
         [](const QString& file, const Palette&, const QString&) { replaceFile(file, readAll(file)); },
         Outcome::saved, Outcome::saved},
        {"another version of the palette put in its place",
         [&](const QString& file, const Palette& theirs, const QString&) {
             replaceFile(file, bytesOf(theirs));
         },
         Outcome::changed, Outcome::changed},
        {"another version written in place",
         [&](const QString& file, const Palette& theirs, const QString&) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(bytesOf(theirs));
         },
         Outcome::changed, Outcome::changed},
        {"another palette's file",
         [&](const QString& file, const Palette&, const QString&) {
             replaceFile(file, bytesOf(palette("Other")));
         },
         Outcome::refused, Outcome::movedAside},
        {"the user's notes",
         [](const QString& file, const Palette&, const QString&) { replaceFile(file, "my notes\n"); },
         Outcome::leftUnread, Outcome::leftUnread},
        {"half of another version, written in place",
         [&](const QString& file, const Palette& theirs, const QString&) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(bytesOf(theirs).left(40));
         },
         Outcome::leftUnread, Outcome::leftUnread, true},
        {"a link to the user's notes",
         [](const QString& file, const Palette&, const QString& folder) {
             const QString notes = folder + "/notes.txt";
             replaceFile(notes, "my notes\n");
             ASSERT_TRUE(QFile::remove(file));
             ASSERT_TRUE(QFile::link(notes, file));
         },
         Outcome::leftUnread, Outcome::leftUnread},
    };
    for (const Case& c : cases) {
        for (const bool linked : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (linked ? " (linked)" : " (plain)"));
            QDir(base()).removeRecursively();
            QTemporaryDir synced;
            FileStore store(base(), collector());
            Palette ours = palette("Brand");
            ours.swatches.append(swatch("Ours before"));
            store.save(ours);
            const QString path = store.palettePath(ours.id);
            QString file = path;
            if (linked) {
                file = synced.filePath("brand.json");
                ASSERT_TRUE(QFile::rename(path, file));
                ASSERT_TRUE(QFile::link(file, path));
            }
            // The launch reads the palette; the other side adds a swatch meanwhile.
            FileStore later(base(), collector());
            ASSERT_EQ(later.loadPalettes().size(), 1);
            Palette theirs = ours;
            theirs.swatches.append(swatch("Theirs"));
            c.change(file, theirs, synced.path());
            const bool isLink = QFileInfo(path).isSymLink();
            const QByteArray onDisk = readAll(path);
            const QString notes = synced.filePath("notes.txt");
            const QByteArray notesBefore = readAll(notes);

            ours.swatches.append(swatch("Ours after"));
            const Outcome outcome = linked ? c.linked : c.plain;
            try {
                later.saveUnlessChanged(ours, later.takenIn(path));
                EXPECT_TRUE(outcome == Outcome::saved || outcome == Outcome::movedAside) << "saved";
                EXPECT_EQ(FileStore(base()).loadPalettes().value(0).swatches.size(), 2);
            } catch (const FileStore::ChangedOnDisk& changed) {
                ASSERT_EQ(outcome, Outcome::changed);
                EXPECT_EQ(changed.path(), path);
                ASSERT_TRUE(changed.palette());
                EXPECT_EQ(changed.palette()->swatches.at(1).name, "Theirs");
                EXPECT_EQ(readAll(path), onDisk);
                // Once the program holds that version, the saves made before are
                // outdated, and those made after go through.
                later.tookIn(path, changed.seen());
                EXPECT_THROW(later.saveUnlessChanged(ours, 0), FileStore::OutdatedSave);
                EXPECT_EQ(readAll(path), onDisk);
                later.saveUnlessChanged(theirs, later.takenIn(path));
                EXPECT_EQ(FileStore(base()).loadPalettes().value(0).swatches.at(1).name, "Theirs");
            } catch (const FileStore::WriteError& error) {
                ASSERT_TRUE(outcome == Outcome::refused || outcome == Outcome::leftUnread) << error.what();
                EXPECT_THAT(error.reason().toStdString(),
                            HasSubstr(outcome == Outcome::refused ? "which is not this palette’s file"
                                                                  : " cannot be read ("));
                EXPECT_EQ(readAll(path), onDisk);
                if (c.completedLater) {
                    QFile f(file);
                    ASSERT_TRUE(f.open(QIODevice::Append));
                    f.write(bytesOf(theirs).mid(40));
                    f.close();
                    try {
                        later.saveUnlessChanged(ours, later.takenIn(path));
                        ADD_FAILURE() << "the whole version was written over";
                    } catch (const FileStore::ChangedOnDisk& changed) {
                        ASSERT_TRUE(changed.palette());
                        EXPECT_EQ(changed.palette()->swatches.at(1).name, "Theirs");
                    }
                }
            }
            EXPECT_EQ(QFileInfo(path).isSymLink(), isLink);
            EXPECT_EQ(readAll(notes), notesBefore);
            const QStringList names = entries(base() + "/palettes");
            const bool aside = std::any_of(names.cbegin(), names.cend(),
                                           [](const QString& name) { return name.contains(".unreadable-"); });
            EXPECT_EQ(aside, outcome == Outcome::movedAside);
        }
    }
}

// "history.json" links into a synced folder that is not there at launch, so
// the history starts empty; the first pick's save must neither make a plain
// file of the link nor write the new pick over the synced picks. While the
// target is away the save is refused; once it is back, its picks are raised
// for the program to merge, and the merged history goes through the link.
TEST_F(ChangedFixture, AHistoryLinkMissingAtLaunchIsMergedWithOnceItsTargetIsBack) {
    QTemporaryDir synced, away;
    const QString target = synced.filePath("history.json");
    const Swatch syncedPick = swatch("Synced");
    {
        FileStore store(base());
        store.save(History({syncedPick}, 10));
        ASSERT_TRUE(QFile::rename(store.historyPath(), target));
        ASSERT_TRUE(QFile::link(target, store.historyPath()));
    }
    const QByteArray syncedBytes = readAll(target);
    ASSERT_TRUE(QFile::rename(target, away.filePath("held")));

    FileStore store(base(), collector());
    const QString link = store.historyPath();
    EXPECT_TRUE(store.loadContents().history.entries.isEmpty());
    const History ours({swatch("New")}, 10);
    EXPECT_THROW(store.saveUnlessChanged(ours, store.takenIn(link)), FileStore::WriteError);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);

    ASSERT_TRUE(QFile::rename(away.filePath("held"), target));
    try {
        store.saveUnlessChanged(ours, store.takenIn(link));
        ADD_FAILURE() << "written over the synced history";
    } catch (const FileStore::ChangedOnDisk& changed) {
        ASSERT_TRUE(changed.history());
        EXPECT_EQ(changed.history()->entries.value(0).id, syncedPick.id);
        store.tookIn(link, changed.seen());
    }
    EXPECT_EQ(readAll(target), syncedBytes);
    const History merged({ours.entries[0], syncedPick}, 10);
    store.saveUnlessChanged(merged, store.takenIn(link));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_EQ(store.loadHistory().entries.size(), 2);
    EXPECT_TRUE(QDir(base()).entryList({"*.unreadable-*"}, QDir::AllEntries | QDir::System).isEmpty());
}

// Deleting a linked palette removes the link, not what it names; the
// palette's next save (an undo of the delete) puts the link back and writes
// through it, so later edits reach the synced folder again.
TEST_F(ChangedFixture, APaletteDeletedWhileLinkedComesBackThroughItsLink) {
    QTemporaryDir synced;
    FileStore store(base(), collector());
    Palette p = palette("Synced");
    store.save(p);
    const QString path = store.palettePath(p.id);
    const QString target = synced.filePath("brand.json");
    ASSERT_TRUE(QFile::rename(path, target));
    // Relative, as a user may make it: it comes back as it was.
    const QByteArray relative = QFile::encodeName("../../" + QDir(temp.path()).relativeFilePath(target));
    ASSERT_EQ(::symlink(relative.constData(), QFile::encodeName(path).constData()), 0);

    store.deletePalette(p.id);
    EXPECT_FALSE(DataFile::occupied(path));
    EXPECT_TRUE(QFileInfo::exists(target));

    p.name = "Back";
    store.saveUnlessChanged(p, store.takenIn(path));
    char text[4096] = {};
    ASSERT_GT(::readlink(QFile::encodeName(path).constData(), text, sizeof text - 1), 0);
    EXPECT_EQ(QByteArray(text), relative);
    EXPECT_THAT(readAll(target).toStdString(), HasSubstr("Back"));
    EXPECT_EQ(entries(base() + "/palettes"), QStringList{JSONCoding::uuidText(p.id) + ".json"});
}

// The sweep at launch, in the data folder and beside the files its links
// name: what a dead save of ours left goes; a copy of it made with its
// attributes (`cp -a`), or a temporary file a save holds locked now (another
// instance saving through a link into this folder), stays.
TEST_F(ChangedFixture, TheSweepRemovesOnlyTemporaryFilesOfSavesThatDied) {
    QTemporaryDir synced;
    FileStore store(base(), collector());
    Palette mine = palette("Mine"), linked = palette("Linked");
    store.save(mine);
    store.save(linked);
    const QString target = synced.filePath("brand.json");
    ASSERT_TRUE(QFile::rename(store.palettePath(linked.id), target));
    ASSERT_TRUE(QFile::link(target, store.palettePath(linked.id)));
    const QString tmp = QString::fromLatin1(DataFile::temporaryInfix);

    // A temporary file marked as a save of ours marks itself: made by a save
    // that died here (a child stopped for good before its rename is the
    // same), by hand it takes the mark the save would give it.
    const auto dead = [](const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write("{}");
        f.close();
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        const QByteArray mark =
            QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino));
        return ::setxattr(QFile::encodeName(path).constData(), DataFile::temporaryMark, mark.constData(),
                          size_t(mark.size()), 0) == 0;
    };
    struct Case {
        QString folder;
        QString savedName;
    };
    const Case places[] = {{base() + "/palettes", JSONCoding::uuidText(mine.id) + ".json"},
                           {synced.path(), "brand.json"}};
    QStringList gone, kept;
    QList<int> locks;
    for (const Case& place : places) {
        const QString stem = place.folder + "/" + place.savedName + tmp;
        if (!dead(stem + "Dead01")) GTEST_SKIP() << "no extended attributes here";
        gone << stem + "Dead01";
        QProcess copy;
        copy.start("cp", {"-a", stem + "Dead01", stem + "Copy01"});
        ASSERT_TRUE(copy.waitForFinished());
        ASSERT_EQ(copy.exitCode(), 0);
        kept << stem + "Copy01";
        ASSERT_TRUE(dead(stem + "Held01"));
        const int fd = ::open(QFile::encodeName(stem + "Held01").constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        locks << fd;
        kept << stem + "Held01";
    }
    store.takeInLeftoversOfStoppedSaves();
    for (const QString& path : gone)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    for (const int fd : locks)
        ::close(fd);
    store.takeInLeftoversOfStoppedSaves(); // the saves that held them died
    for (const QString& path : kept)
        EXPECT_EQ(QFileInfo::exists(path), path.endsWith("Copy01")) << path.toStdString();
}
