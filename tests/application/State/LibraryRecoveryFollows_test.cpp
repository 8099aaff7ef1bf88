// A refused edit is in the recovery file before anyone is told, so a crash
// after the notice loses nothing; the file names its library and the file
// versions its edits were made on, which the next launch compares with what
// it finds.
#include "LibraryTestSupport.h"
#include "Palettes/DataFile.h"
#include "Palettes/JSONCoding.h"
#include "Platform/Dialogs.h"
#include "Platform/FakeDialogs.h"
#include "Platform/FakeNotices.h"
#include "Platform/Notices.h"
#include "State/LibraryRecovery.h"
#include "UnsavedEdit.h"
#include "UnwritableFiles.h"

#include <gmock/gmock.h>

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>

using namespace tessik;
using namespace tessik::testing;
using ::testing::HasSubstr;

namespace {

class LibraryRecoveryFollowsTest : public LibraryTest {
protected:
    QTemporaryDir preferences;
    QTemporaryDir state;
    FakeNotices notices;

    // The recovery file of that recovery, wherever it went, as JSON.
    static std::optional<QJsonObject> kept(const LibraryRecovery& recovery) {
        for (const QString& file : {recovery.path(), recovery.fallbackPath()}) {
            const DataFile::ReadResult read = DataFile::read(file);
            if (!read.bytes) continue;
            const auto json = JSONCoding::decode(*read.bytes);
            if (json && json->isObject()) return json->toObject();
        }
        return std::nullopt;
    }
    std::optional<FileStore::Backup> keptBackup(const LibraryRecovery& recovery) const {
        const auto json = kept(recovery);
        if (!json) return std::nullopt;
        return FileStore::Backup::fromJSON(*json);
    }
    QString told() const {
        return notices.shown.isEmpty() ? QString() : notices.shown.constLast().second.informativeText;
    }
};

} // namespace

// Each refusal writes the recovery file before fileWriteFailed is sent, a
// later refused edit joins it, and a write that lands with everything on
// disk removes it. What the file holds then comes back after a kill: the
// next launch finds it without the first having quit.
TEST_F(LibraryRecoveryFollowsTest, ARefusedEditIsKeptBeforeTheNoticeAndTheFileFollowsLaterWrites) {
    for (LibraryPart part : {LibraryPart::palette, LibraryPart::history, LibraryPart::formats}) {
        SCOPED_TRACE(describe(part));
        QTemporaryDir folder;
        library.reset();
        store = std::make_unique<FileStore>(folder.path());
        notices.shown.clear();
        UnsavedEdit edit(part);
        SyncedFile synced(edit.save(open()));
        auto recovery = std::make_unique<LibraryRecovery>(*library, preferences.path());
        ASSERT_FALSE(kept(*recovery)) << "no recovery file while every write lands";

        int refusals = 0;
        bool keptBeforeNotice = true;
        const auto watch = QObject::connect(library.get(), &Library::fileWriteFailed, [&] {
            ++refusals;
            const auto backup = keptBackup(*recovery);
            keptBeforeNotice = keptBeforeNotice && backup && edit.isIn(*backup);
        });
        synced.breakBy(Trouble::targetGone);
        edit.make(*library);
        ASSERT_EQ(refusals, 1);
        EXPECT_TRUE(keptBeforeNotice);

        // The record names the library and what its file held when the edit was made.
        const QJsonObject record = kept(*recovery)->value("recovery").toObject();
        EXPECT_EQ(record.value("library").toString(), QFileInfo(folder.path()).absoluteFilePath());
        const QString file = part == LibraryPart::palette
                                 ? library->palettes().constLast().id.toString(QUuid::WithoutBraces).toUpper()
                             : part == LibraryPart::history ? QString("history.json")
                                                            : QString("formats.json");
        const QString name = part == LibraryPart::palette ? "palettes/" + file + ".json" : file;
        const QJsonObject seen = record.value("seen").toObject().value(name).toObject();
        const auto version = store->seenAt(store->baseURL() + "/" + name);
        ASSERT_TRUE(version);
        EXPECT_EQ(seen.value("hash").toString(), QString::number(quint64(version->hash)));
        EXPECT_EQ(seen.value("inode").toString(), QString::number(version->stamp.inode));
        EXPECT_EQ(seen.value("modifiedNs").toString(), QString::number(version->stamp.modifiedNs));
        EXPECT_EQ(seen.value("changedNs").toString(), QString::number(version->stamp.changedNs));

        // A later refused edit is in the file too.
        if (part == LibraryPart::palette) {
            const QUuid id = library->palettes().constLast().id;
            library->addSwatch(rgb(9, 9, 9), "Later", id);
            library->flush();
            const auto backup = keptBackup(*recovery);
            ASSERT_TRUE(backup);
            EXPECT_TRUE(std::any_of(backup->palettes.constFirst().swatches.begin(),
                                    backup->palettes.constFirst().swatches.end(),
                                    [](const Swatch& s) { return s.name == "Later"; }));
        }

        // Killed here: nothing quits, the next launch reads what was kept.
        const QByteArray atKill = DataFile::read(recovery->path()).bytes.value_or(QByteArray());
        QObject::disconnect(watch);
        recovery.reset();
        library.reset();
        synced.mend();
        ASSERT_FALSE(atKill.isEmpty());
        store = std::make_unique<FileStore>(folder.path()); // a new process
        QFile over(LibraryRecovery(open(), preferences.path()).path());
        ASSERT_TRUE(over.open(QIODevice::WriteOnly | QIODevice::Truncate));
        over.write(atKill);
        over.close();
        recovery = std::make_unique<LibraryRecovery>(*library, preferences.path());
        recovery->restoreAndTell(notices);
        if (part == LibraryPart::palette) {
            // Both refused edits: the first and the later one.
            const auto names = [](const Palette& palette) {
                QStringList list;
                for (const Swatch& swatch : palette.swatches)
                    list << swatch.name;
                return list;
            };
            EXPECT_TRUE(names(library->palettes().constLast()).contains("Unsaved"));
            EXPECT_TRUE(names(library->palettes().constLast()).contains("Later"));
            EXPECT_TRUE(names(store->loadPalettes().constLast()).contains("Later"));
        } else {
            EXPECT_TRUE(edit.isIn(*library));
            EXPECT_TRUE(edit.isOnDisk(*store));
        }
        EXPECT_FALSE(kept(*recovery)) << "removed once all is on disk";
        recovery.reset();
        library.reset();
    }
}

