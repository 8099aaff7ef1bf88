// What a save or a delete stopped by a kill leaves beside the library's
// files, and what the next start makes of it: another version of a record
// (another computer's, swapped out by a save's exchange) is kept, never
// removed or left hidden; the record's own bytes and what no record is go;
// a user's file is left alone, on any file system (a save names its own
// temporary file). Also what a save keeps of the file it replaces (its user
// attributes), what a delete does when its file cannot go, the order palettes
// were made in, and a stream of saves killed over and over.
#include "DataFolderFixture.h"
#include "Palettes/CreationOrder.h"
#include "Palettes/DataFile.h"
#include "Palettes/FileStore.h"
#include "Palettes/JSONCoding.h"
#include "support/FrozenFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <limits>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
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
QStringList entries(const QString& folder) {
    return test::entriesOf(folder);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

Palette palette(const QString& name) {
    return test::paletteOf(name, 20);
}
using test::bytesOf;
using test::theirsOf;

// The mark a save of ours sets on its temporary file, naming that file.
void markAsOwnSave(const QString& path) {
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    const QByteArray mark =
        QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino));
    ASSERT_EQ(::setxattr(QFile::encodeName(path).constData(), DataFile::temporaryMark, mark.constData(),
                         size_t(mark.size()), 0),
              0);
}

bool takesUserAttributes(const QString& folder) {
    const QString probe = folder + QStringLiteral("/attribute-probe");
    writeFile(probe, "");
    const bool takes = ::setxattr(QFile::encodeName(probe).constData(), "user.probe", "1", 1, 0) == 0;
    QFile::remove(probe);
    return takes;
}

QByteArray attribute(const QString& path, const char* name) {
    char value[256] = {};
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), name, value, sizeof value);
    return n >= 0 ? QByteArray(value, n) : QByteArray("<none>");
}

struct LeftoverFixture : test::DataFolderFixture {};

} // namespace

