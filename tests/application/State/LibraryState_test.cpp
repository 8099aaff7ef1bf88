// Loading, the starter palette, legacy token sets, the delayed save and the
// custom formats.
#include "LibraryTestSupport.h"

#include "Palettes/SevrantaPalette.h"

#include <QSignalSpy>
#include <deque>
#include <functional>

using namespace tessik;
using namespace tessik::testing;

namespace {

Palette made(const QString& name, std::optional<qint64> sortIndex = std::nullopt) {
    const QDateTime at = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    return Palette(QUuid::createUuid(), name, QString(), {}, {}, at, at, std::nullopt, sortIndex);
}

struct Flag {
    bool value = false;
    int writes = 0;
    Library::StarterFlag starter() {
        return {[this] { return value; },
                [this] {
                    value = true;
                    ++writes;
                }};
    }
};

} // namespace

TEST_F(LibraryTest, LoadsWithTheGivenHistoryLimitAndKeepsSurplusEntries) {
    History stored({}, 200);
    for (int i = 0; i < 80; ++i)
        stored.add(rgb(i, 0, 0));
    store->save(stored);
    Palette second = made("Second", 1);
    Palette first = made("First", 0);
    store->save(second);
    store->save(first);

    Library& lib = open(50);
    EXPECT_EQ(lib.history().limit, 50);
    EXPECT_EQ(lib.history().entries.size(), 80);
    ASSERT_EQ(lib.palettes().size(), 2);
    EXPECT_EQ(lib.palettes()[0].name, "First");
    EXPECT_FALSE(lib.hasPendingSaves());

    lib.recordPick(rgb(255, 255, 255)); // the next pick trims
    EXPECT_EQ(lib.history().entries.size(), 50);
}

TEST_F(LibraryTest, StarterPaletteIsOfferedOncePerUser) {
    Flag flag;
    Library& lib = open(200, flag.starter());
    ASSERT_EQ(lib.palettes().size(), 1);
    const Palette starter = lib.palettes()[0];
    EXPECT_EQ(starter.name, "Sevranta");
    EXPECT_TRUE(flag.value);
    EXPECT_EQ(lib.undoManager().undoActionName(), "Restore Sevranta");
    EXPECT_FALSE(hasFile(starter.id));
    clock.advance(400);
    EXPECT_TRUE(hasFile(starter.id));

    lib.deletePalette(starter.id);
    Library& again = open(200, flag.starter());
    EXPECT_TRUE(again.palettes().isEmpty());
    EXPECT_FALSE(again.undoManager().canUndo());
    EXPECT_EQ(flag.writes, 1);
}

TEST_F(LibraryTest, StarterPaletteNameMatchesCaseSensitively) {
    struct Case {
        QString existing;
        qsizetype expectedCount;
    };
    for (const Case& c : {Case{"Sevranta", 1}, Case{"sevranta", 2}}) {
        for (const Palette& p : store->loadPalettes())
            store->deletePalette(p.id);
        store->save(made(c.existing, 0));
        Flag flag;
        Library& lib = open(200, flag.starter());
        EXPECT_TRUE(flag.value) << c.existing.toStdString();
        EXPECT_EQ(lib.palettes().size(), c.expectedCount) << c.existing.toStdString();
        EXPECT_EQ(lib.palettes()[0].name, c.expectedCount == 2 ? "Sevranta" : c.existing);
        library.reset();
    }
}

