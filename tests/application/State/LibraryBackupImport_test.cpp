// A backup comes in through the library, as the settings window's Import…
// brings it: merged by id into what the library shows, never deleting, and
// on disk once the import returns.
#include "LibraryTestSupport.h"
#include "Palettes/FileStoreBackup.h"
#include "support/BackupRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QSet>

using namespace tessik;
using namespace tessik::testing;

namespace {

class LibraryBackupImport : public LibraryTest {
protected:
    QTemporaryDir otherDir;
    FileStore other{otherDir.path()};

    // The backup as the file the user picked brings it.
    FileStore::Backup throughFile(const FileStore::Backup& backup) const {
        return other.decodeBackup(other.encode(backup));
    }
};

} // namespace

TEST_F(LibraryBackupImport, ARoundTripBringsEverythingIn) {
    other.save(palette("First", 0, {palette("Child")}));
    other.save(palette("Second"));
    other.save(History({entry(rgb(1, 2, 3), at(5)), entry(rgb(4, 5, 6), at(4))}, 50));
    other.saveCustomFormatsForTesting({custom("custom-aaaaaaaa", "Mine")});
    const FileStore::Backup exported = other.exportBackup();

    Library& lib = open();
    lib.importBackup(throughFile(exported));
    EXPECT_EQ(lib.palettes(), other.loadPalettes());
    EXPECT_EQ(store->loadPalettes(), other.loadPalettes());
    EXPECT_EQ(store->loadHistory().entries, other.loadHistory().entries);
    // The empty library's limit (200) is the larger.
    EXPECT_EQ(store->loadHistory().limit, 200);
    EXPECT_EQ(store->loadCustomFormats(), other.loadCustomFormats());
    EXPECT_EQ(lib.customFormats(), other.loadCustomFormats());
}

TEST_F(LibraryBackupImport, WhatTheReaderWouldSkipIsLeftOutAndSaid) {
    // A small cap stands in for the real one, so the case needs no huge files.
    store->setMaximumFileSizeForTesting(64 * 1024);
    store->save(History({entry(rgb(0, 0, 0), at(1, 1))}, 50));
    FileStore::Backup backup;
    Palette huge = palette("Huge");
    for (int i = 0; i < 1000; ++i)
        huge.swatches.append(entry(rgb(i % 256, 0, 0), at(1)));
    Palette deep = palette("Deep");
    for (int level = 1; level <= maximumPaletteDepth; ++level)
        deep = palette("Deep", std::nullopt, {deep});
    backup.palettes = {palette("Small"), huge, deep};
    QList<Swatch> picks;
    for (int i = 0; i < 2000; ++i)
        picks.append(entry(rgb(0, i % 256, 0), at(2).addSecs(-i)));
    backup.history = History(picks, 5000);

    const FileStore::ImportNotes notes = open().importBackup(backup);
    EXPECT_EQ(notes.palettesLeftOut, (QStringList{"Huge", "Deep"}));
    EXPECT_GT(notes.historyEntriesLeftOut, 0);
    const QString message = notes.message();
    EXPECT_TRUE(message.contains("2 palettes (Huge, Deep)")) << message.toStdString();
    EXPECT_TRUE(
        message.contains(QLocale(QLocale::English).toString(notes.historyEntriesLeftOut) + " oldest picks"))
        << message.toStdString();

    // Everything written reads back: the next launch skips nothing.
    ASSERT_EQ(store->loadPalettes().size(), 1);
    EXPECT_EQ(store->loadPalettes()[0].name, "Small");
    const History history = store->loadHistory();
    EXPECT_EQ(history.entries.size(), 2001 - notes.historyEntriesLeftOut);
    EXPECT_EQ(history.entries.first().id, picks.first().id); // the newest are kept
    EXPECT_GE(history.limit, int(history.entries.size()));
    EXPECT_TRUE(FileStore::ImportNotes{}.message().isEmpty());
}