// A save swaps its new version with the file in place, then compares what
// came out. A kill between the two leaves what came out under the save's
// temporary name (no lock): here written as the kill leaves it, the
// palette's file plain or linked into a synced folder. Another version of
// the palette comes back as a copy, once; the save's own bytes, a version
// that never went in place (its name, or an earlier save's attribute mark,
// says it is the save's), the version the save replaced (its name says
// which) and what is no palette of that id go, except a file of the user's
// beside a link's target.
TEST_F(LeftoverFixture, ATemporaryFileHoldingAnotherVersionIsKeptAtTheNextStart) {
    enum class Left {
        another,
        same,
        ownUnplaced,
        ownNamed,
        replacedNamed,
        anotherNamed,
        notARecord,
        anotherPalette
    };
    struct Case {
        const char* name;
        Left left;
        bool linked;
        bool kept;    // becomes "<name> (unsaved copy)"
        bool remains; // the leftover is still there
    };
    const Case cases[] = {
        {"another version, plain", Left::another, false, true, false},
        {"another version, linked", Left::another, true, true, false},
        {"the same bytes, plain", Left::same, false, false, false},
        {"the same bytes, linked", Left::same, true, false, false},
        {"the save's own version, plain", Left::ownUnplaced, false, false, false},
        {"the save's own version, linked", Left::ownUnplaced, true, false, false},
        {"the save's own version by its name, plain", Left::ownNamed, false, false, false},
        {"the save's own version by its name, linked", Left::ownNamed, true, false, false},
        {"what the save replaced by its name, plain", Left::replacedNamed, false, false, false},
        {"what the save replaced by its name, linked", Left::replacedNamed, true, false, false},
        {"another version under a save's name, plain", Left::anotherNamed, false, true, false},
        {"another version under a save's name, linked", Left::anotherNamed, true, true, false},
        {"no record, plain", Left::notARecord, false, false, false},
        {"no record, linked: the user's", Left::notARecord, true, false, true},
        {"another palette, plain", Left::anotherPalette, false, false, false},
        {"another palette, linked: the user's", Left::anotherPalette, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(base()).removeRecursively();
        messages.clear();
        QTemporaryDir synced;
        if (c.left == Left::ownUnplaced && !takesUserAttributes(synced.path())) continue;
        const Palette ours = palette("Brand");
        QString target;
        {
            FileStore store(base());
            store.save(ours);
            target = store.palettePath(ours.id);
            if (c.linked) {
                const QString moved = synced.filePath("brand.json");
                ASSERT_TRUE(QFile::rename(target, moved));
                ASSERT_TRUE(QFile::link(moved, target));
                target = moved;
            }
        }
        // "-<hash of what it holds>[-<hash of what it replaces>]" after the random part.
        const auto hex = [](const QByteArray& bytes) {
            return QStringLiteral("-%1").arg(quint64(DataFile::hashOf(bytes)), 16, 16, QLatin1Char('0'));
        };
        const QByteArray theirBytes = bytesOf(theirsOf(ours));
        QString leftover = target + QString::fromLatin1(DataFile::temporaryInfix) + "Ab12Cd";
        if (c.left == Left::ownNamed) leftover += hex(theirBytes);
        if (c.left == Left::replacedNamed) leftover += hex(readAll(target)) + hex(theirBytes);
        if (c.left == Left::anotherNamed) leftover += hex(readAll(target)) + hex("the version it replaced");
        switch (c.left) {
        case Left::another:
            writeFile(leftover, bytesOf(theirsOf(ours)));
            break;
        case Left::same:
            writeFile(leftover, readAll(target));
            break;
        case Left::ownUnplaced:
            writeFile(leftover, bytesOf(theirsOf(ours)));
            markAsOwnSave(leftover);
            break;
        case Left::ownNamed:
        case Left::replacedNamed:
        case Left::anotherNamed:
            writeFile(leftover, theirBytes);
            break;
        case Left::notARecord:
            writeFile(leftover, "my notes");
            break;
        case Left::anotherPalette:
            writeFile(leftover, bytesOf(palette("Other")));
            break;
        }
        const QByteArray inPlace = readAll(target);

        FileStore store(base(), collector());
        const QList<KeptCopy> kept = store.takeInLeftoversOfStoppedSaves();
        const FileStore::Contents contents = store.loadContents();
        EXPECT_EQ(QFileInfo::exists(leftover), c.remains);
        EXPECT_EQ(readAll(target), inPlace);
        ASSERT_EQ(contents.palettes.size(), c.kept ? 2 : 1);
        EXPECT_EQ(contents.palettes[0].id, ours.id);
        EXPECT_EQ(contents.palettes[0].swatches.at(7).name, "S7");
        if (c.kept) {
            const Palette& copy = contents.palettes[1];
            EXPECT_EQ(copy.name, "Brand (unsaved copy)");
            EXPECT_NE(copy.id, ours.id);
            EXPECT_NE(copy.swatches.at(7).id, ours.swatches.at(7).id);
            EXPECT_EQ(copy.swatches.at(7).name, "T7");
            ASSERT_EQ(kept.size(), 1);
            EXPECT_EQ(kept[0].file, leftover);
            EXPECT_EQ(kept[0].copyName, "Brand (unsaved copy)");
            EXPECT_EQ(kept[0].why, KeptCopy::Why::foundAtStart);
            EXPECT_FALSE(QFileInfo(store.palettePath(copy.id)).isSymLink());
        } else {
            EXPECT_TRUE(kept.isEmpty());
        }
        // Told only once: a later start finds nothing more.
        EXPECT_TRUE(store.takeInLeftoversOfStoppedSaves().isEmpty());
    }
}

// A save killed between its exchange and its look at what came out, with
// no other writer at all, leaves the program's own older version under its
// temporary name. The next start drops it without a word: no copy of a
// palette (plain or linked), no picks of a cleared history back. Another
// program's version swapped out the same way is still kept as a copy. The
// kills are real ones, of a process that saves; no extended attribute is
// needed (the saves mark the names of their temporary files).
TEST_F(LeftoverFixture, ASaveKilledInItsCompareLeavesNoCopyOfItsOwnVersion) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked" : "plain");
        QDir(base()).removeRecursively();
        messages.clear();
        QTemporaryDir synced;
        const Palette ours = palette("Brand"), other = palette("Other");
        const Swatch pick(QUuid::createUuid(), ColorValue::sRGB8(1, 2, 3), "pick", {}, utc(2024, 1, 1));
        QString target;
        {
            FileStore store(base());
            store.save(ours);
            store.save(other);
            store.save(History({pick}, 100));
            target = store.palettePath(ours.id);
            if (linked) {
                const QString moved = synced.filePath("brand.json");
                ASSERT_TRUE(QFile::rename(target, moved));
                ASSERT_TRUE(QFile::link(moved, target));
                target = moved;
            }
        }
        Palette edited = ours;
        edited.swatches.mutableAt(3).name = QStringLiteral("Edited");
        const FileStore::SeenFiles seen = FileStore(base()).loadContents().seen;
        // Each save in a process of its own, killed once its exchange is done.
        const auto killedSaving = [&](const std::function<void(FileStore&)>& save,
                                      const std::function<void(const QString&)>& landing = {}) {
            const pid_t child = ::fork();
            if (child == 0) {
                // No thread pool in the child: what the launch read comes from the parent.
                FileStore store(base());
                store.rememberSeen(seen); // the version each save replaces
                store.setPlacingSeamsForTesting({false, landing, [] { ::raise(SIGKILL); }});
                save(store);
                ::_exit(0); // not killed: the check below fails
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        };
        ASSERT_TRUE(killedSaving([&](FileStore& s) { s.saveUnlessChanged(edited, 0); }));
        ASSERT_TRUE(killedSaving([&](FileStore& s) { s.saveUnlessChanged(History({}, 100), 0); }));
        // Another program's version lands just before the exchange.
        const QString otherFile = FileStore(base()).palettePath(other.id);
        ASSERT_TRUE(killedSaving([&](FileStore& s) { s.saveUnlessChanged(other, 0); },
                                 [&](const QString& into) {
                                     writeFile(into + ".landing", bytesOf(theirsOf(other)));
                                     QFile::remove(into);
                                     QFile::rename(into + ".landing", into);
                                 }));
        const auto leftovers = [&] {
            QStringList left;
            for (const QString& folder : {base(), base() + "/palettes", synced.path()})
                for (const QString& name : entries(folder))
                    if (name.contains(QLatin1String(DataFile::temporaryInfix))) left << name;
            return left;
        };
        ASSERT_EQ(leftovers().size(), 3) << "the kills left what they replaced";

        FileStore store(base(), collector());
        const QList<KeptCopy> kept = store.takeInLeftoversOfStoppedSaves();
        const FileStore::Contents contents = store.loadContents();
        EXPECT_EQ(leftovers(), QStringList());
        QStringList names;
        for (const Palette& p : contents.palettes) {
            names << p.name;
            if (p.id == ours.id) {
                EXPECT_EQ(p, edited);
            }
        }
        names.sort();
        EXPECT_EQ(names, (QStringList{"Brand", "Other", "Other (unsaved copy)"}));
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(kept[0].copyName, "Other (unsaved copy)");
        EXPECT_TRUE(contents.history.entries.isEmpty());
        EXPECT_EQ(readAll(target), bytesOf(edited));
        EXPECT_EQ(readAll(otherFile), bytesOf(other));
        // The mark of each save that died is off the file it put in place.
        EXPECT_EQ(attribute(target, DataFile::temporaryMark), "<none>");
        EXPECT_EQ(attribute(otherFile, DataFile::temporaryMark), "<none>");
    }
}