// A palette whose file another computer changed between the quit and the
// relaunch keeps that version; the recovered one joins as a copy, told in
// the one restore notice. Unchanged, the recovered version replaces it, also
// when the file was still away at a launch in between (which kept the edit
// again without reading the file).
TEST_F(LibraryRecoveryFollowsTest, ARestoreOntoAFileChangedSinceKeepsBothVersions) {
    enum class Meanwhile { changedElsewhere, unchanged, awayOneLaunchMore };
    for (Meanwhile meanwhile :
         {Meanwhile::changedElsewhere, Meanwhile::unchanged, Meanwhile::awayOneLaunchMore}) {
        const bool changedElsewhere = meanwhile == Meanwhile::changedElsewhere;
        SCOPED_TRACE(changedElsewhere                    ? "changed elsewhere"
                     : meanwhile == Meanwhile::unchanged ? "unchanged"
                                                         : "unchanged, away for one launch more");
        QTemporaryDir folder;
        library.reset();
        store = std::make_unique<FileStore>(folder.path());
        notices.shown.clear();
        UnsavedEdit edit(LibraryPart::palette);
        SyncedFile synced(edit.save(open()));
        const Palette saved = library->palettes().constLast();
        auto recovery = std::make_unique<LibraryRecovery>(*library, preferences.path());
        synced.breakBy(Trouble::targetGone);
        edit.make(*library);
        recovery->keepUnsaved(); // quitting
        recovery.reset();
        library.reset();
        // Each launch has a store of its own, which has read nothing yet.
        const auto relaunch = [&] {
            store = std::make_unique<FileStore>(folder.path());
            open();
        };
        if (meanwhile == Meanwhile::awayOneLaunchMore) {
            relaunch();
            recovery = std::make_unique<LibraryRecovery>(*library, preferences.path());
            recovery->restoreAndTell(notices);
            ASSERT_FALSE(library->everyEditIsOnDisk());
            recovery->keepUnsaved(); // quitting
            recovery.reset();
            library.reset();
            notices.shown.clear();
        }
        synced.mend();
        if (changedElsewhere) {
            Palette theirs = saved;
            theirs.swatches.append(
                Swatch(QUuid::createUuid(), rgb(200, 0, 0), "Theirs", QString(), clock.now()));
            QFile target(synced.target());
            ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
            target.write(JSONCoding::encode(theirs.toJSON()));
            target.close();
        }

        relaunch();
        recovery = std::make_unique<LibraryRecovery>(*library, preferences.path());
        recovery->restoreAndTell(notices);
        ASSERT_EQ(notices.shown.size(), 1);
        const Palette shown = top(saved.id);
        const auto copy = std::find_if(library->palettes().cbegin(), library->palettes().cend(),
                                       [](const Palette& p) { return p.name == "Synced (unsaved copy)"; });
        if (changedElsewhere) {
            EXPECT_EQ(shown.swatches.at(shown.swatches.size() - 1).name, "Theirs");
            ASSERT_NE(copy, library->palettes().cend());
            EXPECT_EQ(copy->swatches.at(copy->swatches.size() - 1).name, "Unsaved");
            EXPECT_THAT(told().toStdString(), HasSubstr("“Synced (unsaved copy)”"));
            EXPECT_THAT(synced.contents().toStdString(), HasSubstr("Theirs"));
        } else {
            EXPECT_EQ(shown.swatches.at(shown.swatches.size() - 1).name, "Unsaved");
            EXPECT_EQ(copy, library->palettes().cend());
        }
        EXPECT_TRUE(library->everyEditIsOnDisk());
        recovery.reset();
        library.reset();
    }
}