TEST_F(LibraryBackupImport, ImportingTheSameBackupTwiceChangesNothing) {
    store->save(palette("Mine"));
    store->save(History({entry(rgb(9, 9, 9), at(3))}, 200));
    const QUuid twice = QUuid::createUuid();
    FileStore::Backup backup;
    backup.palettes = {palette("Theirs", 1, {palette("Sub")})};
    backup.history = History(
        {entry(rgb(1, 1, 1), at(9), twice), entry(rgb(2, 2, 2), at(1)), entry(rgb(3, 3, 3), at(1), twice)},
        10);
    backup.customFormats = {custom("custom-11111111", "One")};
    backup.tokenSets = QList<TokenSet>{TokenSet(QUuid::createUuid(), "Web", QString("/a.css"),
                                                {DesignToken("--a", rgb(1, 2, 3), "Web")}, at(2))};
    const FileStore::Backup decoded = throughFile(backup);

    Library& lib = open();
    lib.importBackup(decoded);
    // The token set's file goes once the palette it became is on disk.
    ASSERT_TRUE(waitUntil([&] { return store->loadTokenSets().isEmpty(); }));
    const auto afterFirst = snapshot(dir.path());
    const QList<Palette> shownFirst = lib.palettes();
    lib.importBackup(decoded);
    // The palettes, picks and formats stay as they were. (The token set's
    // file comes again and stays: a set whose palette the library has is
    // kept on disk and skipped.)
    auto afterSecond = snapshot(dir.path());
    EXPECT_EQ(
        afterSecond.remove(store->tokenSetPath(decoded.tokenSets->first().id).mid(dir.path().size() + 1)), 1);
    EXPECT_EQ(afterSecond, afterFirst);
    EXPECT_EQ(lib.palettes(), shownFirst);
    // Two backup entries with one id are both kept (the filter does not grow).
    EXPECT_EQ(store->loadHistory().entries.size(), 4);
    // The token set became a palette of the library, as at launch.
    EXPECT_TRUE(lib.palette(decoded.tokenSets->first().id));
}

TEST_F(LibraryBackupImport, RecordsAreReplacedByIdAndNothingIsDeleted) {
    const QUuid shared = QUuid::createUuid();
    const Palette untouched = palette("Untouched", 0);
    store->save(untouched);
    store->save(palette("Old version", 1, {}, shared));
    store->saveCustomFormatsForTesting({custom("custom-00000001", "Kept"), custom("custom-00000002", "Old"),
                                        custom("custom-00000003", "Also kept")});
    const QUuid sameEntry = QUuid::createUuid();
    const Swatch storedEntry = entry(rgb(1, 1, 1), at(5), sameEntry);
    store->save(History({storedEntry}, 20));

    FileStore::Backup backup;
    const Palette replacement = palette("New version", 1, {palette("Grown")}, shared);
    const Palette added = palette("Added", 2);
    backup.palettes = {replacement, added};
    backup.customFormats = {custom("custom-00000002", "New"), custom("custom-00000004", "Appended")};
    const Swatch newer = entry(rgb(2, 2, 2), at(7));
    const Swatch older = entry(rgb(3, 3, 3), at(2));
    const Swatch sameDate = entry(rgb(4, 4, 4), at(5));
    backup.history = History({entry(rgb(200, 0, 0), at(6), sameEntry), newer, older, sameDate}, 30);
    Library& lib = open(20);
    lib.importBackup(backup);

    const QList<Palette> expected{untouched, replacement, added};
    EXPECT_EQ(lib.palettes(), expected);
    EXPECT_EQ(store->loadPalettes(), expected);
    QStringList formatNames;
    for (const ColorFormat& f : store->loadCustomFormats())
        formatNames.append(f.name);
    EXPECT_EQ(formatNames, (QStringList{"Kept", "New", "Also kept", "Appended"}));
    // The stored entry stays as it was; equal dates keep stored entries first.
    EXPECT_EQ(lib.history().entries, (QList<Swatch>{newer, storedEntry, sameDate, older}));
    EXPECT_EQ(store->loadHistory().entries, lib.history().entries);
    EXPECT_EQ(store->loadHistory().limit, 30);
}

TEST_F(LibraryBackupImport, AMergedHistoryKeepsEveryEntry) {
    QList<Swatch> stored, incoming;
    for (int i = 0; i < 200; ++i)
        stored.append(entry(rgb(i, 0, 0), at(20).addSecs(-i)));
    for (int i = 0; i < 50; ++i)
        incoming.append(entry(rgb(0, i, 0), at(10).addSecs(-i)));
    store->save(History(stored, 200));
    FileStore::Backup backup;
    backup.history = History(incoming, 200);
    open().importBackup(backup);
    const History merged = store->loadHistory();
    EXPECT_EQ(merged.entries.size(), 250);
    EXPECT_EQ(merged.limit, 250);
}