// A sweep cut short after it wrote the copy and before the leftover went
// writes the same copy again, not a second one.
TEST_F(LeftoverFixture, ASweepRunTwiceOverOneLeftoverKeepsOneCopy) {
    const Palette ours = palette("Brand");
    FileStore(base()).save(ours);
    const QString leftover =
        FileStore(base()).palettePath(ours.id) + QString::fromLatin1(DataFile::temporaryInfix) + "Ab12Cd";
    for (int run = 0; run < 2; ++run) {
        writeFile(leftover, bytesOf(theirsOf(ours)));
        FileStore(base()).takeInLeftoversOfStoppedSaves();
    }
    EXPECT_EQ(FileStore(base()).loadPalettes().size(), 2);
}

// The history and the formats left under a temporary name join the files in
// place: no pick is lost, a format changed on both sides is kept as a copy.
TEST_F(LeftoverFixture, AHistoryOrFormatsLeftoverIsMergedIntoTheFileInPlace) {
    const Swatch shared(QUuid::createUuid(), ColorValue::sRGB8(1, 2, 3), "shared", {}, utc(2024, 1, 1));
    const Swatch theirPick(QUuid::createUuid(), ColorValue::sRGB8(4, 5, 6), "theirs", {}, utc(2024, 3, 1));
    ColorFormat both = ColorFormat::newCustom();
    both.name = QStringLiteral("Both");
    both.templateText = QStringLiteral("ours {{hex}}");
    ColorFormat theirsOnly = ColorFormat::newCustom();
    theirsOnly.name = QStringLiteral("Theirs only");
    {
        FileStore store(base());
        store.save(History({shared}, 100));
        store.saveCustomFormatsForTesting({both});
    }
    ColorFormat bothThere = both;
    bothThere.templateText = QStringLiteral("theirs {{hex}}");
    const QString tmp = QString::fromLatin1(DataFile::temporaryInfix);
    writeFile(base() + "/history.json" + tmp + "a1B2c3",
              JSONCoding::encode(History({theirPick, shared}, 100).toJSON()));
    writeFile(base() + "/formats.json" + tmp + "ZZZZZZ",
              JSONCoding::encode(QJsonArray{bothThere.toJSON(), theirsOnly.toJSON()}));

    FileStore store(base(), collector());
    const QList<KeptCopy> kept = store.takeInLeftoversOfStoppedSaves();
    const FileStore::Contents contents = store.loadContents();
    EXPECT_EQ(entries(base()), (QStringList{"formats.json", "history.json", "palettes", "tokens"}));
    QStringList picks;
    for (const Swatch& s : contents.history.entries)
        picks << s.name;
    EXPECT_EQ(picks, (QStringList{"theirs", "shared"}));
    ASSERT_EQ(contents.formats.size(), 3u);
    EXPECT_EQ(contents.formats[0], both);
    EXPECT_EQ(contents.formats[1].name, "Both (unsaved copy)");
    EXPECT_EQ(contents.formats[1].templateText, "theirs {{hex}}");
    EXPECT_NE(contents.formats[1].id, both.id);
    EXPECT_EQ(contents.formats[2], theirsOnly);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept[0].isFormat);
    EXPECT_EQ(kept[0].copyName, "Both (unsaved copy)");
}

