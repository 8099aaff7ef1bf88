// What the library could not write when the program quits comes back at the
// next launch, and lands in its file once the file takes writes.
#include "LibraryTestSupport.h"
#include "Palettes/DataFile.h"
#include "Platform/Notices.h"
#include "State/LibraryRecovery.h"
#include "UnwritableFiles.h"

#include <gmock/gmock.h>

#include <algorithm>

using namespace tessik;
using namespace tessik::testing;

namespace {

enum class Part { palette, history, formats };

const char* describe(Part part) {
    switch (part) {
    case Part::palette: return "a palette";
    case Part::history: return "the history";
    case Part::formats: return "the custom formats";
    }
    return "";
}

class LibraryRecoveryTest : public LibraryTest {
protected:
    QTemporaryDir preferences;
    FakeNotices notices;
    const ColorFormat unsavedFormat{"custom-0000000b", "Unsaved", "{rgb}", "Custom", false};
    const ColorValue unsavedPick = rgb(7, 7, 7);
    QUuid paletteID;

    // A library whose `part` is saved, then linked into a synced folder: the
    // returned path is the link.
    QString openWithSaved(Part part) {
        Library& lib = open();
        switch (part) {
        case Part::palette:
            paletteID = lib.addPalette("Synced").id;
            for (int i = 0; i < 100; ++i) // larger than the full disk takes
                lib.addSwatch(rgb(i, 0, 0), {}, paletteID);
            lib.flush();
            return fileOf(paletteID);
        case Part::history:
            lib.recordPick(rgb(1, 1, 1));
            lib.flush();
            return store->historyPath();
        case Part::formats:
            lib.saveCustomFormat(ColorFormat("custom-0000000a", "Saved", "{hex}", "Custom", false));
            lib.flush();
            return store->formatsPath();
        }
        return {};
    }
    void edit(Part part) {
        switch (part) {
        case Part::palette: library->addSwatch(rgb(1, 2, 3), "Unsaved", paletteID); break;
        case Part::history: library->recordPick(unsavedPick); break;
        case Part::formats: library->saveCustomFormat(unsavedFormat); break;
        }
        library->flush();
    }
    bool holdsTheEdit(Part part, const QList<Palette>& palettes, const History& history,
                      const std::vector<ColorFormat>& formats) const {
        switch (part) {
        case Part::palette:
            return std::any_of(palettes.cbegin(), palettes.cend(),
                               [&](const Palette& p) { return p.id == paletteID && p.swatches.size() == 101; });
        case Part::history:
            return std::any_of(history.entries.cbegin(), history.entries.cend(),
                               [&](const Swatch& s) { return s.color == unsavedPick; });
        case Part::formats:
            return std::find(formats.cbegin(), formats.cend(), unsavedFormat) != formats.cend();
        }
        return false;
    }
    bool libraryHoldsTheEdit(Part part) const {
        return holdsTheEdit(part, library->palettes(), library->history(), library->customFormats());
    }
    bool diskHoldsTheEdit(Part part) const {
        return holdsTheEdit(part, store->loadPalettes(), store->loadHistory(), store->loadCustomFormats());
    }
    QString informativeText() const {
        return notices.shown.isEmpty() ? QString() : notices.shown.constLast().second.informativeText;
    }
};

} // namespace

