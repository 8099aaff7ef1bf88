/*
 * Drives the export and import of backups through BackupFlow, with fake dialogs, a fake save
 * panel, defaults kept in memory and a clock moved by hand. Most import tests build a
 * FileStore::Backup, write it with the store's own encoder, import the file, and then compare the
 * library and the returned message. That message is the flow's report to the user: text after
 * success or failure, and no value after a cancel. Edits wait in a save delay before they reach
 * the disk, so several tests check what happens to one that is still waiting.
 */
#include "SettingsWindow/BackupFlow.h"

#include "Foundation/ManualClock.h"
#include "Palettes/FileStoreBackup.h"
#include "Platform/Dialogs.h"
#include "Platform/FakeDialogs.h"
#include "Platform/FakeSaveFilePanel.h"
#include "Platform/SaveFilePanel.h"
#include "Platform/UserDefaults.h"
#include "Platform/UserDefaultsMemory.h"
#include "Settings/AppSettings.h"
#include "application/State/LibraryTestSupport.h"
#include "application/State/UnsavedEdit.h"
#include "application/State/UnwritableFiles.h"

#include <QTimeZone>
#include <sys/stat.h>

namespace tessik::testing {
namespace {

// A recent pick with a new id, whose colour and date follow minute, so picks made in a loop differ
// in both. Minute 249 gives red 249 at 04:09; the remainder keeps red in range from 256 on.
Swatch pick(int minute) {
    return Swatch(QUuid::createUuid(), rgb(minute % 256, 20, 30), "", "",
                  QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).addSecs(minute * 60));
}

// A palette with a single swatch. Both get new ids on each call, so an imported one cannot be
// confused with one already in the library.
Palette made(const QString& name) {
    const QDateTime at(QDate(2025, 1, 2), QTime(8, 0), Qt::UTC);
    return Palette(QUuid::createUuid(), name, "", {Swatch(QUuid::createUuid(), rgb(1, 2, 3), "", "", at)}, {},
                   at, at, std::nullopt, std::nullopt);
}

TokenSet tokenSet(const QString& name) {
    return TokenSet(QUuid::createUuid(), name, std::nullopt, {DesignToken("--brand", rgb(200, 10, 10), name)},
                    QDateTime::currentDateTimeUtc());
}

class BackupFlowTest : public LibraryTest {
protected:
    // The order of these three matters: members are built as declared, and each needs the one
    // before it.
    std::shared_ptr<MemoryDefaultsStorage> storage = std::make_shared<MemoryDefaultsStorage>();
    UserDefaults defaults{storage, QStringLiteral("app.tessik")};
    AppSettings settings{defaults};
    QTemporaryDir files;
    FakeDialogs dialogs;
    FakeSaveFilePanel savePanel;

    void SetUp() override {
        Dialogs::setSharedForTesting(&dialogs);
        SaveFilePanel::setSharedForTesting(&savePanel);
        open();
    }
    void TearDown() override {
        Dialogs::setSharedForTesting(nullptr);
        SaveFilePanel::setSharedForTesting(nullptr);
    }

    // Built anew for each call, because one test replaces the library in every row and a kept flow
    // would be left with the old one.
    BackupFlow flow() { return BackupFlow(*library, settings, clock); }