// A delete moves the palette's file to a hidden name first. Stopped there,
// the next start puts a palette of that id back when its name is free,
// keeps it as a copy when another version took the name since, and drops
// it when the file there holds the same. A file of that shape that is no
// palette of that id is the user's: it stays, and takes no palette's name.
TEST_F(LeftoverFixture, ADeleteStoppedMidwayNeverLeavesAVersionHidden) {
    const QString folder = base() + "/palettes";
    QDir().mkpath(folder);
    const auto fileOf = [&](const Palette& p) { return folder + "/" + JSONCoding::uuidText(p.id) + ".json"; };
    const auto hiddenOf = [&](const QUuid& id, const char* random) {
        return folder + "/." + JSONCoding::uuidText(id) + ".json" +
               QString::fromLatin1(DataFile::deleteInfix) + random;
    };
    const Palette free = palette("Free"), taken = palette("Taken"), same = palette("Same");
    writeFile(hiddenOf(free.id, "Ab3xY9"), bytesOf(theirsOf(free)));
    writeFile(fileOf(taken), bytesOf(taken));
    writeFile(hiddenOf(taken.id, "Qq1Zz0"), bytesOf(theirsOf(taken)));
    writeFile(fileOf(same), bytesOf(same));
    writeFile(hiddenOf(same.id, "Ss2Ss2"), bytesOf(same));
    const QUuid noteID = QUuid::createUuid(), strayID = QUuid::createUuid();
    const QString note = hiddenOf(noteID, "Nn3Nn3"), stray = hiddenOf(strayID, "Pp4Pp4");
    writeFile(note, "my notes");
    writeFile(stray, bytesOf(palette("Another id")));

    FileStore store(base(), collector());
    const QList<KeptCopy> kept = store.takeInLeftoversOfStoppedSaves();
    const FileStore::Contents contents = store.loadContents();
    EXPECT_EQ(readAll(fileOf(free)), bytesOf(theirsOf(free)));
    EXPECT_EQ(readAll(fileOf(taken)), bytesOf(taken));
    EXPECT_EQ(readAll(note), "my notes");
    EXPECT_TRUE(QFileInfo::exists(stray));
    EXPECT_FALSE(QFileInfo::exists(folder + "/" + JSONCoding::uuidText(noteID) + ".json"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/" + JSONCoding::uuidText(strayID) + ".json"));
    QStringList hidden;
    for (const QString& name : entries(folder))
        if (name.startsWith('.')) hidden << name;
    EXPECT_EQ(hidden.size(), 2) << hidden.join(", ").toStdString(); // the note and the stray, no palette
    QStringList names;
    for (const Palette& p : contents.palettes)
        names << p.name;
    names.sort();
    EXPECT_EQ(names, (QStringList{"Free", "Same", "Taken", "Taken (unsaved copy)"}));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].file, hiddenOf(taken.id, "Qq1Zz0"));
}