TEST_F(LibraryTest, LegacyTokenSetsBecomeLinkedPalettesUnlessTheIdIsTaken) {
    QFile::copy(data("legacy-token-set.json"),
                store->tokenSetPath(QUuid("5A1B2C3D-0000-4000-8000-000000000001")));
    const auto sets = store->loadTokenSets();
    ASSERT_EQ(sets.size(), 1);
    const QUuid id = sets[0].id;

    Library& lib = open();
    ASSERT_EQ(lib.palettes().size(), 1);
    EXPECT_EQ(lib.palettes()[0].id, id);
    EXPECT_EQ(lib.palettes()[0].name, "Legacy Brand");
    EXPECT_EQ(lib.palettes()[0].sourcePath, std::optional<QString>("/nonexistent/legacy.css"));
    EXPECT_FALSE(lib.undoManager().canUndo());
    clock.advance(400);
    EXPECT_TRUE(hasFile(id));
    EXPECT_TRUE(store->loadTokenSets().isEmpty()); // once its palette is on disk

    // A set whose id names a palette stays on disk and is skipped every time.
    store->save(sets[0]);
    for (int start = 0; start < 2; ++start) {
        Library& next = open();
        EXPECT_EQ(next.palettes().size(), 1);
        EXPECT_EQ(store->loadTokenSets().size(), 1);
    }
}

TEST_F(LibraryTest, UndoingTheFirstStartStarterPaletteKeepsMigratedTokenSets) {
    // The token set's own file is gone once it became a palette, so undoing
    // the starter palette must not take the converted palette with it.
    QFile::copy(data("legacy-token-set.json"),
                store->tokenSetPath(QUuid("5A1B2C3D-0000-4000-8000-000000000001")));
    const QUuid legacy = store->loadTokenSets().at(0).id;
    Flag flag;
    Library& lib = open(200, flag.starter());
    ASSERT_EQ(lib.palettes().size(), 2);
    EXPECT_EQ(lib.palettes()[0].name, "Sevranta");
    EXPECT_EQ(lib.palettes()[1].id, legacy);
    EXPECT_EQ(lib.undoManager().undoActionName(), "Restore Sevranta");

    lib.undoManager().undo();
    ASSERT_EQ(lib.palettes().size(), 1);
    EXPECT_EQ(lib.palettes()[0].id, legacy);
    clock.advance(400);
    EXPECT_TRUE(hasFile(legacy));
}

TEST_F(LibraryTest, ABurstOfEditsIsWrittenOnce04sAfterTheLastOne) {
    Library& lib = open();
    const Palette p = lib.addPalette("Blues");
    clock.advance(400);
    ASSERT_TRUE(hasFile(p.id));
    forget(p.id);
    const int before = flushes();

    for (int i = 0; i < 5; ++i) { // each change restarts the delay (within 2 s of the first)
        lib.addSwatch(rgb(0, 0, 25 * i), QString(), p.id);
        clock.advance(300);
    }
    EXPECT_FALSE(hasFile(p.id));
    EXPECT_EQ(flushes(), before);
    clock.advance(99);
    EXPECT_FALSE(hasFile(p.id));
    clock.advance(1);
    EXPECT_TRUE(hasFile(p.id));
    EXPECT_EQ(flushes(), before + 1);
    EXPECT_EQ(store->loadPalettes()[0].swatches.size(), 5);

    forget(p.id);
    clock.advance(5000);
    EXPECT_FALSE(hasFile(p.id)); // nothing was left to write
    EXPECT_EQ(flushes(), before + 1);
}

TEST_F(LibraryTest, AStreamOfEditsIsWrittenNoLaterThan2sAfterTheFirstUnsavedOne) {
    Library& lib = open();
    const Palette p = lib.addPalette("Stream");
    clock.advance(400);
    forget(p.id);

    // An edit every 0.1 s for 5 s never leaves a 0.4 s quiet period.
    const QDateTime start = clock.now();
    std::optional<QDateTime> firstWrite;
    qsizetype writtenAtFirstWrite = 0;
    for (int i = 0; i < 50; ++i) {
        lib.addSwatch(rgb(i, 0, 0), QString(), p.id);
        clock.advance(100);
        if (!firstWrite && hasFile(p.id)) {
            firstWrite = clock.now();
            writtenAtFirstWrite = store->loadPalettes()[0].swatches.size();
        }
        // Whatever is on disk never lags more than 2 s behind the edits.
        if (hasFile(p.id)) {
            const qsizetype behind = (i + 1) - store->loadPalettes()[0].swatches.size();
            EXPECT_LE(behind, 20) << "after edit " << i;
        }
    }
    ASSERT_TRUE(firstWrite.has_value());
    EXPECT_LE(start.msecsTo(*firstWrite), 2000);
    EXPECT_GE(writtenAtFirstWrite, 1);

    clock.advance(400); // the quiet period after the last edit still writes the rest
    EXPECT_EQ(store->loadPalettes()[0].swatches.size(), 50);
}