    // A backup file made by another store.
    QString backupFile(const FileStore::Backup& backup, const QString& name = QStringLiteral("backup.json")) {
        // Opening for writing empties an earlier file, so loops can reuse the default name. The
        // file is closed, and so complete, by the time the caller has the path.
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(store->encode(backup));
        return path;
    }
};

TEST_F(BackupFlowTest, ProposedNameTakesTheDateInUTC) {
    // 23:30 on the 14th five hours west of UTC is 04:30 on the 15th in UTC.
    const ManualClock evening(QDateTime(QDate(2025, 3, 14), QTime(23, 30), QTimeZone(-5 * 3600)));
    // The panel was given no path, which plays a cancel. It still notes the request, so the
    // proposed name can be checked.
    EXPECT_EQ(BackupFlow(*library, settings, evening).exportBackup(), std::nullopt); // cancelled: no message
    ASSERT_EQ(savePanel.requests.size(), 1);
    EXPECT_EQ(savePanel.requests[0].proposedName, "Tessik backup 2025-03-15.json");
    EXPECT_EQ(savePanel.requests[0].nameFilters, QStringList{"JSON (*.json)"});
}

TEST_F(BackupFlowTest, ExportWritesEveryPendingEditAndSaysWhere) {
    const Palette added = library->addPalette("Waiting"); // still in the save delay
    const QString path = files.filePath("Tessik backup 2025-01-31.json");
    savePanel.nextPath = path;
    // The message gives the file's name without its folder.
    EXPECT_EQ(flow().exportBackup(), "Saved to Tessik backup 2025-01-31.json.");

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const FileStore::Backup written = store->decodeBackup(file.readAll());
    // The new palette had not reached the library's own files when the export began, so an export
    // that merely copied those files would lack it.
    ASSERT_TRUE(std::any_of(written.palettes.cbegin(), written.palettes.cend(),
                            [&](const Palette& p) { return p.id == added.id; }));
}

TEST_F(BackupFlowTest, FailedExportLeavesNoFile) {
    // A folder that cannot hold the file (a plain file stands in its place).
    QFile blocker(files.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString message = flow().exportTo(files.filePath("blocker/backup.json"));
    EXPECT_TRUE(message.startsWith("Export failed: ")) << message.toStdString();
    EXPECT_GT(message.size(), QString("Export failed: ").size());
    // Hidden files are listed too, so a temporary file left behind by a broken-off write would
    // show.
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"blocker"});
}

// Token sets count as palettes in the message, because each becomes a linked palette: 1 palette
// and 2 token sets give "Imported 3 palettes".
TEST_F(BackupFlowTest, ImportMessagesCountPalettesAndTokenSets) {
    struct Case {
        int palettes;
        int tokenSets; // -1: no "tokenSets" key
        int picks;
        QString message;
    };
    const Case cases[] = {
        {3, -1, 1, "Imported 3 palettes and 1 recent picks."},
        {3, 0, 1, "Imported 3 palettes and 1 recent picks."},
        {1, 2, 0, "Imported 3 palettes and 0 recent picks."},
        {1, -1, 2, "Imported 1 palette and 2 recent picks."},
    };
    for (const Case& c : cases) {
        FileStore::Backup backup;
        for (int i = 0; i < c.palettes; ++i)
            backup.palettes.append(made(QStringLiteral("P%1").arg(i)));
        // Zero still sets the list, so the file carries an empty one. That is different input from
        // a file without the key, yet must give the same message.
        if (c.tokenSets >= 0) {
            backup.tokenSets = QList<TokenSet>{};
            for (int i = 0; i < c.tokenSets; ++i)
                backup.tokenSets->append(tokenSet(QStringLiteral("T%1").arg(i)));
        }
        for (int i = 0; i < c.picks; ++i)
            backup.history.entries.append(pick(i));
        dialogs.nextFiles = {QUrl::fromLocalFile(backupFile(backup))};
        EXPECT_EQ(flow().importBackup(), c.message);
        for (const Palette& p : backup.palettes)
            EXPECT_TRUE(library->palette(p.id)) << c.message.toStdString();
        // A token set keeps its id when it becomes a palette, which is how it is found here.
        if (backup.tokenSets)
            for (const TokenSet& set : *backup.tokenSets)
                EXPECT_TRUE(library->palette(set.id)) << "token set became a linked palette";
    }
    EXPECT_EQ(dialogs.panels.constLast().nameFilters, QStringList{"JSON (*.json)"});
}

TEST_F(BackupFlowTest, ImportSaysWhichFormatsWereTooLargeAndKeepsTheRest) {
    FileStore::Backup backup;
    backup.palettes = {made("P0"), made("P1")};
    // The first template is far over the 64 KB limit, so that format alone is left out, by name,
    // and the rest of the file still goes in.
    backup.customFormats = {ColorFormat("custom-00000001", "Huge", QString(7'000'000, u'x'), "Custom", false),
                            ColorFormat("custom-00000002", "Fine", "{hex}", "Custom", false)};
    backup.history.entries = {pick(1)};
    EXPECT_EQ(
        flow().importFrom(backupFile(backup)),
        "Imported 2 palettes and 1 recent picks. Left out 1 custom format (Huge) because a format’s template "
        "may be at most 64 KB.");
    ASSERT_EQ(library->customFormats().size(), 1u);
    EXPECT_EQ(library->customFormats()[0].name, "Fine");
    EXPECT_EQ(library->palettes().size(), 2);
}