// A save keeps the user attributes of the file it replaces (a sync client
// keeps its ids there), through a link too, and leaves no mark of its own.
TEST_F(LeftoverFixture, ASaveKeepsTheUserAttributesOfTheFileItReplaces) {
    for (const bool linked : {false, true}) {
        for (const bool checked : {false, true}) {
            SCOPED_TRACE(std::string(linked ? "linked" : "plain") +
                         (checked ? ", checked save" : ", plain save"));
            QDir(base()).removeRecursively();
            QTemporaryDir synced;
            if (!takesUserAttributes(synced.path())) GTEST_SKIP() << "no user attributes here";
            FileStore store(base());
            Palette p = palette("Brand");
            store.save(p);
            QString file = store.palettePath(p.id);
            if (linked) {
                ASSERT_TRUE(QFile::rename(file, synced.filePath("brand.json")));
                ASSERT_TRUE(QFile::link(synced.filePath("brand.json"), file));
                file = synced.filePath("brand.json");
            }
            ASSERT_EQ(::setxattr(QFile::encodeName(file).constData(), "user.sync.id", "abc-123", 7, 0), 0);
            FileStore reader(base());
            ASSERT_EQ(reader.loadPalettes().size(), 1);
            p.name = QStringLiteral("Renamed");
            if (checked)
                reader.saveUnlessChanged(p, reader.takenIn(store.palettePath(p.id)));
            else
                reader.save(p);
            EXPECT_EQ(reader.loadPalettes().value(0).name, "Renamed");
            EXPECT_EQ(attribute(file, "user.sync.id"), "abc-123");
            EXPECT_EQ(attribute(file, DataFile::temporaryMark), "<none>");
        }
    }
}