TEST_F(LibraryTest, OnlyChangedTopLevelPalettesAndTheHistoryAreWritten) {
    Library& lib = open();
    const Palette a = lib.addPalette("A");
    const Palette b = lib.addPalette("B");
    const Palette child = lib.addPalette("Child", a.id);
    clock.advance(400);
    forget(a.id);
    forget(b.id);

    lib.addSwatch(rgb(1, 2, 3), "x", child.id);
    lib.recordPick(rgb(9, 9, 9));
    clock.advance(400);
    EXPECT_TRUE(hasFile(a.id));
    EXPECT_FALSE(hasFile(b.id));
    EXPECT_EQ(store->loadHistory().entries.size(), 1);
}

TEST_F(LibraryTest, APaletteDeletedBeforeTheFlushWritesNoFile) {
    Library& lib = open();
    const Palette p = lib.addPalette("Short-lived");
    lib.deletePalette(p.id);
    clock.advance(400);
    EXPECT_FALSE(hasFile(p.id));
    EXPECT_FALSE(lib.hasPendingSaves());
}

TEST_F(LibraryTest, FlushOnDemandAndAtExitWritesPendingChanges) {
    Library& lib = open();
    const Palette p = lib.addPalette("Quick");
    lib.recordPick(rgb(1, 1, 1));
    lib.flush();
    EXPECT_TRUE(hasFile(p.id));
    EXPECT_EQ(store->loadHistory().entries.size(), 1);
    EXPECT_FALSE(lib.hasPendingSaves());

    // Quitting within 0.4 s of an edit still writes it.
    lib.updatePalette(p.id, "Rename Palette", std::nullopt, [](Palette& x) { x.name = "Renamed"; });
    library.reset();
    ASSERT_EQ(store->loadPalettes().size(), 1);
    EXPECT_EQ(store->loadPalettes()[0].name, "Renamed");
}

TEST_F(LibraryTest, AFailedSaveStaysPendingAndIsRetried) {
    Library& lib = open();
    const Palette p = lib.addPalette("Keep me");
    const QString folder = store->palettesFolder();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QDir(dir.path()).mkpath("history.json"); // a folder where the file belongs

    lib.recordPick(rgb(5, 5, 5));
    clock.advance(400);
    EXPECT_FALSE(hasFile(p.id));
    EXPECT_TRUE(lib.hasPendingSaves());

    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir(dir.filePath("history.json")).removeRecursively());
    // The next change to something else writes the failed records too.
    const Palette other = lib.addPalette("Other");
    clock.advance(400);
    EXPECT_TRUE(hasFile(p.id));
    EXPECT_TRUE(hasFile(other.id));
    EXPECT_EQ(store->loadHistory().entries.size(), 1);
    EXPECT_FALSE(lib.hasPendingSaves());

    // And at exit.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    lib.updatePalette(p.id, "Rename Palette", std::nullopt, [](Palette& x) { x.name = "Late"; });
    lib.flush();
    EXPECT_TRUE(lib.hasPendingSaves());
    ASSERT_TRUE(QDir().mkpath(folder));
    library.reset();
    EXPECT_TRUE(hasFile(p.id));
}

