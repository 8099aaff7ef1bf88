// The writer thread behind the delayed save: order on disk, failures taken
// back, readers and the end of the library waiting for what is in flight.
// These libraries use a plain manual save timer, so the writes it starts are
// still under way when the clock call returns.
#include "Foundation/ManualDebounceTimer.h"
#include "LibraryTestSupport.h"

#include <QSignalSpy>

using namespace tessik;
using namespace tessik::testing;

namespace {

class LibraryWriterTest : public LibraryTest {
protected:
    ManualDebounceTimer* plainTimer = nullptr;

    Library& openUnsettled() {
        library.reset();
        Library::Services services;
        services.clock = &clock;
        auto manual = std::make_unique<ManualDebounceTimer>(clock);
        plainTimer = manual.get();
        services.flushTimer = std::move(manual);
        library = std::make_unique<Library>(*store, 200, std::move(services));
        return *library;
    }

    QString storedName(const QUuid& id) const {
        for (const Palette& palette : store->loadPalettes())
            if (palette.id == id) return palette.name;
        return QStringLiteral("<no file>");
    }
    void rename(const QUuid& id, const QString& name) {
        library->updatePalette(id, "Rename Palette", std::nullopt, [&](Palette& p) { p.name = name; });
    }
};

} // namespace

// Each step's writes are handed over before the next step, with nothing
// waited for in between: the disk must end as the last step left it.
TEST_F(LibraryWriterTest, SavesAndDeletesOfOnePaletteLandInTheOrderTheyWereMade) {
    Library& lib = openUnsettled();
    const Palette p = lib.addPalette("One");
    clock.advance(400);
    for (int i = 0; i < 20; ++i) { // later saves of one file are never overtaken
        rename(p.id, QStringLiteral("Name %1").arg(i));
        clock.advance(400);
    }
    lib.waitForWritesForTesting();
    EXPECT_EQ(storedName(p.id), "Name 19");

    rename(p.id, "Saved then deleted");
    nextEventLoopPass(); // each edit its own undo step
    clock.advance(400);
    lib.deletePalette(p.id); // behind the save still in flight
    nextEventLoopPass();
    lib.waitForWritesForTesting();
    EXPECT_FALSE(hasFile(p.id));

    lib.undoManager().undo(); // a save after the delete brings it back
    clock.advance(400);
    lib.waitForWritesForTesting();
    EXPECT_EQ(storedName(p.id), "Saved then deleted");

    lib.undoManager().redo(); // and a delete after that removes it again
    clock.advance(400);
    lib.waitForWritesForTesting();
    EXPECT_FALSE(hasFile(p.id));
    EXPECT_FALSE(lib.hasPendingSaves());
}

TEST_F(LibraryWriterTest, ReadersAndTheEndOfTheLibraryWaitForWritesInFlight) {
    Library& lib = openUnsettled();
    const Palette a = lib.addPalette("A");
    lib.recordPick(rgb(1, 2, 3));
    clock.advance(400); // handed over, perhaps not yet written
    lib.reloadFromStoreForTesting();
    ASSERT_EQ(lib.palettes().size(), 1);
    EXPECT_EQ(lib.palettes()[0].id, a.id);
    EXPECT_EQ(lib.history().entries.size(), 1);

    // Going away writes what is in flight and what still waits in the delay.
    for (int i = 0; i < 30; ++i)
        lib.addPalette(QStringLiteral("P%1").arg(i));
    clock.advance(400);
    rename(a.id, "Last word");
    lib.saveCustomFormat(ColorFormat{"custom-11111111", "One", "{hex}", "Custom", false});
    library.reset();
    EXPECT_EQ(store->loadPalettes().size(), 31);
    EXPECT_EQ(storedName(a.id), "Last word");
    EXPECT_EQ(store->loadCustomFormats().size(), 1u);
}

TEST_F(LibraryWriterTest, AFailureInTheBackgroundComesBackAsPendingAndIsRetried) {
    Library& lib = openUnsettled();
    const Palette p = lib.addPalette("Keep me");
    const QString folder = store->palettesFolder();
    ASSERT_TRUE(QDir(folder).removeRecursively());

    clock.advance(400);
    // Taken back by the writer's queued report, with no one waiting for it.
    ASSERT_TRUE(waitUntil([&] { return lib.hasPendingSaves(); }));
    EXPECT_FALSE(lib.isWriting());
    EXPECT_FALSE(hasFile(p.id));

    ASSERT_TRUE(QDir().mkpath(folder));
    lib.addPalette("Other");
    clock.advance(400);
    lib.waitForWritesForTesting();
    EXPECT_TRUE(hasFile(p.id));
    EXPECT_FALSE(lib.hasPendingSaves());

    // A palette deleted while its failed save was in flight is not pending again.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    rename(p.id, "Doomed");
    clock.advance(400);
    lib.deletePalette(p.id);
    lib.waitForWritesForTesting();
    EXPECT_FALSE(lib.hasPendingSaves());
    ASSERT_TRUE(QDir().mkpath(folder));

    // A report still queued when the library goes reaches nothing.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    rename(lib.palettes()[0].id, "Failing at the end");
    clock.advance(400);
    library.reset();
    nextEventLoopPass();
}
