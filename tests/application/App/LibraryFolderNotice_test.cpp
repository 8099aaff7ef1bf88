#include "App/LibraryFolderNotice.h"
#include "Platform/FakeNotices.h"
#include "Platform/FolderMoveWatch.h"
#include "Platform/Notices.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tessik;
using ::testing::HasSubstr;
using ::testing::Not;

// The user hears, in one notice that each news replaces, where the folder
// went (or that it is gone) and that the changes are not saved meanwhile,
// and then that it is back.
TEST(LibraryFolderNotice, SaysWhereTheFolderWentAndWhenItIsBack) {
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("data"));
    const QString moved = root.filePath(QStringLiteral("synced"));
    ASSERT_TRUE(QDir().mkpath(data));
    FolderMoveWatch watch(data);
    FakeNotices notices;
    LibraryFolderNotice notice(watch, notices);

    ASSERT_TRUE(QDir().rename(data, moved));
    watch.check();
    ASSERT_EQ(notices.shown.size(), 1);
    const auto& [key, told] = notices.shown.last();
    EXPECT_EQ(key, LibraryFolderNotice::noticeKey);
    EXPECT_TRUE(told.critical);
    const std::string text = told.informativeText.toStdString();
    EXPECT_THAT(text, HasSubstr("“" + data.toStdString() + "” was moved to “" +
                                QFileInfo(moved).canonicalFilePath().toStdString() + "”"));
    EXPECT_THAT(text, HasSubstr("cannot save your changes"));

    ASSERT_TRUE(QDir().rename(moved, data));
    watch.check();
    ASSERT_EQ(notices.shown.size(), 2);
    EXPECT_EQ(notices.shown.last().first, LibraryFolderNotice::noticeKey);
    EXPECT_THAT(notices.shown.last().second.informativeText.toStdString(), HasSubstr("in its place again"));

    ASSERT_TRUE(QDir(data).removeRecursively());
    watch.check();
    ASSERT_EQ(notices.shown.size(), 3);
    const std::string gone = notices.shown.last().second.informativeText.toStdString();
    EXPECT_THAT(gone, HasSubstr("“" + data.toStdString() + "” was removed"));
    EXPECT_THAT(gone, Not(HasSubstr("moved to")));
}

// At a launch where another folder stands in place of the library changes
// were kept for, the user hears where that library went, where the changes
// are, and the ways out: the folder back or TESSIK_DATA_DIR at its new
// place, and, for a library gone for good, a new one with the changes
// imported.
TEST(LibraryFolderNotice, SaysWhereTheLibraryAndItsKeptChangesAreWhenAnotherFolderIsInItsPlace) {
    using Stranger = LibraryAtLaunch::Stranger;
    struct Case {
        Stranger stranger;
        const char* lastPlace;
        bool lastPlaceHoldsIt;
        const char* why;
        const char* where;
        bool startThere; // the notice offers TESSIK_DATA_DIR at the new place
    };
    const Case cases[] = {
        {Stranger::noID, "/home/u/Synced/app.tessik", true, "it has no library id and holds none",
         "is now at “/home/u/Synced/app.tessik”", true},
        {Stranger::unreadableID, "/home/u/Synced/app.tessik", false, "its library id does not read (bad)",
         "moved to “/home/u/Synced/app.tessik”, and is not there any more", false},
        {Stranger::anotherLibrary, "", false, "it holds another library", "went is not known", false},
        {Stranger::noFolder, "", false, "there is no folder there", "went is not known", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QTemporaryDir root;
        const QString data = root.filePath(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(data));
        FolderMoveWatch watch(data);
        FakeNotices notices;
        LibraryFolderNotice notice(watch, notices);
        LibraryAtLaunch found;
        found.kind = LibraryAtLaunch::Kind::away;
        found.stranger = c.stranger;
        found.detail = QStringLiteral("bad");
        found.lastPlace = QString::fromUtf8(c.lastPlace);
        found.lastPlaceHoldsIt = c.lastPlaceHoldsIt;
        notice.libraryNotHere(found, QStringLiteral("/home/u/.config/app.tessik/recovery-1.json"));
        ASSERT_EQ(notices.shown.size(), 1);
        EXPECT_EQ(notices.shown.last().first, LibraryFolderNotice::noticeKey);
        const std::string text = notices.shown.last().second.informativeText.toStdString();
        EXPECT_THAT(text, HasSubstr("“" + data.toStdString() + "” is not that library: " + c.why));
        EXPECT_THAT(text, HasSubstr(c.where));
        EXPECT_THAT(text, HasSubstr("keeps the changes in “/home/u/.config/app.tessik/recovery-1.json”"));
        EXPECT_EQ(text.find("TESSIK_DATA_DIR") != std::string::npos, c.startThere);
        EXPECT_THAT(text, HasSubstr("gone for good"));
    }
}