// An edit still in the save delay is written first, not dropped by the reload.
TEST_F(LibraryTest, ReloadFromStoreTakesTheStoredStateAndForgetsUndo) {
    Library& lib = open(50);
    lib.addPalette("Not yet written");
    store->save(History({}, 120));
    store->save(made("Stored", 0));
    QSignalSpy spy(&lib, &Library::palettesChanged);

    lib.reloadFromStoreForTesting();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(lib.history().limit, 120);
    ASSERT_EQ(lib.palettes().size(), 2);
    EXPECT_EQ(lib.palettes()[0].name, "Stored");
    EXPECT_EQ(lib.palettes()[1].name, "Not yet written");
    EXPECT_TRUE(lib.everyEditIsOnDisk());
    EXPECT_FALSE(lib.undoManager().canUndo());
    EXPECT_FALSE(lib.undoManager().canRedo());
}

TEST_F(LibraryTest, HistoryLimitIsSavedWithoutTrimming) {
    Library& lib = open();
    for (int i = 0; i < 5; ++i)
        lib.recordPick(rgb(i, i, i));
    clock.advance(400);
    lib.setHistoryLimit(2);
    EXPECT_EQ(lib.history().entries.size(), 5);
    EXPECT_FALSE(lib.undoManager().canUndo());
    clock.advance(400);
    EXPECT_EQ(store->loadHistory().limit, 2);
    EXPECT_EQ(store->loadHistory().entries.size(), 5);
}

TEST_F(LibraryTest, CustomFormatsAreSavedAtOnceInPlace) {
    Library& lib = open();
    const ColorFormat a{"custom-aaaaaaaa", "A", "{hex}", "Custom", false};
    const ColorFormat b{"custom-bbbbbbbb", "B", "{HEX}", "Custom", false};
    lib.saveCustomFormat(a);
    lib.saveCustomFormat(b);
    ColorFormat renamed = a;
    renamed.name = "A2";
    lib.saveCustomFormat(renamed);
    lib.waitForWritesForTesting(); // handed to the writer at once, without the save delay
    ASSERT_EQ(store->loadCustomFormats().size(), 2);
    EXPECT_EQ(store->loadCustomFormats()[0], renamed);
    EXPECT_EQ(lib.format("custom-aaaaaaaa"), renamed);

    lib.deleteCustomFormat("custom-aaaaaaaa");
    lib.waitForWritesForTesting();
    EXPECT_FALSE(timer->isPending());
    EXPECT_EQ(store->loadCustomFormats(), std::vector<ColorFormat>{b});
    EXPECT_FALSE(lib.undoManager().canUndo());

    // Unknown ids fall back to hex; a custom format never shadows a built-in.
    EXPECT_EQ(lib.format("no-such-format"), ColorFormat::hex());
    lib.saveCustomFormat(ColorFormat{"css-rgb", "Mine", "{hex}", "Custom", false});
    EXPECT_EQ(lib.format("css-rgb"), *ColorFormat::builtIn("css-rgb"));
}

TEST_F(LibraryTest, LookupsFindSubPalettesAtAnyDepth) {
    Library& lib = open();
    const Palette top = lib.addPalette("Top");
    const Palette mid = lib.addPalette("Mid", top.id);
    const Palette deep = lib.addPalette("Deep", mid.id);
    EXPECT_EQ(lib.palette(deep.id)->name, "Deep");
    EXPECT_EQ(lib.rootPalette(deep.id)->id, top.id);
    EXPECT_EQ(lib.rootPalette(top.id)->id, top.id);
    EXPECT_FALSE(lib.palette(QUuid::createUuid()));
}

