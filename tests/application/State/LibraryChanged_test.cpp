// A library file that someone else changed since the program last read or
// wrote it (another computer through a synced folder, another program) is
// never written over: the program takes that version in and keeps its own
// unsaved one beside it, and the user is told once.
#include "Foundation/ManualDebounceTimer.h"
#include "LibraryTestSupport.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/NameBound.h"
#include "Platform/Dialogs.h"
#include "Platform/FakeNotices.h"
#include "Platform/Notices.h"
#include "State/LibrarySaveNotice.h"
#include "State/NamesCutNotice.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <gmock/gmock.h>

#include <functional>
#include <optional>

using namespace tessik;
using namespace tessik::testing;
using ::testing::HasSubstr;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts the bytes at the path as a sync client does: a new file renamed over the old.
void replaceFile(const QString& path, const QByteArray& bytes) {
    QFile file(path + ".sync-in");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ASSERT_EQ(::rename(QFile::encodeName(path + ".sync-in").constData(), QFile::encodeName(path).constData()),
              0);
}

class ChangedTest : public LibraryTest {
protected:
    FakeNotices notices;
    std::optional<LibrarySaveNotice> notice;
    QTemporaryDir synced, away;

    Library& openTold() {
        Library& lib = open();
        notice.emplace(lib, notices);
        return lib;
    }
    // Moves the file at `path` into the synced folder as `name` and links it
    // from where it was; the target's path.
    QString linkIntoSynced(const QString& path, const QString& name) const {
        const QString target = synced.filePath(name);
        EXPECT_TRUE(QFile::rename(path, target));
        EXPECT_TRUE(QFile::link(target, path));
        return target;
    }
    void takeAway(const QString& target) const { ASSERT_TRUE(QFile::rename(target, away.filePath("held"))); }
    void bringBack(const QString& target) const { ASSERT_TRUE(QFile::rename(away.filePath("held"), target)); }
    QStringList shownMessages() const {
        QStringList messages;
        for (const auto& [key, alert] : notices.shown)
            messages << alert.message;
        return messages;
    }
};

QStringList swatchNames(const Palette& palette) {
    QStringList names;
    for (const Swatch& swatch : palette.swatches)
        names << swatch.name;
    return names;
}

} // namespace