TEST_F(BackupFlowTest, ImportSaysHowManyNamesItShortened) {
    // Used for four names, one each on a palette, its swatch, a custom format and a recent pick.
    // Each is cut to 1024 characters, and the message counts them together as 4.
    const QString huge(3'000'000, u'n');
    FileStore::Backup backup;
    backup.palettes = {made(huge)};
    backup.palettes[0].swatches.mutableAt(0).name = huge;
    backup.customFormats = {ColorFormat("custom-00000001", huge, "{hex}", "Custom", false)};
    backup.history.entries = {pick(1)};
    backup.history.entries[0].name = huge;
    EXPECT_EQ(
        flow().importFrom(backupFile(backup)),
        "Imported 1 palette and 1 recent picks. 4 names were too long to show whole and were shortened.");
    EXPECT_EQ(library->palettes().at(0).name.size(), 1024);
    EXPECT_EQ(library->palettes().at(0).swatches[0].name.size(), 1024);
    EXPECT_EQ(library->customFormats().at(0).name.size(), 1024u);
    EXPECT_EQ(library->history().entries.at(0).name.size(), 1024);
}

TEST_F(BackupFlowTest, NonBackupJsonFailsAndReloadsNothing) {
    library->addPalette("Kept");
    const QList<Palette> before = library->palettes();
    // This undo step is the witness: a completed import forgets undo, so a step that survives
    // shows that the library was left alone.
    ASSERT_TRUE(library->undoManager().canUndo());
    const QString path = files.filePath("other.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Well-formed JSON without a backup's contents, so it is the shape that is refused and not the
    // syntax.
    file.write(R"({"name": "not a backup"})");
    file.close();

    const QString message = flow().importFrom(path);
    EXPECT_EQ(message, "Import failed: The data couldn't be read because it isn't in the correct format.");
    EXPECT_EQ(library->palettes(), before);
    EXPECT_TRUE(library->undoManager().canUndo()) << "nothing was reloaded";
}

TEST_F(BackupFlowTest, LongerHistoryRaisesTheLimitOnly) {
    FileStore::Backup backup;
    for (int i = 0; i < 250; ++i)
        backup.history.entries.append(pick(i));
    backup.history.limit = 250;
    const QString path = backupFile(backup);

    // 200 is below the file's 250, so the limit rises to 250 and no pick is cut off.
    settings.setHistoryLimit(200);
    flow().importFrom(path);
    EXPECT_EQ(settings.historyLimit(), 250);
    EXPECT_EQ(library->history().entries.size(), 250);

    // 500 already has room for all 250 picks, and an import must not lower what the user has set.
    settings.setHistoryLimit(500);
    flow().importFrom(path);
    EXPECT_EQ(settings.historyLimit(), 500);
}

TEST_F(BackupFlowTest, ImportForgetsUndoAndKeepsAnEditStillWaitingToBeSaved) {
    const Palette edited = library->addPalette("Before");
    clock.advance(2000); // saved, and out of the coalescing window
    library->updatePalette(edited.id, "Rename", std::nullopt, [](Palette& p) { p.name = "After"; });
    clock.advance(100); // 0.1 s later, the rename still waits in the save delay
    ASSERT_TRUE(library->hasPendingSaves());

    FileStore::Backup backup;
    backup.palettes.append(made("Imported"));
    EXPECT_EQ(flow().importFrom(backupFile(backup)), "Imported 1 palette and 0 recent picks.");

    // The rename was not on disk when the import began. Reloading the files without writing it
    // first would bring back "Before".
    EXPECT_EQ(library->palette(edited.id)->name, "After");
    EXPECT_TRUE(library->palette(backup.palettes[0].id));
    EXPECT_FALSE(library->undoManager().canUndo());
    EXPECT_FALSE(library->undoManager().canRedo());
    // The next edit starts a step of its own: nothing coalesces across the import.
    library->updatePalette(edited.id, "Rename", QStringLiteral("rename"),
                           [](Palette& p) { p.name = "Again"; });
    // One undo leads to "After" and not to "Before", so the step holds the new edit alone.
    library->undoManager().undo();
    EXPECT_EQ(library->palette(edited.id)->name, "After");
}

TEST_F(BackupFlowTest, UnreadableChoicesFailAtOnce) {
    const QString fifo = files.filePath("pipe.json");
    // Opening a pipe for reading normally waits until something opens it for writing. Nothing does
    // here, so the import must refuse it without waiting.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString message = flow().importFrom(fifo); // would block for ever on a plain read
    EXPECT_TRUE(message.startsWith("Import failed: The file “pipe.json” couldn’t be opened"))
        << message.toStdString();
    EXPECT_EQ(flow().importFrom(files.filePath("gone.json")),
              "Import failed: The file “gone.json” couldn’t be opened because there is no such file.");

    dialogs.nextFiles = {};
    EXPECT_EQ(flow().importBackup(), std::nullopt); // cancelled
}

// What the library shows but cannot write (a palette, the history or the
// custom formats whose link leads nowhere or to a folder, or a palette on a
// full disk) is in a backup exported meanwhile, stays in the library through
// a backup import, and is in its file once the file takes writes again.
TEST_F(BackupFlowTest, WhatCannotBeWrittenIsBackedUpOutlivesAnImportAndLandsLater) {
    struct Case {
        LibraryPart part;
        Trouble trouble;
    };
    const Case cases[] = {
        {LibraryPart::palette, Trouble::targetGone},     {LibraryPart::palette, Trouble::targetReplaced},
        {LibraryPart::palette, Trouble::diskFull},       {LibraryPart::history, Trouble::targetGone},
        {LibraryPart::history, Trouble::targetReplaced}, {LibraryPart::formats, Trouble::targetGone},
        {LibraryPart::formats, Trouble::targetReplaced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(describe(c.part)) + ", " + describe(c.trouble));
        QTemporaryDir folder;
        // The library goes before the store it works on. Both are made anew in a fresh folder, so
        // one row's broken file cannot affect the next.
        library.reset();
        store = std::make_unique<FileStore>(folder.path());
        Library& lib = open();
        // The order of steps matters: the part is saved while its file still works, then the file
        // is broken, and only then is the edit made. The library thus shows something that its
        // file does not hold.
        UnsavedEdit edit(c.part);
        const QString file = edit.save(lib);
        SyncedFile synced(file);
        synced.breakBy(c.trouble);
        edit.make(lib);
        ASSERT_FALSE(lib.everyEditIsOnDisk());

        EXPECT_TRUE(edit.isIn(lib.backup())) << "exported";

        FileStore::Backup backup;
        backup.palettes.append(made("Imported"));
        backup.history.entries.append(pick(3));
        backup.customFormats.push_back(ColorFormat("custom-0000000c", "Imported", "{hsl}", "Custom", false));
        // One file that takes no writes does not fail the import, and the message is the usual
        // one.
        EXPECT_EQ(flow().importFrom(backupFile(backup)), "Imported 1 palette and 1 recent picks.");
        EXPECT_TRUE(edit.isIn(lib)) << "after the import";
        EXPECT_TRUE(lib.palette(backup.palettes[0].id));
        EXPECT_FALSE(lib.everyEditIsOnDisk());

        synced.mend();
        // The library tries the waiting writes again, now that the file takes them.
        lib.flush();
        EXPECT_TRUE(lib.everyEditIsOnDisk());
        EXPECT_TRUE(edit.isOnDisk(*store));
        // The imported pick must be stored as well as the edit. In the history rows both belong to
        // the same history, so neither may push out the other.
        const History stored = store->loadHistory();
        EXPECT_TRUE(std::any_of(stored.entries.cbegin(), stored.entries.cend(),
                                [&](const Swatch& s) { return s.id == backup.history.entries[0].id; }));
        // A save that moved a new file over this path would leave a plain file in place of the
        // link.
        EXPECT_TRUE(QFileInfo(file).isSymLink()) << "the link stays";
        // Closed here because folder deletes its directory at the end of the row, and the library
        // should not outlast it.
        library.reset();
    }
}

} // namespace
} // namespace tessik::testing