// At launch the library can start empty while its files are still being
// read. Edits made meanwhile (a pick, a colour added to a palette, a palette
// made from the popover, a custom format) must neither be lost when the
// contents arrive nor write over the files before they are read.
TEST_F(LibraryTest, EditsBeforeTheContentsArriveAreMadeOnTheLoadedLibraryInOrder) {
    History stored({}, 200);
    stored.add(rgb(1, 1, 1));
    store->save(stored);
    Palette brand = made("Brand", 0);
    brand.swatches.append(
        Swatch(QUuid::createUuid(), rgb(9, 9, 9), QStringLiteral("Ink"), {}, brand.createdAt));
    store->save(brand);
    ColorFormat storedFormat = ColorFormat::newCustom();
    storedFormat.name = QStringLiteral("Stored");
    store->saveCustomFormatsForTesting({storedFormat});

    Flag flag;
    Library& lib = open(200, flag.starter(), true);
    EXPECT_FALSE(lib.isLoaded());
    EXPECT_TRUE(lib.palettes().isEmpty());
    QStringList order;
    lib.whenLoaded([&] { order << QStringLiteral("first action"); });

    lib.recordPick(rgb(2, 2, 2));
    lib.nameLatestHistoryEntry(rgb(2, 2, 2), QStringLiteral("Named"));
    const Swatch intoBrand = lib.addSwatch(rgb(3, 3, 3), QStringLiteral("Added"), brand.id);
    const Palette fresh = lib.addPalette(QStringLiteral("Brand")); // named like a palette not yet loaded
    const Swatch intoFresh = lib.addSwatch(rgb(4, 4, 4), {}, fresh.id);
    ColorFormat mine = ColorFormat::newCustom();
    mine.name = QStringLiteral("Mine");
    lib.saveCustomFormat(mine);
    lib.whenLoaded([&] {
        order << QStringLiteral("second action");
        EXPECT_EQ(library->history().entries.size(), 2); // the edits before it are in
    });
    // Nothing on screen changed, nothing was written and nothing waits to be.
    EXPECT_TRUE(lib.palettes().isEmpty());
    EXPECT_TRUE(lib.history().entries.isEmpty());
    EXPECT_FALSE(lib.hasPendingSaves());
    lib.flush();
    EXPECT_EQ(store->loadHistory().entries.size(), 1);
    EXPECT_EQ(store->loadCustomFormats().size(), 1u);
    EXPECT_EQ(store->loadPalettes().size(), 1);

    QSignalSpy loaded(&lib, &Library::loaded);
    QSignalSpy palettesChanged(&lib, &Library::palettesChanged);
    lib.adoptForTesting(store->loadContents());
    EXPECT_TRUE(lib.isLoaded());
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_GE(palettesChanged.count(), 1);
    EXPECT_EQ(order, (QStringList{QStringLiteral("first action"), QStringLiteral("second action")}));

    ASSERT_EQ(lib.history().entries.size(), 2);
    EXPECT_EQ(lib.history().entries[0].color, rgb(2, 2, 2));
    EXPECT_EQ(lib.history().entries[0].name, QStringLiteral("Named"));
    EXPECT_EQ(top(brand.id).swatches.size(), 2);
    EXPECT_EQ(top(brand.id).swatches[1], intoBrand);
    ASSERT_TRUE(lib.palette(fresh.id).has_value());
    EXPECT_EQ(lib.palette(fresh.id)->name, QStringLiteral("Brand 2"));
    ASSERT_EQ(lib.palette(fresh.id)->swatches.size(), 1);
    EXPECT_EQ(lib.palette(fresh.id)->swatches[0], intoFresh);
    ASSERT_EQ(lib.customFormats().size(), 2u);
    EXPECT_EQ(lib.customFormats()[1].name, QStringLiteral("Mine"));
    // The built-in palette is offered on the loaded library, as at any launch.
    EXPECT_TRUE(lib.hasStarterPalette());
    EXPECT_EQ(flag.writes, 1);

    // Now written like any edit; a second adopt changes nothing.
    lib.flush();
    EXPECT_EQ(store->loadHistory().entries.size(), 2);
    EXPECT_EQ(store->loadCustomFormats().size(), 2u);
    lib.adoptForTesting({});
    EXPECT_EQ(lib.history().entries.size(), 2);
    EXPECT_EQ(loaded.count(), 1);
}