// A palette whose file another computer changed, whenever the program's save
// of it comes: at the retry after the link's target was away, with no
// absence at all, in a plain data folder that is synced whole, and when the
// program quits. The file keeps the other computer's version, the palette
// shows it, and the program's own becomes "Brand (unsaved copy)", on disk
// too; the user is told once that both were kept, never that the changes
// that could not be saved are on disk now.
TEST_F(ChangedTest, APaletteChangedElsewhereIsNeverWrittenOverAndBothVersionsAreKept) {
    struct Case {
        const char* name;
        bool linked;
        bool awayWhileEditing; // the target is gone when the edit is saved, back changed later
        bool quitting;         // the edit is still unsaved when the program quits
        QStringList notices;
        // Another program writes its version in place, in pieces: half of it
        // is there when the edit is saved, the rest comes later.
        bool inPieces = false;
    };
    const Case cases[] = {
        {"the retry after the target came back changed",
         true,
         true,
         false,
         {"Tessik can’t save your library", "Tessik kept both versions"}},
        {"an edit after the synced file was replaced", true, false, false, {"Tessik kept both versions"}},
        {"a plain file of a synced data folder replaced", false, false, false, {"Tessik kept both versions"}},
        {"quitting after the synced file was replaced", true, false, true, {"Tessik kept both versions"}},
        {"written in pieces, plain",
         false,
         false,
         false,
         {"Tessik can’t save your library", "Tessik kept both versions"},
         true},
        {"written in pieces, linked",
         true,
         false,
         false,
         {"Tessik can’t save your library", "Tessik kept both versions"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library.reset();
        notices.shown.clear();
        QDir(dir.filePath("palettes")).removeRecursively();
        QDir().mkpath(dir.filePath("palettes"));
        QFile::remove(synced.filePath("brand.json"));
        Library& lib = openTold();
        const Palette p = lib.addPalette("Brand");
        lib.addSwatch(rgb(1, 2, 3), "Shared", p.id);
        clock.advance(400);
        const QString file = c.linked ? linkIntoSynced(fileOf(p.id), "brand.json") : fileOf(p.id);

        // The other computer's version: one swatch more.
        Palette theirs = top(p.id);
        theirs.swatches.append(Swatch(QUuid::createUuid(), rgb(0, 200, 0), "Theirs", "", clock.now()));
        const QByteArray theirBytes = JSONCoding::encode(theirs.toJSON());
        const auto writeInPlace = [&](QIODevice::OpenMode mode, const QByteArray& bytes) {
            QFile inPlace(file);
            ASSERT_TRUE(inPlace.open(mode));
            inPlace.write(bytes);
        };
        const qsizetype half = theirBytes.size() / 2;
        if (c.awayWhileEditing)
            takeAway(file);
        else if (c.inPieces)
            writeInPlace(QIODevice::WriteOnly | QIODevice::Truncate, theirBytes.left(half));
        else
            replaceFile(file, theirBytes);

        lib.addSwatch(rgb(200, 0, 0), "Ours", p.id);
        if (c.quitting) {
            library.reset(); // quits: the last flush
        } else {
            clock.advance(400);
            if (c.awayWhileEditing) {
                EXPECT_TRUE(lib.hasPendingSaves());
                bringBack(file);
                replaceFile(file, theirBytes);
                clock.advance(Library::retryDelayMilliseconds);
            }
            if (c.inPieces) {
                // Neither written over nor moved: the rest must land in it.
                EXPECT_TRUE(lib.hasPendingSaves());
                EXPECT_EQ(readAll(file), theirBytes.left(half));
                EXPECT_TRUE(QDir(QFileInfo(file).path()).entryList({"*.unreadable-*"}).isEmpty());
                writeInPlace(QIODevice::Append, theirBytes.mid(half));
                clock.advance(Library::retryDelayMilliseconds);
            }
            EXPECT_EQ(swatchNames(top(p.id)), (QStringList{"Shared", "Theirs"}));
            clock.advance(400); // the copy is written
            EXPECT_FALSE(lib.hasPendingSaves());
            EXPECT_EQ(lib.undoManager().canUndo(), false);
        }

        EXPECT_EQ(readAll(file), theirBytes);
        EXPECT_EQ(QFileInfo(fileOf(p.id)).isSymLink(), c.linked);
        QHash<QString, QStringList> onDisk;
        for (const Palette& palette : FileStore(dir.path()).loadPalettes())
            onDisk.insert(palette.id == p.id ? palette.name : palette.name + " (another id)",
                          swatchNames(palette));
        EXPECT_EQ(onDisk,
                  (QHash<QString, QStringList>{{"Brand", {"Shared", "Theirs"}},
                                               {"Brand (unsaved copy) (another id)", {"Shared", "Ours"}}}));
        EXPECT_EQ(shownMessages(), c.notices);
        if (!notices.shown.isEmpty()) {
            EXPECT_FALSE(notices.shown.last().second.critical);
            EXPECT_THAT(notices.shown.last().second.informativeText.toStdString(),
                        HasSubstr("keeps its own changes as the palette “Brand (unsaved copy)”"));
        }
    }
}

// A palette whose name is at the bound, changed elsewhere while the program
// had changes to it: its copy's name fits the bound and says it is a copy,
// never the original's name nor a plain number; the notice names the copy
// the library holds, and the next launch reads it under that name.
TEST_F(ChangedTest, ACopyOfAPaletteNamedAtTheBoundHasANameOfItsOwn) {
    const QString name(NameBound::maximumLength, u'x');
    const QString copyName = QString(NameBound::maximumLength - 15, u'x') + QStringLiteral(" (unsaved copy)");
    Library& lib = openTold();
    const Palette p = lib.addPalette(name);
    lib.addSwatch(rgb(1, 2, 3), "Shared", p.id);
    clock.advance(400);
    Palette theirs = top(p.id);
    theirs.swatches.append(Swatch(QUuid::createUuid(), rgb(0, 200, 0), "Theirs", "", clock.now()));
    replaceFile(fileOf(p.id), JSONCoding::encode(theirs.toJSON()));
    lib.addSwatch(rgb(200, 0, 0), "Ours", p.id);
    clock.advance(400);
    clock.advance(400); // the copy is written
    QStringList names;
    for (const Palette& palette : lib.palettes())
        names << palette.name;
    EXPECT_EQ(names, (QStringList{name, copyName}));
    ASSERT_FALSE(notices.shown.isEmpty());
    EXPECT_THAT(notices.shown.last().second.informativeText.toStdString(),
                HasSubstr(("as the palette “" + alertName(copyName) + "”").toStdString()));
    QStringList reread;
    for (const Palette& palette : FileStore(dir.path()).loadPalettes())
        reread << palette.name;
    reread.sort();
    EXPECT_EQ(reread, (QStringList{copyName, name}));
}

// The history is merged rather than copied: no pick of either side is lost,
// and the merged history goes back through the link. The link whose target
// was missing at launch, back by the first pick or only after it; a target
// that goes away and comes back with another computer's pick; one replaced
// while the program runs.
TEST_F(ChangedTest, AHistoryChangedElsewhereIsMergedAndWrittenThroughItsLink) {
    struct Case {
        const char* name;
        bool missingAtLaunch;
        bool backBeforeThePick;
        QStringList notices;
    };
    const Case cases[] = {
        {"missing at launch, back by the first pick", true, true, {}},
        {"missing at launch, back after the first pick",
         true,
         false,
         {"Tessik can’t save your library", "Tessik saves your library again"}},
        {"away while picking, back with another pick",
         false,
         false,
         {"Tessik can’t save your library", "Tessik saves your library again"}},
        {"replaced with another pick while running", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library.reset();
        notices.shown.clear();
        QFile::remove(store->historyPath());
        QFile::remove(synced.filePath("history.json"));
        const Swatch before(QUuid::createUuid(), rgb(1, 1, 1), "Before", "", clock.now().addSecs(-60));
        store->save(History({before}, 200));
        const QString target = linkIntoSynced(store->historyPath(), "history.json");
        if (c.missingAtLaunch) takeAway(target);
        Library& lib = openTold();
        EXPECT_EQ(lib.history().entries.size(), c.missingAtLaunch ? 0 : 1);

        // Another computer's pick, in the file that comes back.
        const Swatch theirs(QUuid::createUuid(), rgb(0, 0, 9), "Theirs", "", clock.now().addSecs(-30));
        if (!c.missingAtLaunch) takeAway(target);
        const auto putBack = [&] {
            bringBack(target);
            replaceFile(target, JSONCoding::encode(History({theirs, before}, 200).toJSON()));
        };
        if (c.backBeforeThePick) putBack();
        lib.recordPick(rgb(9, 0, 0));
        clock.advance(400);
        if (!c.backBeforeThePick) {
            EXPECT_TRUE(lib.hasPendingSaves());
            putBack();
            clock.advance(Library::retryDelayMilliseconds);
        }
        clock.advance(400); // the merged history is written
        EXPECT_FALSE(lib.hasPendingSaves());

        EXPECT_EQ(QFileInfo(store->historyPath()).symLinkTarget(), target);
        const History onDisk = FileStore(dir.path()).loadHistory();
        QStringList names;
        for (const Swatch& entry : onDisk.entries)
            names << entry.name;
        EXPECT_EQ(names, (QStringList{"", "Theirs", "Before"}));
        EXPECT_EQ(lib.history().entries.size(), 3);
        EXPECT_TRUE(
            QDir(dir.path()).entryList({"*.unreadable-*"}, QDir::AllEntries | QDir::System).isEmpty());
        EXPECT_EQ(shownMessages(), c.notices);
    }
}

// The synced file came back as a link to the user's notes: what a link leads
// to must be this palette's file before anything is written through it. The
// save is refused and the user told, at every retry the notes stay as they were.
TEST_F(ChangedTest, ALinkThatLeadsToSomethingElseIsNeverWrittenThrough) {
    Library& lib = openTold();
    const Palette p = lib.addPalette("Brand");
    clock.advance(400);
    const QString target = linkIntoSynced(fileOf(p.id), "brand.json");
    const QString notes = synced.filePath("notes.json");
    replaceFile(notes, "{\"notes\": \"mine\"}\n");
    ASSERT_TRUE(QFile::remove(target));
    ASSERT_TRUE(QFile::link(notes, target));

    lib.addSwatch(rgb(200, 0, 0), "Ours", p.id);
    clock.advance(400);
    clock.advance(Library::retryDelayMilliseconds);
    EXPECT_EQ(readAll(notes), "{\"notes\": \"mine\"}\n");
    EXPECT_TRUE(lib.hasPendingSaves());
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_TRUE(notices.shown[0].second.critical);
    EXPECT_THAT(
        notices.shown[0].second.informativeText.toStdString(),
        HasSubstr(
            (fileOf(p.id) + " links to " + notes + ", which is not this palette’s file").toStdString()));
}

// Deleting a linked palette removes the link; undoing the delete brings the
// link back, so the palette and its later edits reach the synced folder again.
TEST_F(ChangedTest, UndoingTheDeleteOfALinkedPaletteBringsBackItsLink) {
    Library& lib = openTold();
    const Palette p = lib.addPalette("Brand");
    clock.advance(400);
    const QString target = linkIntoSynced(fileOf(p.id), "brand.json");
    QCoreApplication::processEvents(); // the delete is an undo step of its own
    lib.deletePalette(p.id);
    lib.waitForWritesForTesting();
    EXPECT_FALSE(QFileInfo(fileOf(p.id)).isSymLink());

    lib.undoManager().undo();
    clock.advance(400);
    EXPECT_EQ(QFileInfo(fileOf(p.id)).symLinkTarget(), target);
    lib.addSwatch(rgb(0, 0, 200), "Later", p.id);
    clock.advance(400);
    EXPECT_EQ(QFileInfo(fileOf(p.id)).symLinkTarget(), target);
    EXPECT_THAT(readAll(target).toStdString(), HasSubstr("Later"));
    EXPECT_TRUE(notices.shown.isEmpty());
}

// A palette deleted here whose file another computer changed since the
// program read it: the file stays, the palette comes back as that version
// (the undo of the delete would write the program's over it, so there is
// none), and the user is told once. A sync client's conflict copy of the
// palette stays whatever happens; an unchanged file goes, untold.
TEST_F(ChangedTest, ADeletedPaletteChangedElsewhereStaysAndComesBack) {
    for (const bool changed : {true, false}) {
        SCOPED_TRACE(changed ? "changed elsewhere" : "unchanged");
        library.reset();
        notices.shown.clear();
        QDir(dir.filePath("palettes")).removeRecursively();
        QDir().mkpath(dir.filePath("palettes"));
        Library& lib = openTold();
        const Palette p = lib.addPalette("Brand");
        lib.addSwatch(rgb(1, 2, 3), "Shared", p.id);
        clock.advance(400);
        const QString file = fileOf(p.id);
        Palette theirs = top(p.id);
        theirs.swatches.append(Swatch(QUuid::createUuid(), rgb(0, 200, 0), "Theirs", "", clock.now()));
        const QByteArray theirBytes = JSONCoding::encode(theirs.toJSON());
        const QString conflict = dir.filePath("palettes/" + JSONCoding::uuidText(p.id) + " (conflict).json");
        replaceFile(conflict, theirBytes);
        if (changed) replaceFile(file, theirBytes);

        QCoreApplication::processEvents(); // the delete is an undo step of its own
        lib.deletePalette(p.id);
        lib.waitForWritesForTesting();
        EXPECT_EQ(readAll(conflict), theirBytes);
        if (changed) {
            ASSERT_TRUE(lib.rootPalette(p.id));
            EXPECT_EQ(swatchNames(top(p.id)), (QStringList{"Shared", "Theirs"}));
            EXPECT_EQ(readAll(file), theirBytes);
            EXPECT_FALSE(lib.undoManager().canUndo());
            EXPECT_EQ(shownMessages(), QStringList{"Tessik kept a palette you deleted"});
            // Later edits go to that version's file, as any palette's.
            lib.addSwatch(rgb(0, 0, 200), "Later", p.id);
            clock.advance(400);
            EXPECT_THAT(readAll(file).toStdString(), HasSubstr("Theirs"));
            EXPECT_THAT(readAll(file).toStdString(), HasSubstr("Later"));
        } else {
            EXPECT_FALSE(lib.rootPalette(p.id));
            EXPECT_FALSE(QFileInfo::exists(file));
            EXPECT_TRUE(notices.shown.isEmpty());
        }
        EXPECT_EQ(QDir(dir.filePath("palettes")).entryList(QDir::Files | QDir::Hidden).size(),
                  changed ? 2 : 1);
    }
}

// The custom formats another computer changed in "formats.json": each format
// keeps the change of the side that made one; a format changed on both sides
// keeps the version on disk in its place, and the program's becomes
// "<name> (unsaved copy)", told once. Plain and through a link whose target
// was away while the program saved.
TEST_F(ChangedTest, CustomFormatsChangedElsewhereKeepTheChangesOfBothSides) {
    struct Case {
        const char* name;
        bool awayWhileEditing;
        // What the other computer does to the formats "A" and "B".
        std::function<void(std::vector<ColorFormat>&)> theirs;
        // The templates afterwards, by name, in order.
        QStringList expected;
        QStringList notices;
    };
    const Case cases[] = {
        {"A changed there, B here",
         false,
         [](auto& list) { list[0].templateText = "{hex} there"; },
         {"A: {hex} there", "B: {hex} here"},
         {}},
        {"B changed on both sides",
         false,
         [](auto& list) { list[1].templateText = "{hex} there"; },
         {"A: {hex}", "B: {hex} there", "B (unsaved copy): {hex} here"},
         {"Tessik kept both versions"}},
        {"C added there",
         false,
         [](auto& list) { list.push_back(ColorFormat("custom-cccccccc", "C", "{rgb}", "Custom", false)); },
         {"A: {hex}", "B: {hex} here", "C: {rgb}"},
         {}},
        {"A changed there while the link's target was away",
         true,
         [](auto& list) { list[0].templateText = "{hex} there"; },
         {"A: {hex} there", "B: {hex} here"},
         {"Tessik can’t save your library", "Tessik saves your library again"}},
    };
    const auto templates = [](const std::vector<ColorFormat>& list) {
        QStringList out;
        for (const ColorFormat& format : list)
            out << format.name + ": " + format.templateText;
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library.reset();
        notices.shown.clear();
        QFile::remove(store->formatsPath());
        QFile::remove(synced.filePath("formats.json"));
        const std::vector<ColorFormat> before{ColorFormat("custom-aaaaaaaa", "A", "{hex}", "Custom", false),
                                              ColorFormat("custom-bbbbbbbb", "B", "{hex}", "Custom", false)};
        store->saveCustomFormatsForTesting(before);
        const QString target = linkIntoSynced(store->formatsPath(), "formats.json");
        Library& lib = openTold();
        ASSERT_EQ(lib.customFormats(), before);

        std::vector<ColorFormat> theirs = before;
        c.theirs(theirs);
        const auto putTheirs = [&] {
            QJsonArray array;
            for (const ColorFormat& format : theirs)
                array.append(format.toJSON());
            replaceFile(target, JSONCoding::encode(array));
        };
        if (c.awayWhileEditing)
            takeAway(target);
        else
            putTheirs();
        ColorFormat edited = before[1];
        edited.templateText = "{hex} here";
        lib.saveCustomFormat(edited);
        lib.waitForWritesForTesting();
        if (c.awayWhileEditing) {
            EXPECT_TRUE(lib.hasPendingSaves());
            bringBack(target);
            putTheirs();
            clock.advance(Library::retryDelayMilliseconds);
        }
        lib.waitForWritesForTesting(); // the merged list is written

        EXPECT_EQ(templates(lib.customFormats()), c.expected);
        EXPECT_EQ(templates(FileStore(dir.path()).loadCustomFormats()), c.expected);
        EXPECT_EQ(QFileInfo(store->formatsPath()).symLinkTarget(), target);
        EXPECT_FALSE(lib.hasPendingSaves());
        EXPECT_EQ(shownMessages(), c.notices);
    }
}

// A version taken in from disk whose names are longer than a name may be:
// they are cut in the library, the file keeps them whole, and the user is
// told how many were cut and where (a palette, the custom formats, the
// history).
TEST_F(ChangedTest, NamesCutInAVersionTakenInAreTold) {
    QString huge;
    while (huge.size() < 2 * NameBound::maximumLength)
        huge += QStringLiteral("Brand colour guidebook ");
    Library& lib = openTold();
    NamesCutNotice cutNotice(lib, notices);
    notices.shown.clear();

    const Palette p = lib.addPalette("Brand");
    lib.addSwatch(rgb(1, 2, 3), "Shared", p.id);
    clock.advance(400);
    Palette theirs = top(p.id);
    theirs.name = huge;
    theirs.swatches.append(Swatch(QUuid::createUuid(), rgb(0, 200, 0), huge, "", clock.now()));
    const QByteArray theirBytes = JSONCoding::encode(theirs.toJSON());
    replaceFile(fileOf(p.id), theirBytes);
    lib.addSwatch(rgb(200, 0, 0), "Ours", p.id);
    clock.advance(400);
    lib.waitForWritesForTesting();
    EXPECT_EQ(top(p.id).name, NameBound::cut(huge));
    EXPECT_EQ(readAll(fileOf(p.id)), theirBytes);

    std::vector<ColorFormat> formats{ColorFormat("custom-aaaaaaaa", "A", "{hex}", "Custom", false)};
    lib.saveCustomFormat(formats[0]);
    lib.waitForWritesForTesting();
    formats[0].name = huge;
    replaceFile(store->formatsPath(), JSONCoding::encode(QJsonArray{formats[0].toJSON()}));
    ColorFormat edited("custom-bbbbbbbb", "B", "{rgb}", "Custom", false);
    lib.saveCustomFormat(edited);
    lib.waitForWritesForTesting();

    // The history: another computer's pick named at length.
    lib.recordPick(rgb(1, 1, 1));
    clock.advance(400);
    lib.waitForWritesForTesting();
    const Swatch theirPick(QUuid::createUuid(), rgb(0, 0, 9), huge, "", clock.now().addSecs(-30));
    replaceFile(store->historyPath(), JSONCoding::encode(History({theirPick}, 200).toJSON()));
    lib.recordPick(rgb(9, 0, 0));
    clock.advance(400);
    lib.waitForWritesForTesting();

    QStringList told;
    for (const auto& [key, alert] : notices.shown)
        if (alert.message == "Some names were shortened") told << alert.informativeText;
    ASSERT_EQ(told.size(), 3) << shownMessages().join(" | ").toStdString();
    EXPECT_THAT(told[0].toStdString(), HasSubstr("2 names were too long to show whole and were shortened. "
                                                 "They are in the palette “Brand colour"));
    EXPECT_THAT(told[0].toStdString(), HasSubstr(fileOf(p.id).toStdString()));
    EXPECT_THAT(told[1].toStdString(), HasSubstr("It is in the custom formats."));
    EXPECT_THAT(told[1].toStdString(), HasSubstr(store->formatsPath().toStdString()));
    EXPECT_THAT(told[2].toStdString(), HasSubstr("A name was too long to show whole and was shortened. It is "
                                                 "in the pick history."));
    EXPECT_THAT(told[2].toStdString(), HasSubstr(store->historyPath().toStdString()));
}

// An edit made while a save is looking at a file changed on disk is not in
// the copy that look made of the program's version: the take-in waits for
// the next save, and the copy kept then holds both edits.
TEST_F(ChangedTest, AnEditWhileTheSaveLooksAtTheDiskGoesIntoTheKeptCopy) {
    library.reset();
    Library::Services services;
    services.clock = &clock;
    services.flushTimer = std::make_unique<ManualDebounceTimer>(clock); // starts writes without waiting
    library = std::make_unique<Library>(*store, 200, std::move(services));
    Library& lib = *library;
    const Palette mine = lib.addPalette("Mine");
    lib.flush();
    Palette theirs = top(mine.id);
    theirs.name = "Theirs";
    replaceFile(fileOf(mine.id), JSONCoding::encode(theirs.toJSON()));
    QSignalSpy kept(&lib, &Library::keptBothVersions);

    lib.updatePalette(mine.id, "Rename", std::nullopt, [](Palette& p) { p.name = "Renamed"; });
    clock.advance(Library::flushDelayMilliseconds); // the save goes to the writer
    lib.addSwatch(rgb(1, 2, 3), "Later", mine.id);  // before its outcome is taken back
    lib.waitForWritesForTesting();
    EXPECT_EQ(kept.count(), 0);
    EXPECT_EQ(top(mine.id).name, "Renamed");
    EXPECT_EQ(swatchNames(top(mine.id)), QStringList{"Later"});
    EXPECT_TRUE(lib.hasPendingSaves());

    clock.advance(Library::flushDeadlineMilliseconds);
    lib.waitForWritesForTesting();
    EXPECT_EQ(kept.count(), 1);
    ASSERT_EQ(lib.palettes().size(), 2);
    EXPECT_EQ(lib.palettes()[0].name, "Theirs");
    EXPECT_EQ(lib.palettes()[1].name, "Renamed (unsaved copy)");
    EXPECT_EQ(swatchNames(lib.palettes()[1]), QStringList{"Later"});
    lib.flush();
    EXPECT_TRUE(readAll(fileOf(mine.id)).contains("\"Theirs\""));
    EXPECT_TRUE(lib.everyEditIsOnDisk());
}