// A recovery file that names another library is neither merged nor removed:
// the user is told where it is, and this library's own goes to the fallback
// folder meanwhile.
TEST_F(LibraryRecoveryFollowsTest, AnotherLibrarysRecoveryFileIsNotMergedSilently) {
    UnsavedEdit edit(LibraryPart::palette);
    SyncedFile synced(edit.save(open()));
    auto recovery = std::make_unique<LibraryRecovery>(*library, preferences.path());
    synced.breakBy(Trouble::targetGone);
    edit.make(*library);
    recovery.reset();
    library.reset();
    synced.mend();

    QJsonObject record = *kept(LibraryRecovery(open(), preferences.path()));
    QJsonObject names = record.value("recovery").toObject();
    names.insert("library", "/home/someone/.local/share/app.tessik");
    record.insert("recovery", names);
    const QString path = store->baseURL() + "/recovery.json";
    const QByteArray foreign = JSONCoding::encode(record);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(foreign);
    file.close();

    recovery = std::make_unique<LibraryRecovery>(*library, preferences.path());
    recovery->restoreAndTell(notices);
    EXPECT_FALSE(edit.isIn(*library));
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_THAT(told().toStdString(), HasSubstr(path.toStdString()));
    EXPECT_THAT(told().toStdString(), HasSubstr("/home/someone/.local/share/app.tessik"));
    EXPECT_EQ(DataFile::read(path).bytes, foreign);

    // This library's own unsaved edit goes beside the preferences, and
    // everything on disk again removes only that one.
    const QUuid id = library->palettes().constLast().id;
    SyncedFile again(store->palettePath(id));
    again.breakBy(Trouble::targetGone);
    library->addSwatch(rgb(4, 4, 4), "Ours", id);
    library->flush();
    EXPECT_EQ(DataFile::read(path).bytes, foreign);
    EXPECT_TRUE(DataFile::occupied(recovery->fallbackPath()));
    again.mend();
    library->flush();
    EXPECT_FALSE(DataFile::occupied(recovery->fallbackPath()));
    EXPECT_EQ(DataFile::read(path).bytes, foreign);
}

