// What the library could not write when the program quits comes back at the
// next launch, and lands in its file once the file takes writes.
#include "LibraryTestSupport.h"
#include "Palettes/DataFile.h"
#include "Platform/FakeNotices.h"
#include "Platform/Notices.h"
#include "State/LibraryRecovery.h"
#include "UnsavedEdit.h"
#include "UnwritableFiles.h"

#include <gmock/gmock.h>

#include <algorithm>

using namespace tessik;
using namespace tessik::testing;

namespace {

class LibraryRecoveryTest : public LibraryTest {
protected:
    QTemporaryDir preferences;
    FakeNotices notices;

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
        LibraryPart part;
        Trouble trouble;
        bool backAtLaunch;      // the file takes writes again before the next launch
        bool dataFolderRefuses; // a folder stands where the recovery file would go
    };
    const Case cases[] = {
        {LibraryPart::palette, Trouble::targetGone, true, false},
        {LibraryPart::palette, Trouble::targetGone, false, false},
        {LibraryPart::palette, Trouble::targetReplaced, true, false},
        {LibraryPart::palette, Trouble::targetGone, true, true},
        {LibraryPart::history, Trouble::targetGone, true, false},
        {LibraryPart::history, Trouble::targetReplaced, false, false},
        {LibraryPart::formats, Trouble::targetGone, true, false},
        {LibraryPart::formats, Trouble::targetGone, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(describe(c.part)) + ", " + describe(c.trouble) +
                     (c.backAtLaunch ? ", back at the next launch" : ", still away at the next launch") +
                     (c.dataFolderRefuses ? ", the data folder refuses the recovery file" : ""));
        QTemporaryDir folder;
        library.reset();
        store = std::make_unique<FileStore>(folder.path());
        notices.shown.clear();
        UnsavedEdit edit(c.part);
        SyncedFile synced(edit.save(open()));
        synced.breakBy(c.trouble);
        edit.make(*library);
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
        EXPECT_TRUE(edit.isIn(*library));
        ASSERT_EQ(notices.shown.size(), 1);
        EXPECT_EQ(notices.shown[0].first, LibraryRecovery::noticeKey);
        EXPECT_THAT(informativeText().toStdString(),
                    ::testing::HasSubstr(std::string("it could not save ") +
                                         (c.part == LibraryPart::palette   ? "1 palette (Synced)."
                                          : c.part == LibraryPart::history ? "the pick history."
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
        EXPECT_TRUE(edit.isOnDisk(*store));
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
    EXPECT_THAT(informativeText().toStdString(),
                ::testing::HasSubstr(recovery.path().toStdString() + ".unreadable-"));
    EXPECT_FALSE(DataFile::occupied(recovery.path()));
    EXPECT_EQ(lib.palettes().size(), 1);
}

// A write of a recovery file or of the note of what a forced quit lost that
// was killed half-way leaves its temporary file beside the preferences (or
// in the state folder), where no sweep of the data folder looks: the next
// launch removes it without reading it, and leaves the user's own files.
TEST_F(LibraryRecoveryTest, WhatAWriteKilledHalfWayLeftBesideThePreferencesGoesUnread) {
    QTemporaryDir state;
    Library& lib = open();
    lib.addPalette("Saved");
    lib.flush();
    LibraryRecovery recovery(lib, preferences.path(), state.path());
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const QString halfKept = recovery.fallbackPath() + QLatin1String(DataFile::temporaryInfix) + "a1b2c3";
    const QString halfNote = recovery.markerPath() + QLatin1String(DataFile::temporaryInfix) + "d4e5f6";
    const QString users = preferences.filePath("recovery-notes.json.bak");
    put(halfKept, "{\"palettes\": [");
    put(halfNote, "{\"text\": \"Tessik could");
    put(users, "mine");
    recovery.restoreAndTell(notices);
    EXPECT_TRUE(notices.shown.isEmpty());
    EXPECT_FALSE(DataFile::occupied(halfKept));
    EXPECT_FALSE(DataFile::occupied(halfNote));
    EXPECT_TRUE(DataFile::occupied(users));
    EXPECT_EQ(lib.palettes().size(), 1);
}