// A delete whose file cannot be moved aside says so and removes nothing.
TEST_F(LeftoverFixture, ADeleteThatCannotMoveTheFileAsideFailsAndKeepsIt) {
    FileStore store(base(), collector());
    const Palette p = palette("Brand");
    store.save(p);
    const QByteArray before = readAll(store.palettePath(p.id));
    {
        const tessik::testing::FrozenFolder frozen(store.palettesFolder());
        if (!frozen.isFrozen()) GTEST_SKIP() << "the folder cannot be made read-only here";
        EXPECT_THROW(store.deletePalette(p.id), FileStore::WriteError);
    }
    EXPECT_EQ(readAll(store.palettePath(p.id)), before);
    EXPECT_THAT(messages.join('\n').toStdString(), HasSubstr("Could not delete"));
    store.deletePalette(p.id);
    EXPECT_FALSE(QFileInfo::exists(store.palettePath(p.id)));
}

// Palettes made within one second come back in the order they were made;
// a file without the order field orders as it always did (by file name).
TEST_F(LeftoverFixture, PalettesMadeWithinOneSecondKeepTheirOrder) {
    for (const bool withOrder : {true, false}) {
        SCOPED_TRACE(withOrder ? "with the order field" : "files written before it");
        QDir(base()).removeRecursively();
        FileStore store(base());
        QList<QUuid> made;
        for (int i = 0; i < 6; ++i) {
            Palette p(QUuid::createUuid(), QStringLiteral("P%1").arg(i), {}, {}, {}, utc(2024, 5, 1),
                      utc(2024, 5, 1));
            if (withOrder) p.createdOrder = Palette::nextCreatedOrder(p.createdAt);
            store.save(p);
            made << p.id;
        }
        QList<QUuid> loaded;
        for (const Palette& p : store.loadPalettes())
            loaded << p.id;
        QList<QUuid> byName = made;
        std::sort(byName.begin(), byName.end(), [](const QUuid& a, const QUuid& b) {
            return JSONCoding::uuidText(a) < JSONCoding::uuidText(b);
        });
        EXPECT_EQ(loaded, withOrder ? made : byName);
    }
}

// A creation order no clock gives, read from a file someone else wrote (the
// largest or the smallest 64-bit number, one far past the year 9999),
// counts as none: the palette orders by its creation time, and a palette
// made after it, even with the clock set back, comes after it, read again too.
TEST_F(LeftoverFixture, ACreationOrderNoClockGivesLeavesTheOrderOfMaking) {
    for (const qint64 order :
         {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(), qint64(1) << 62}) {
        SCOPED_TRACE(order);
        QDir(base()).removeRecursively();
        FileStore store(base());
        Palette old(QUuid::createUuid(), "Old", {}, {}, {}, utc(2024, 4, 1), utc(2024, 4, 1));
        old.createdOrder = utc(2024, 4, 1).toMSecsSinceEpoch() * 1000;
        Palette far(QUuid::createUuid(), "Far", {}, {}, {}, utc(2024, 5, 1), utc(2024, 5, 1));
        far.createdOrder = order;
        store.save(old);
        store.save(far);
        const QList<Palette> loaded = store.loadPalettes();
        CreationOrder::noteCreated(loaded); // as the library does with what it loads
        // Made next, with the clock set back before both.
        Palette next(QUuid::createUuid(), "Next", {}, {}, {}, utc(2024, 3, 1), utc(2024, 3, 1));
        next.createdOrder = Palette::nextCreatedOrder(next.createdAt);
        store.save(next);
        QStringList names;
        for (const Palette& p : store.loadPalettes())
            names << p.name;
        EXPECT_EQ(names, (QStringList{"Old", "Far", "Next"}));
    }
}