// When neither folder takes the recovery file, a quit the user asks for asks
// back (cancel keeps the program), and a forced quit leaves a note the next
// launch tells, once.
TEST_F(LibraryRecoveryFollowsTest, NowhereToKeepAsksAtAQuitAndIsToldAfterAForcedOne) {
    UnsavedEdit edit(LibraryPart::palette);
    SyncedFile synced(edit.save(open()));
    auto recovery = std::make_unique<LibraryRecovery>(*library, preferences.path(), state.path());
    // A folder where each recovery file would go: neither folder takes it.
    ASSERT_TRUE(QDir().mkdir(recovery->path()));
    ASSERT_TRUE(QDir().mkdir(recovery->fallbackPath()));
    synced.breakBy(Trouble::targetGone);
    edit.make(*library);
    EXPECT_TRUE(recovery->isLosingEditsForTesting());

    FakeDialogs dialogs;
    dialogs.nextButton = 1; // Cancel
    EXPECT_FALSE(recovery->mayQuit(dialogs));
    ASSERT_EQ(dialogs.alerts.size(), 1);
    const std::string question = dialogs.alerts[0].informativeText.toStdString();
    EXPECT_THAT(question, HasSubstr("1 palette (Synced)"));
    EXPECT_THAT(question, HasSubstr(store->baseURL().toStdString()));
    EXPECT_THAT(question, HasSubstr(recovery->fallbackPath().toStdString()));
    EXPECT_EQ(dialogs.alerts[0].buttons, (QStringList{"Quit Anyway", "Cancel"}));
    EXPECT_EQ(dialogs.alerts[0].defaultButton, 1) << "Return must keep the edit";
    dialogs.nextButton = 0;
    EXPECT_TRUE(recovery->mayQuit(dialogs));

    recovery->keepAtForcedQuit();
    ASSERT_TRUE(DataFile::occupied(recovery->markerPath()));
    const QString fallback = recovery->fallbackPath();
    recovery.reset();
    library.reset();
    QDir().rmdir(store->baseURL() + "/recovery.json");
    QDir().rmdir(fallback);

    open();
    recovery = std::make_unique<LibraryRecovery>(*library, preferences.path(), state.path());
    recovery->restoreAndTell(notices);
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown[0].second.message, "Tessik lost changes when it last quit");
    EXPECT_THAT(told().toStdString(), HasSubstr("1 palette (Synced)"));
    EXPECT_FALSE(DataFile::occupied(recovery->markerPath()));
    recovery->restoreAndTell(notices);
    EXPECT_EQ(notices.shown.size(), 1) << "told once";
}