// A large library goes in over several turns of the event loop. The test
// holds the turns and runs them one by one: the contents are in from the
// first, the views hear of them one signal a turn, and what waited for the
// library runs once each, in order, one a turn, behind which everything that
// comes during the adoption waits.
TEST_F(LibraryTest, AnAdoptionInSlicesRunsWhatWaitedOnceEachInOrderAfterTheContentsAreIn) {
    Palette brand = made("Brand", 0);
    store->save(brand);
    std::deque<std::function<void()>> slices;
    Library& lib = openInSlices(slices);

    QStringList order;
    lib.whenLoaded([&] { order << QStringLiteral("queued before"); });
    lib.addSwatch(rgb(1, 1, 1), QStringLiteral("before"), brand.id);
    QSignalSpy loaded(&lib, &Library::loaded);
    QSignalSpy palettesChanged(&lib, &Library::palettesChanged);
    QSignalSpy historyChanged(&lib, &Library::historyChanged);

    lib.adoptInSlices(store->loadContents());
    EXPECT_TRUE(lib.isAdopting());
    EXPECT_FALSE(lib.isLoaded());
    EXPECT_EQ(lib.palettes().size(), 1); // the contents are in at once
    EXPECT_EQ(top(brand.id).swatches.size(), 0);
    EXPECT_EQ(palettesChanged.count(), 0);
    lib.adoptInSlices({}); // a second adoption changes nothing

    // During the adoption: an edit and an action come, and must wait behind what was queued.
    lib.addSwatch(rgb(2, 2, 2), QStringLiteral("during"), brand.id);
    lib.whenLoaded([&] {
        order << QStringLiteral("queued during");
        // What the queued action itself asks for runs at once, within it.
        lib.whenLoaded([&] { order << QStringLiteral("nested"); });
    });
    EXPECT_EQ(top(brand.id).swatches.size(), 0);

    int turns = 0;
    while (!slices.empty()) {
        const std::function<void()> slice = std::move(slices.front());
        slices.pop_front();
        ASSERT_TRUE(lib.isAdopting());
        ASSERT_EQ(loaded.count(), 0);
        slice();
        ++turns;
        // One signal a turn, so the views rebuild one at a time.
        if (turns == 1) EXPECT_TRUE(palettesChanged.count() == 1 && historyChanged.count() == 0);
        if (turns == 2) EXPECT_TRUE(palettesChanged.count() == 1 && historyChanged.count() == 1);
    }
    // Three announcements, four queued edits and actions, then the end.
    EXPECT_EQ(turns, 8);
    EXPECT_TRUE(lib.isLoaded());
    EXPECT_FALSE(lib.isAdopting());
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(order, (QStringList{QStringLiteral("queued before"), QStringLiteral("queued during"),
                                  QStringLiteral("nested")}));
    const Palette result = top(brand.id);
    ASSERT_EQ(result.swatches.size(), 2);
    EXPECT_EQ(result.swatches[0].name, QStringLiteral("before"));
    EXPECT_EQ(result.swatches[1].name, QStringLiteral("during"));

    // Loaded: edits and actions run at once again.
    lib.whenLoaded([&] { order << QStringLiteral("after"); });
    EXPECT_EQ(order.last(), QStringLiteral("after"));
    EXPECT_TRUE(slices.empty());
}

// Quitting during an adoption in slices performs the rest at once.
TEST_F(LibraryTest, AnAdoptionInSlicesCanBeFinishedAtOnce) {
    Palette brand = made("Brand", 0);
    store->save(brand);
    std::deque<std::function<void()>> slices;
    openInSlices(slices);
    library->addSwatch(rgb(1, 1, 1), QString(), brand.id);
    library->adoptInSlices(store->loadContents());
    library->finishAdoption();
    EXPECT_TRUE(library->isLoaded());
    EXPECT_EQ(top(brand.id).swatches.size(), 1);
    // A turn still scheduled finds nothing left to do.
    for (const auto& slice : slices)
        slice();
    EXPECT_EQ(top(brand.id).swatches.size(), 1);
}
