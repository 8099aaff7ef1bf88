// What the library keeps over a restart and tells the user about its files:
// palettes made together come back in the order made, a delete the disk
// refuses keeps the palette and says so, and another computer's version that
// a kill left beside a file is kept and told once.
#include "LibraryTestSupport.h"
#include "Palettes/DataFile.h"
#include "Palettes/JSONCoding.h"
#include "Platform/FakeNotices.h"
#include "Platform/Notices.h"
#include "State/LibrarySaveNotice.h"
#include "support/FrozenFolder.h"

#include <gmock/gmock.h>

using namespace tessik;
using namespace tessik::testing;
using ::testing::HasSubstr;

namespace {

QStringList namesOf(const QList<Palette>& palettes) {
    QStringList names;
    for (const Palette& p : palettes)
        names << p.name;
    return names;
}

} // namespace

// The clock stands still: every palette is made within the same second, as
// a burst of bridge posts, an import of several files or an extraction (which
// makes its palettes as addPalette does).
TEST_F(LibraryTest, PalettesMadeWithinOneSecondComeBackInTheOrderMade) {
    Library& lib = open();
    QStringList made;
    for (int i = 0; i < 4; ++i) {
        Palette p(QUuid::createUuid(), QStringLiteral("Posted %1").arg(i), {}, {}, {}, clock.now(),
                  clock.now());
        lib.insert(p, QStringLiteral("Add Palette"));
        made << p.name;
    }
    for (int i = 0; i < 3; ++i)
        made << lib.addPalette(QStringLiteral("Made %1").arg(i)).name;
    for (const char* file : {"first.css", "second.css", "third.css"})
        made << lib.importPaletteForTesting(copyOf(QStringLiteral("brand.css"), QString::fromLatin1(file)))
                    .name;
    EXPECT_EQ(namesOf(lib.palettes()), made);
    lib.flush();

    EXPECT_EQ(namesOf(open().palettes()), made);
}

TEST_F(LibraryTest, ADeleteTheDiskRefusesKeepsThePaletteAndTellsTheUser) {
    FakeNotices notices;
    Library& lib = open();
    LibrarySaveNotice notice(lib, notices);
    const Palette first = lib.addPalette(QStringLiteral("First"));
    const Palette brand = lib.addPalette(QStringLiteral("Brand"));
    lib.addPalette(QStringLiteral("Last"));
    lib.flush();
    QString refused;
    QObject::connect(&lib, &Library::paletteDeleteFailed, &lib,
                     [&](const QUuid& id, const QString&, const QString& reason) {
                         if (id == brand.id) refused = reason;
                     });
    {
        FrozenFolder frozen(store->palettesFolder());
        if (!frozen.isFrozen()) GTEST_SKIP() << "the palettes folder cannot be made read-only here";
        lib.deletePalette(brand.id);
        lib.waitForWritesForTesting();
    }
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_EQ(namesOf(lib.palettes()), (QStringList{"First", "Brand", "Last"}));
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown[0].second.message, QStringLiteral("Tessik can’t delete the palette “Brand”"));
    EXPECT_THAT(notices.shown[0].second.informativeText.toStdString(), HasSubstr(refused.toStdString()));
    EXPECT_TRUE(hasFile(brand.id));

    EXPECT_EQ(namesOf(open().palettes()), (QStringList{"First", "Brand", "Last"}));
    (void)first;
}

// What the start-up sweep kept reaches the user once, in the save notice's place.
TEST_F(LibraryTest, AVersionKeptFromALeftoverAtStartIsToldOnce) {
    Library& lib = open();
    const Palette brand = lib.addPalette(QStringLiteral("Brand"));
    lib.flush();
    library.reset();
    Palette theirs = brand;
    theirs.note = QStringLiteral("written elsewhere");
    QFile leftover(fileOf(brand.id) + QString::fromLatin1(DataFile::temporaryInfix) + "Ab12Cd");
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write(JSONCoding::encode(theirs.toJSON()));
    leftover.close();
    store = std::make_unique<FileStore>(dir.path());
    // As a launch does: what the sweep kept goes with the contents it loads.
    const QList<KeptCopy> kept = store->takeInLeftoversOfStoppedSaves();
    FileStore::Contents contents = store->loadContents();
    contents.keptCopies = kept;

    FakeNotices notices;
    Library& reopened = open(200, {}, true);
    LibrarySaveNotice notice(reopened, notices);
    reopened.adoptForTesting(std::move(contents));
    EXPECT_EQ(namesOf(reopened.palettes()), (QStringList{"Brand", "Brand (unsaved copy)"}));
    ASSERT_TRUE(waitUntil([&] { return !notices.shown.isEmpty(); }));
    nextEventLoopPass();
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown[0].second.message, QStringLiteral("Tessik kept both versions"));
    EXPECT_THAT(notices.shown[0].second.informativeText.toStdString(), HasSubstr("“Brand (unsaved copy)”"));
}
