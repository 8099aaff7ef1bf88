// Nothing the library shows or holds is dropped while it is not on disk: a
// token set's file stays until the palette it became is written, a reload
// keeps what could not be written, and custom formats put in formats.json by
// hand stay there.
#include "LibraryTestSupport.h"
#include "Palettes/JSONCoding.h"
#include "UnsavedEdit.h"
#include "UnwritableFiles.h"

#include <QJsonArray>

using namespace tessik;
using namespace tessik::testing;

namespace {

TokenSet legacySet() {
    return TokenSet(QUuid::createUuid(), "Legacy", std::nullopt,
                    {DesignToken("--brand", rgb(200, 10, 10), "Legacy")}, QDateTime::currentDateTimeUtc());
}

} // namespace

// A launch that converts a token set, or an import that brings one, and ends
// (killed) before the palette is written finds the set again next time: its
// file goes only once the palette's file is on disk. Here the palette's file
// is a link whose target is missing, so it cannot be written until that link
// goes.
TEST_F(LibraryTest, ATokenSetFileStaysUntilThePaletteItBecameIsOnDisk) {
    for (const bool viaImport : {false, true}) {
        SCOPED_TRACE(viaImport ? "a backup import" : "the launch");
        QTemporaryDir folder;
        library.reset();
        store = std::make_unique<FileStore>(folder.path());
        const TokenSet set = legacySet();
        const QString file = fileOf(set.id);
        if (!viaImport) store->save(set);
        Library& lib = open();
        if (!viaImport) // the launch is killed now, before the save delay is over
            EXPECT_EQ(store->loadTokenSets().size(), 1);
        ASSERT_TRUE(QFile::link(folder.filePath("nowhere/palette.json"), file));
        if (viaImport) {
            FileStore::Backup backup;
            backup.tokenSets = QList<TokenSet>{set};
            lib.importBackup(backup);
        } else {
            clock.advance(400);
        }
        ASSERT_TRUE(lib.palette(set.id));
        EXPECT_EQ(store->loadTokenSets().size(), 1) << "the palette could not be written";

        ASSERT_TRUE(QFile::remove(file));
        lib.flush();
        EXPECT_TRUE(hasFile(set.id));
        EXPECT_TRUE(store->loadTokenSets().isEmpty());
        library.reset();
        EXPECT_EQ(open().palettes().size(), 1);
    }
}

// Reading the files back (reloadFromStore) keeps the library's own version of
// what could not be written: a file that does not read (its link's target
// gone or replaced) or reads the version from before the edit (a full disk).
TEST_F(LibraryTest, AReloadKeepsWhatCouldNotBeWritten) {
    struct Case {
        LibraryPart part;
        Trouble trouble;
    };
    const Case cases[] = {
        {LibraryPart::palette, Trouble::targetGone},
        {LibraryPart::palette, Trouble::diskFull},
        {LibraryPart::history, Trouble::targetReplaced},
        {LibraryPart::formats, Trouble::targetGone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(describe(c.part)) + ", " + describe(c.trouble));
        QTemporaryDir folder;
        library.reset();
        store = std::make_unique<FileStore>(folder.path());
        UnsavedEdit edit(c.part);
        SyncedFile synced(edit.save(open()));
        synced.breakBy(c.trouble);
        edit.make(*library);
        ASSERT_FALSE(library->everyEditIsOnDisk());

        library->reloadFromStoreForTesting();
        EXPECT_TRUE(edit.isIn(*library));
        synced.mend();
        library->flush();
        EXPECT_TRUE(library->everyEditIsOnDisk());
        EXPECT_TRUE(edit.isOnDisk(*store));
        library.reset();
    }
}

// formats.json as the user leaves it by hand while the program runs: what
// the program last read or wrote is its own and its list replaces it; every
// other entry stays where it is.
TEST_F(LibraryTest, FormatsPutInTheFileByHandStayThere) {
    const ColorFormat mine("custom-00000001", "Mine", "{hex}", "Custom", false);
    const ColorFormat handCopy("custom-00000001", "Mine, copied by hand", "{rgb}", "Custom", false);
    const ColorFormat other("custom-00000002", "Other", "{hsl}", "Custom", false);
    const ColorFormat added("custom-00000003", "Added", "{hwb}", "Custom", false);
    const auto writeByHand = [&](const std::vector<ColorFormat>& formats) {
        QJsonArray records;
        for (const ColorFormat& format : formats)
            records.append(format.toJSON());
        QFile file(store->formatsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(JSONCoding::encode(records));
    };
    struct Case {
        const char* what;
        std::vector<ColorFormat> atLaunch;
        std::function<void(Library&)> before; // in the program, saved
        std::vector<ColorFormat> byHand;      // then the file by hand
        std::function<void(Library&)> after;  // then in the program
        std::vector<ColorFormat> stored;
    };
    const Case cases[] = {
        {"deleted in the program, then put back by hand",
         {mine, other},
         [&](Library& lib) { lib.deleteCustomFormat(mine.id); },
         {mine, other},
         [&](Library& lib) { lib.saveCustomFormat(added); },
         {mine, other, added}},
        {"a hand copy under a loaded id",
         {mine, other},
         {},
         {mine, handCopy, other},
         [&](Library& lib) { lib.saveCustomFormat(added); },
         {mine, handCopy, other, added}},
        {"one of two entries of one id deleted",
         {mine, handCopy, other},
         {},
         {mine, handCopy, other},
         [&](Library& lib) { lib.deleteCustomFormat(handCopy); },
         {mine, other}},
        {"an entry deleted while its hand copy stays",
         {mine, other},
         {},
         {mine, other, handCopy},
         [&](Library& lib) { lib.deleteCustomFormat(mine); },
         {other, handCopy}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        library.reset();
        writeByHand(c.atLaunch);
        Library& lib = open();
        if (c.before) c.before(lib);
        lib.flush();
        writeByHand(c.byHand);
        c.after(lib);
        lib.flush();
        EXPECT_EQ(store->loadCustomFormats(), c.stored);
    }
}