// A forced quit with both folders taking nothing leaves the recovery file of
// an earlier refusal as it was. The next launch brings that file back and
// says so once; what the quit could keep nowhere is told as lost only as far
// as it did not come back: nothing when the file held all of it, else the
// latest changes, by name.
TEST_F(LibraryRecoveryFollowsTest, AfterAForcedQuitWhatCameBackAndWhatDidNotAreEachToldOnce) {
    struct Case {
        LibraryPart part;
        bool laterEdit; // made after the recovery file could no longer be renewed
        const char* lost;
    };
    for (const Case& c :
         {Case{LibraryPart::palette, false, nullptr}, Case{LibraryPart::history, false, nullptr},
          Case{LibraryPart::palette, true, "latest changes to 1 palette (Synced) nowhere"},
          Case{LibraryPart::history, true, "latest changes to 1 pick nowhere"}}) {
        SCOPED_TRACE(std::string(describe(c.part)) + (c.laterEdit ? ", edited later" : ""));
        QTemporaryDir folder;
        QTemporaryDir stateFolder;
        library.reset();
        store = std::make_unique<FileStore>(folder.path());
        notices.shown.clear();
        UnsavedEdit edit(c.part);
        SyncedFile synced(edit.save(open()));
        auto recovery = std::make_unique<LibraryRecovery>(*library, preferences.path(), stateFolder.path());
        synced.breakBy(Trouble::targetGone);
        edit.make(*library);
        const QByteArray earlier = DataFile::read(recovery->path()).bytes.value_or(QByteArray());
        ASSERT_FALSE(earlier.isEmpty());

        // Neither folder takes the file from now on.
        ASSERT_TRUE(QFile::remove(recovery->path()));
        ASSERT_TRUE(QDir().mkdir(recovery->path()));
        ASSERT_TRUE(QDir().mkdir(recovery->fallbackPath()));
        if (c.laterEdit) {
            if (c.part == LibraryPart::palette)
                library->addSwatch(rgb(9, 9, 9), "Later", library->palettes().constLast().id);
            else
                library->recordPick(rgb(9, 9, 9));
            library->flush();
        }
        recovery->keepAtForcedQuit();
        ASSERT_TRUE(DataFile::occupied(recovery->markerPath()));
        const QString fallback = recovery->fallbackPath();
        recovery.reset();
        library.reset();

        // The next launch: the folders take files again, the earlier
        // recovery file is there as it was, and the synced file is back.
        ASSERT_TRUE(QDir().rmdir(store->baseURL() + "/recovery.json"));
        ASSERT_TRUE(QDir().rmdir(fallback));
        QFile file(store->baseURL() + "/recovery.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier);
        file.close();
        synced.mend();
        open();
        recovery = std::make_unique<LibraryRecovery>(*library, preferences.path(), stateFolder.path());
        recovery->restoreAndTell(notices);
        ASSERT_EQ(notices.shown.size(), 1);
        const std::string text = told().toStdString();
        EXPECT_TRUE(edit.isIn(*library));
        EXPECT_THAT(text, HasSubstr("They are back in the library and on disk now."));
        if (c.lost) {
            EXPECT_EQ(notices.shown[0].second.message, "Tessik brought back some changes it could not save");
            EXPECT_THAT(text, HasSubstr(c.lost));
            EXPECT_THAT(text, HasSubstr("Those changes are lost; what came back is from before them."));
        } else {
            EXPECT_EQ(notices.shown[0].second.message, "Tessik brought back changes it could not save");
            EXPECT_THAT(text, ::testing::Not(HasSubstr("lost")));
        }
        EXPECT_FALSE(DataFile::occupied(recovery->markerPath()));
        recovery.reset();
    }
}

// Edits refused while the library's folder was away are kept under the
// library's id, with where the folder went. Opened at its new place (a
// start with TESSIK_DATA_DIR there), the library gets them back. A start on
// the old path, where an empty folder stands now, is told that folder is not
// the library: the edits come back into the program but nothing is written
// there, and once the library is back at its path they land in it.
TEST_F(LibraryRecoveryFollowsTest, EditsKeptWhileTheFolderWasAwayComeBackWhereTheLibraryIsOpened) {
    const auto entriesOf = [](const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    for (const bool atTheNewPlace : {true, false}) {
        SCOPED_TRACE(atTheNewPlace ? "opened at its new place" : "started on the old path");
        QTemporaryDir root;
        const QString data = root.filePath("data");
        const QString moved = root.filePath("moved");
        library.reset();
        store = std::make_unique<FileStore>(data);
        const auto id = store->claimLibrary();
        ASSERT_TRUE(id);
        UnsavedEdit edit(LibraryPart::palette);
        edit.save(open());
        auto recovery = std::make_unique<LibraryRecovery>(*library, preferences.path());
        recovery->setFolderPlace([&] { return QFileInfo(moved).canonicalFilePath(); });
        ASSERT_TRUE(QDir().rename(data, moved));
        ASSERT_TRUE(QDir().mkpath(data + "/palettes")); // a sync client's
        edit.make(*library);
        ASSERT_FALSE(library->everyEditIsOnDisk());
        const QString keptIn = recovery->fallbackPath();
        EXPECT_TRUE(QFileInfo(keptIn).fileName().startsWith("recovery-" + JSONCoding::uuidText(*id) + "-"))
            << keptIn.toStdString();
        const QJsonObject record = kept(*recovery)->value("recovery").toObject();
        EXPECT_EQ(record.value("libraryID").toString(), JSONCoding::uuidText(*id));
        EXPECT_EQ(record.value("movedTo").toString(), QFileInfo(moved).canonicalFilePath());
        recovery.reset(); // killed
        library.reset();

        const LibraryAtLaunch found =
            LibraryAtLaunch::judge(preferences.path(), atTheNewPlace ? moved : data);
        EXPECT_EQ(found.keptHere, QStringList{keptIn});
        if (atTheNewPlace) {
            EXPECT_EQ(found.kind, LibraryAtLaunch::Kind::library);
            store = std::make_unique<FileStore>(moved);
        } else {
            ASSERT_EQ(found.kind, LibraryAtLaunch::Kind::away);
            EXPECT_EQ(found.id, *id);
            EXPECT_EQ(found.keptIn, keptIn);
            EXPECT_EQ(found.lastPlace, QFileInfo(moved).canonicalFilePath());
            EXPECT_TRUE(found.lastPlaceHoldsIt);
            EXPECT_EQ(found.stranger, LibraryAtLaunch::Stranger::noID);
            store = std::make_unique<FileStore>(data, FileStore::Diagnostics{}, found.id);
        }
        recovery = std::make_unique<LibraryRecovery>(open(), preferences.path());
        recovery->foundAtLaunch(found.keptHere, found.formerIDs);
        recovery->restoreAndTell(notices);
        EXPECT_TRUE(edit.isIn(*library));
        if (atTheNewPlace) {
            EXPECT_THAT(told().toStdString(), HasSubstr("back in the library and on disk now"));
            EXPECT_TRUE(edit.isOnDisk(*store));
            EXPECT_FALSE(DataFile::occupied(keptIn));
            EXPECT_TRUE(entriesOf(data + "/palettes").isEmpty());
            continue;
        }
        EXPECT_THAT(told().toStdString(), HasSubstr("not on disk yet"));
        EXPECT_THAT(told().toStdString(), HasSubstr(keptIn.toStdString()));
        EXPECT_TRUE(DataFile::occupied(keptIn));
        EXPECT_EQ(kept(*recovery)->value("recovery").toObject().value("movedTo").toString(),
                  QFileInfo(moved).canonicalFilePath())
            << "a second start on the old path would not hear where the library went";
        EXPECT_EQ(entriesOf(data), QStringList{"palettes"}) << "written into the folder at the old path";
        EXPECT_TRUE(entriesOf(data + "/palettes").isEmpty());

        // The library back in its place takes them.
        ASSERT_TRUE(QDir(data).removeRecursively());
        ASSERT_TRUE(QDir().rename(moved, data));
        library->flush();
        EXPECT_TRUE(edit.isOnDisk(*store));
        EXPECT_FALSE(DataFile::occupied(keptIn));
        EXPECT_EQ(LibraryAtLaunch::judge(preferences.path(), data).kind, LibraryAtLaunch::Kind::library);
        recovery.reset();
        library.reset();
    }
}

// Two folders that answer to one id (a copy made with `cp -a`) each keep
// their edits in a file of their own beside the preferences: a run on the
// copy neither removes the original's at quitting nor writes over it, and
// its next launch does not take it in.
TEST_F(LibraryRecoveryFollowsTest, ACopyOfTheFolderNeverRemovesWritesOverOrTakesTheOriginalsKeptEdits) {
    ASSERT_TRUE(store->claimLibrary());
    QTemporaryDir copies;
    const QString copy = copies.filePath("copy");
    std::filesystem::copy(store->baseURL().toStdString(), copy.toStdString(),
                          std::filesystem::copy_options::recursive);

    // The original keeps an edit beside the preferences (its own folder refuses it).
    UnsavedEdit original(LibraryPart::palette);
    SyncedFile synced(original.save(open()));
    auto recovery = std::make_unique<LibraryRecovery>(*library, preferences.path());
    ASSERT_TRUE(QDir().mkdir(recovery->path()));
    synced.breakBy(Trouble::targetGone);
    original.make(*library);
    const QString originals = recovery->fallbackPath();
    const QByteArray kept = DataFile::read(originals).bytes.value_or(QByteArray());
    ASSERT_FALSE(kept.isEmpty());
    recovery.reset(); // killed
    library.reset();

    // A run on the copy, with nothing to keep, quits.
    store = std::make_unique<FileStore>(copy);
    recovery = std::make_unique<LibraryRecovery>(open(), preferences.path());
    EXPECT_NE(recovery->fallbackPath(), originals);
    EXPECT_EQ(recovery->keepUnsaved(), std::nullopt);
    EXPECT_EQ(DataFile::read(originals).bytes, kept) << "the copy removed the original's kept edits";
    // It keeps an edit of its own where its folder refuses it too.
    UnsavedEdit ofCopy(LibraryPart::history);
    SyncedFile syncedCopy(ofCopy.save(*library));
    ASSERT_TRUE(QDir().mkdir(recovery->path()));
    syncedCopy.breakBy(Trouble::targetGone);
    ofCopy.make(*library);
    EXPECT_TRUE(DataFile::occupied(recovery->fallbackPath()));
    EXPECT_EQ(DataFile::read(originals).bytes, kept) << "the copy wrote over the original's kept edits";
    recovery.reset();
    library.reset();
    QDir().rmdir(copy + "/recovery.json");
    syncedCopy.mend();

    // Its next launch takes back its own edit, not the original's, and
    // removes only its own file.
    const LibraryAtLaunch found = LibraryAtLaunch::judge(preferences.path(), copy);
    EXPECT_EQ(found.kind, LibraryAtLaunch::Kind::ownLibrary);
    store = std::make_unique<FileStore>(copy);
    store->claimNewLibrary();
    recovery = std::make_unique<LibraryRecovery>(open(), preferences.path());
    recovery->foundAtLaunch(found.keptHere, found.formerIDs);
    recovery->restoreAndTell(notices);
    EXPECT_TRUE(ofCopy.isIn(*library));
    EXPECT_FALSE(original.isIn(*library));
    EXPECT_THAT(told().toStdString(), HasSubstr("on disk now"));
    EXPECT_EQ(DataFile::read(originals).bytes, kept);
    EXPECT_EQ(QDir(preferences.path()).entryList(QDir::Files), QStringList{QFileInfo(originals).fileName()});
}