// A stream of saves, each waited for (a palette's new version, then the
// history's, which holds one pick: each save clears the one before), in a
// process killed at a random moment, 200 times over. Every start after a
// kill keeps no copy, merges no picks and tells nothing; every file reads,
// nothing temporary stays, and each file holds the last version whose save
// returned before the kill, or the one under way then. On any file system:
// the saves' own leftovers are known by their names.
TEST_F(LeftoverFixture, TwoHundredKillsInAStreamOfSavesLoseNothingAcknowledged) {
    // Files of some size, so that kills come in every part of a save.
    const Palette first = test::paletteOf("Stream", 300);
    QList<Swatch> older;
    for (int i = 0; i < 99; ++i)
        older.append(
            Swatch(QUuid::createUuid(), ColorValue::sRGB8(i % 256, 2, 3), "older", {}, utc(2023, 1, 1)));
    const auto pickOf = [&](qint64 version) {
        return History(QList<Swatch>{Swatch(QUuid::createUuid(), ColorValue::sRGB8(1, 2, 3),
                                            QString::number(version), {}, utc(2024, 1, 1))} +
                           older,
                       1000);
    };
    {
        FileStore store(base());
        Palette p = first;
        p.note = QStringLiteral("0");
        store.save(p);
        store.save(pickOf(0));
    }
    qint64 palettesAcknowledged = 0, historyAcknowledged = 0;
    std::mt19937 random(20240501);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        messages.clear();
        FileStore store(base(), collector());
        EXPECT_TRUE(store.takeInLeftoversOfStoppedSaves().isEmpty());
        const FileStore::Contents contents = store.loadContents();
        ASSERT_EQ(contents.palettes.size(), 1);
        ASSERT_EQ(contents.history.entries.size(), 100); // no picks of an older version merged back
        const qint64 paletteVersion = contents.palettes[0].note.toLongLong();
        const qint64 historyVersion = contents.history.entries[0].name.toLongLong();
        EXPECT_TRUE(paletteVersion == palettesAcknowledged || paletteVersion == palettesAcknowledged + 1)
            << paletteVersion << " on disk, " << palettesAcknowledged << " acknowledged";
        EXPECT_TRUE(historyVersion == historyAcknowledged || historyVersion == historyAcknowledged + 1)
            << historyVersion << " on disk, " << historyAcknowledged << " acknowledged";
        for (const QString& message : std::as_const(messages))
            EXPECT_FALSE(message.contains("unreadable") || message.contains("Kept") ||
                         message.contains("Merged"))
                << message.toStdString();
        for (const QString& folder : {base(), base() + "/palettes"})
            for (const QString& name : entries(folder))
                EXPECT_FALSE(name.contains(QLatin1String(DataFile::temporaryInfix))) << name.toStdString();
        if (::testing::Test::HasFailure()) return;
        palettesAcknowledged = paletteVersion;
        historyAcknowledged = historyVersion;

        int acks[2];
        ASSERT_EQ(::pipe2(acks, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // No thread pool in the child: what was read comes from the parent.
            ::close(acks[0]);
            FileStore saving(base());
            saving.rememberSeen(contents.seen);
            Palette p = contents.palettes[0];
            const qint64 ready[2] = {-1, 0};
            if (::write(acks[1], ready, sizeof ready) != sizeof ready) ::_exit(1);
            for (qint64 k = 1;; ++k) {
                p.note = QString::number(paletteVersion + k);
                p.swatches.mutableAt(int(k % 20)).name = QStringLiteral("edit %1").arg(k);
                saving.saveUnlessChanged(p, 0);
                const qint64 palette[2] = {0, paletteVersion + k};
                if (::write(acks[1], palette, sizeof palette) != sizeof palette) ::_exit(1);
                saving.saveUnlessChanged(pickOf(historyVersion + k), 0);
                const qint64 history[2] = {1, historyVersion + k};
                if (::write(acks[1], history, sizeof history) != sizeof history) ::_exit(1);
            }
        }
        ::close(acks[1]);
        qint64 ack[2];
        ASSERT_EQ(::read(acks[0], ack, sizeof ack), qint64(sizeof ack)); // set up: the stream begins
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 60'000)(random));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the saving process ended on its own";
        while (::read(acks[0], ack, sizeof ack) == sizeof ack)
            (ack[0] == 0 ? palettesAcknowledged : historyAcknowledged) = ack[1];
        ::close(acks[0]);
    }
}