TEST_F(LibraryBackupImport, AnEmptyBackupStillWritesFormatsAndHistory) {
    ASSERT_FALSE(QFile::exists(store->formatsPath()));
    open().importBackup(FileStore::Backup{});
    EXPECT_EQ(QJsonDocument::fromJson(snapshot(dir.path()).value("formats.json")).array(), QJsonArray());
    EXPECT_TRUE(QFile::exists(store->historyPath()));
    EXPECT_EQ(store->loadHistory(), History({}, 200));
}

TEST_F(LibraryBackupImport, ANestedIdBecomesATopLevelPaletteToo) {
    const Palette child = palette("Child");
    store->save(palette("Parent", 0, {child}));
    FileStore::Backup backup;
    backup.palettes = {child};
    open().importBackup(backup);
    const QList<Palette> loaded = store->loadPalettes();
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_TRUE(hasFile(child.id));
    EXPECT_EQ(loaded[0].children.first().id, child.id);
}

// Two palettes of one backup share an id (a copied file, a hand-merged
// backup): both arrive, the second under an id of its own.
TEST_F(LibraryBackupImport, TwinIdsBothArrive) {
    const Palette stored = palette("Stored", 5);
    store->save(stored);
    const FileStore::Backup backup = store->decodeBackup(backupFixture("twin-ids.json"));
    ASSERT_EQ(backup.palettes.size(), 3);
    ASSERT_EQ(backup.palettes[0].id, backup.palettes[2].id);

    Library& lib = open();
    const FileStore::ImportNotes notes = lib.importBackup(backup);
    EXPECT_TRUE(notes.isEmpty()) << notes.message().toStdString();
    const QList<Palette> loaded = store->loadPalettes();
    EXPECT_EQ(lib.palettes(), loaded);
    QStringList names;
    QSet<QUuid> ids;
    for (const Palette& p : loaded) {
        names << p.name;
        ids.insert(p.id);
    }
    EXPECT_EQ(names, (QStringList{"Brand", "Other", "Brand (edited on the laptop)", "Stored"}));
    EXPECT_EQ(ids.size(), 4);
    EXPECT_EQ(loaded[0].id, backup.palettes[0].id); // the first keeps its id
    EXPECT_EQ(loaded[0].swatches[0].name, "Red");
    EXPECT_EQ(loaded[2].swatches[0].name, "Blue");
    EXPECT_EQ(loaded[2].note, "The twin");
    EXPECT_EQ(store->loadCustomFormats().size(), 1u);
    EXPECT_EQ(store->loadHistory().entries.size(), 1);

    // Importing it again replaces the same files: no third copy.
    const auto afterFirst = snapshot(dir.path());
    lib.importBackup(backup);
    EXPECT_EQ(snapshot(dir.path()), afterFirst);
}

// A custom format whose template is over 64 KiB stays out; the other formats
// and the rest of the backup arrive, and the notes say what was left out.
TEST_F(LibraryBackupImport, FormatsWithTemplatesOverTheLimitAreLeftOutAndNamed) {
    store->saveCustomFormatsForTesting({custom("custom-00000001", "Stored")});
    FileStore::Backup backup;
    backup.palettes = {palette("Theirs")};
    const ColorFormat huge("custom-00000002", "Huge", QString(7'000'000, u'x'), "Custom", false);
    const ColorFormat over("custom-00000003", "Just over", QString(21846, u'€'), "Custom", false);
    const ColorFormat atLimit("custom-00000004", "At the limit", QString(65536, u'x'), "Custom", false);
    // A stored format is not replaced by an oversized one with its id.
    const ColorFormat replacing("custom-00000001", "Replacing", QString(70000, u'z'), "Custom", false);
    backup.customFormats = {huge, custom("custom-00000005", "Fine"), over, atLimit, replacing};

    const FileStore::ImportNotes notes = open().importBackup(throughFile(backup));
    EXPECT_EQ(notes.customFormatsTooLarge, (QStringList{"Huge", "Just over", "Replacing"}));
    EXPECT_EQ(notes.message(), "Left out 3 custom formats (Huge, Just over, Replacing) because a format’s "
                               "template may be at most 64 KB.");
    std::vector<QString> kept;
    for (const ColorFormat& f : store->loadCustomFormats())
        kept.push_back(f.name);
    EXPECT_EQ(kept, (std::vector<QString>{"Stored", "Fine", "At the limit"}));
    EXPECT_EQ(store->loadPalettes().size(), 1);
}