// Quitting while a file cannot be written keeps the edit in a recovery file;
// the next launch merges it back, writes it once it can and then removes the
// recovery file. When the data folder cannot take the recovery file, it goes
// beside the preferences.
TEST_F(LibraryRecoveryTest, WhatCouldNotBeWrittenAtQuittingComesBackAtTheNextLaunch) {
    struct Case {
        Part part;
        Trouble trouble;
        bool backAtLaunch;         // the file takes writes again before the next launch
        bool dataFolderRefuses;    // a folder stands where the recovery file would go
    };
    const Case cases[] = {
        {Part::palette, Trouble::targetGone, true, false},
        {Part::palette, Trouble::targetGone, false, false},
        {Part::palette, Trouble::targetReplaced, true, false},
        {Part::palette, Trouble::targetGone, true, true},
        {Part::history, Trouble::targetGone, true, false},
        {Part::history, Trouble::targetReplaced, false, false},
        {Part::formats, Trouble::targetGone, true, false},
        {Part::formats, Trouble::targetGone, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(describe(c.part)) + ", " + describe(c.trouble) +
                     (c.backAtLaunch ? ", back at the next launch" : ", still away at the next launch") +
                     (c.dataFolderRefuses ? ", the data folder refuses the recovery file" : ""));
        QTemporaryDir folder;
        library.reset();
        store = std::make_unique<FileStore>(folder.path());
        notices.shown.clear();
        const QString file = openWithSaved(c.part);
        SyncedFile synced(file);
        synced.breakBy(c.trouble);
        edit(c.part);
        ASSERT_FALSE(library->everyEditIsOnDisk());

        std::optional<LibraryRecovery> recovery(std::in_place, *library, preferences.path());
        if (c.dataFolderRefuses) QDir().mkdir(recovery->path());
        const std::optional<QString> kept = recovery->keepUnsaved(); // quitting
        ASSERT_EQ(kept, c.dataFolderRefuses ? recovery->fallbackPath() : recovery->path());
        recovery.reset();
        library.reset();
        if (c.dataFolderRefuses) QDir().rmdir(store->baseURL() + "/recovery.json");
        if (c.backAtLaunch) synced.mend();

        open(); // the next launch
        recovery.emplace(*library, preferences.path());
        recovery->restoreAndTell(notices);
        EXPECT_TRUE(libraryHoldsTheEdit(c.part));
        ASSERT_EQ(notices.shown.size(), 1);
        EXPECT_EQ(notices.shown[0].first, LibraryRecovery::noticeKey);
        EXPECT_THAT(informativeText().toStdString(),
                    ::testing::HasSubstr(std::string("it could not save ") +
                                         (c.part == Part::palette   ? "1 palette (Synced)."
                                          : c.part == Part::history ? "the pick history."
                                                                    : "the custom formats.")));
        if (!c.backAtLaunch) {
            EXPECT_THAT(informativeText().toStdString(), ::testing::HasSubstr("not on disk yet"));
            EXPECT_TRUE(QFileInfo::exists(recovery->path())) << "kept until it is on disk";
            synced.mend();
            library->flush();
        } else {
            EXPECT_THAT(informativeText().toStdString(), ::testing::HasSubstr("on disk now"));
        }
        EXPECT_TRUE(library->everyEditIsOnDisk());
        EXPECT_TRUE(diskHoldsTheEdit(c.part));
        EXPECT_FALSE(DataFile::occupied(recovery->path()));
        EXPECT_FALSE(DataFile::occupied(recovery->fallbackPath()));
        recovery.reset();
        library.reset();
    }
}

// With everything on disk, quitting leaves no recovery file, and a launch
// without one says nothing; a recovery file that does not read is moved
// aside and the user is told where it is.
TEST_F(LibraryRecoveryTest, NothingToKeepLeavesNoFileAndAnUnreadableOneIsKeptAside) {
    Library& lib = open();
    lib.addPalette("Saved");
    lib.flush();
    LibraryRecovery recovery(lib, preferences.path());
    EXPECT_EQ(recovery.keepUnsaved(), std::nullopt);
    EXPECT_FALSE(DataFile::occupied(recovery.path()));
    recovery.restoreAndTell(notices);
    EXPECT_TRUE(notices.shown.isEmpty());

    QFile damaged(recovery.path());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"palettes\": [");
    damaged.close();
    recovery.restoreAndTell(notices);
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_THAT(informativeText().toStdString(), ::testing::HasSubstr(recovery.path().toStdString() + ".unreadable-"));
    EXPECT_FALSE(DataFile::occupied(recovery.path()));
    EXPECT_EQ(lib.palettes().size(), 1);
}
