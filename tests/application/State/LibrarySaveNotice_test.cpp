// Telling the user that the library cannot be saved, once per spell of
// failures, and again when it can.
#include "LibraryTestSupport.h"
#include "Platform/FakeNotices.h"
#include "Platform/Notices.h"
#include "State/LibrarySaveNotice.h"
#include "UnwritableFiles.h"

#include <gmock/gmock.h>

#include <optional>
#include <sys/stat.h>

using namespace tessik;
using namespace tessik::testing;

namespace {

// A library whose failed saves are told to `notices`, as the program tells
// the user.
class SaveNoticeTest : public LibraryTest {
protected:
    FakeNotices notices;
    std::optional<LibrarySaveNotice> notice;

    Library& openTold() {
        Library& lib = open();
        notice.emplace(lib, notices);
        return lib;
    }

    // The one notice so far tells of a save refused at `link`, which leads to
    // `target`, for `why` ("missing", "not a regular file").
    void expectToldOfLink(const QString& link, const QString& target, const QString& why) const {
        ASSERT_EQ(notices.shown.size(), 1);
        EXPECT_TRUE(notices.shown[0].second.critical);
        EXPECT_THAT(
            notices.shown[0].second.informativeText.toStdString(),
            ::testing::HasSubstr((link + " links to " + target + ", which is " + why + ".").toStdString()));
    }
};

} // namespace

TEST(LibrarySaveNotice, OneNoticeASpellWithTheReasonAndOneWhenEveryFailedFileIsWritten) {
    FakeNotices notices;
    LibrarySaveNotice notice("/home/me/.local/share/app.tessik", notices);
    notice.fileWritten("a.json"); // writes that work say nothing
    EXPECT_TRUE(notices.shown.isEmpty());

    notice.fileFailed("a.json", "No space left on device");
    notice.fileFailed("a.json", "No space left on device"); // the retry fails too
    notice.fileFailed("history.json", "No space left on device");
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown[0].first, LibrarySaveNotice::noticeKey);
    EXPECT_TRUE(notices.shown[0].second.critical);
    EXPECT_THAT(notices.shown[0].second.informativeText.toStdString(),
                ::testing::HasSubstr("No space left on device"));
    EXPECT_THAT(notices.shown[0].second.informativeText.toStdString(),
                ::testing::HasSubstr("/home/me/.local/share/app.tessik"));

    notice.fileWritten("a.json"); // the history still waits
    notice.fileWritten("other.json");
    EXPECT_EQ(notices.shown.size(), 1);
    EXPECT_TRUE(notice.isFailingForTesting());
    notice.fileWritten("history.json");
    ASSERT_EQ(notices.shown.size(), 2);
    EXPECT_EQ(notices.shown[1].first, LibrarySaveNotice::noticeKey); // in the failure notice's place
    EXPECT_FALSE(notices.shown[1].second.critical);
    EXPECT_FALSE(notice.isFailingForTesting());

    notice.fileWritten("history.json");
    EXPECT_EQ(notices.shown.size(), 2);
    notice.fileFailed("b.json", "Permission denied"); // a new spell is told again
    ASSERT_EQ(notices.shown.size(), 3);
    EXPECT_THAT(notices.shown[2].second.informativeText.toStdString(),
                ::testing::HasSubstr("Permission denied"));
}

// Every way of telling that both versions were kept quotes the names as
// every alert does: a name of 1,024 emoji units once filled some twenty
// lines, twice over.
TEST(LibrarySaveNotice, KeptVersionsQuoteLongNamesShortened) {
    const QString unit = QString("Brand \U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466 ");
    const QString name = unit.repeated(1024 / unit.size()) + "2";
    const QString copyName = name + " (unsaved copy)";
    const struct {
        const char* label;
        QList<Library::KeptCopy> copies;
    } cases[] = {
        {"changed on both sides", {{"a.json", name, copyName}}},
        {"a deleted palette kept",
         {{"a.json", name, copyName, false, Library::KeptCopy::Why::deleteRefused}}},
        {"found at start", {{"a.json", name, copyName, false, Library::KeptCopy::Why::foundAtStart}}},
        {"several", {{"a.json", name, copyName}, {"b.json", name, copyName, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakeNotices notices;
        LibrarySaveNotice notice("/data", notices);
        notice.keptBoth(c.copies);
        ASSERT_EQ(notices.shown.size(), 1);
        const QString text = notices.shown[0].second.informativeText;
        EXPECT_FALSE(text.contains(name.left(200)));
        EXPECT_TRUE(text.contains(
            alertName(c.copies[0].why == Library::KeptCopy::Why::deleteRefused ? name : copyName)));
        EXPECT_LT(text.size(), 800);
    }
    FakeNotices notices;
    LibrarySaveNotice("/data", notices).deleteFailed(name, "Permission denied");
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_TRUE(notices.shown[0].second.message.contains(alertName(name)));
}

TEST_F(SaveNoticeTest, AUserIsToldOnceThatTheLibraryCannotBeSavedAndAgainWhenItCan) {
    Library& lib = openTold();
    const Palette p = lib.addPalette("Large");
    for (int i = 0; i < 100; ++i)
        lib.addSwatch(rgb(i, 0, 0), QStringLiteral("Swatch %1").arg(i), p.id);
    clock.advance(400);
    ASSERT_TRUE(hasFile(p.id));
    ASSERT_GT(QFileInfo(fileOf(p.id)).size(), 8192);

    std::optional<FileSizeLimit> limit(std::in_place, 8192);
    const auto rename = [&](const QString& name) {
        lib.updatePalette(p.id, "Rename Palette", std::nullopt,
                          [&](Palette& palette) { palette.name = name; });
        clock.advance(400); // written, and the outcome taken back, when this returns
    };
    rename("Not saved");
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_THAT(notices.shown[0].second.informativeText.toStdString(),
                ::testing::HasSubstr("File too large"));
    EXPECT_TRUE(lib.hasPendingSaves());

    lib.recordPick(rgb(1, 2, 3)); // a small file still fits; the palette fails again
    rename("Still not saved");
    EXPECT_EQ(notices.shown.size(), 1);
    EXPECT_TRUE(lib.hasPendingSaves());

    limit.reset(); // room again: the next change writes what waited
    lib.recordPick(rgb(4, 5, 6));
    clock.advance(400);
    ASSERT_EQ(notices.shown.size(), 2);
    EXPECT_FALSE(notices.shown[1].second.critical);
    EXPECT_FALSE(lib.hasPendingSaves());
    EXPECT_EQ(store->loadPalettes().value(0).name, "Still not saved");
}

// A palette file that became a link to something other than a regular file
// while the program runs is not replaced: the save fails and the user is told
// which link it is.
TEST_F(SaveNoticeTest, ASaveThroughALinkToAFIFOIsRefusedAndTheUserIsTold) {
    Library& lib = openTold();
    const Palette p = lib.addPalette("Linked");
    clock.advance(400);
    ASSERT_TRUE(hasFile(p.id));

    QTemporaryDir elsewhere;
    const QString fifo = elsewhere.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::remove(fileOf(p.id)));
    ASSERT_TRUE(QFile::link(fifo, fileOf(p.id)));
    lib.updatePalette(p.id, "Rename Palette", std::nullopt,
                      [](Palette& palette) { palette.name = "Renamed"; });
    clock.advance(400);

    ASSERT_NO_FATAL_FAILURE(expectToldOfLink(fileOf(p.id), fifo, "not a regular file"));
    EXPECT_TRUE(lib.hasPendingSaves());
    EXPECT_TRUE(QFileInfo(fileOf(p.id)).isSymLink());
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A palette file linked into a synced folder whose target goes away while the
// program runs (the folder unmounted, the sync replacing the file). The edit
// made meanwhile is not saved over the link: the link stays and the user is
// told. Once the target is back, the retry the failure set writes the edit
// through the link, without another change.
TEST_F(SaveNoticeTest, AnEditWhileALinksTargetIsGoneLandsThroughTheLinkOnceTheTargetIsBack) {
    Library& lib = openTold();
    const Palette p = lib.addPalette("Synced");
    clock.advance(400);
    QTemporaryDir synced, away;
    const QString target = synced.filePath("synced.json");
    ASSERT_TRUE(QFile::rename(fileOf(p.id), target));
    ASSERT_TRUE(QFile::link(target, fileOf(p.id)));
    const QByteArray before = [&] {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_TRUE(QFile::rename(target, away.filePath("synced.json")));

    lib.updatePalette(p.id, "Rename Palette", std::nullopt,
                      [](Palette& palette) { palette.name = "Renamed"; });
    clock.advance(400);
    ASSERT_NO_FATAL_FAILURE(expectToldOfLink(fileOf(p.id), target, "missing"));
    EXPECT_EQ(QFileInfo(fileOf(p.id)).symLinkTarget(), target);
    EXPECT_TRUE(lib.hasPendingSaves());

    clock.advance(Library::retryDelayMilliseconds); // still away: tried again, and still refused
    EXPECT_EQ(QFileInfo(fileOf(p.id)).symLinkTarget(), target);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(notices.shown.size(), 1);

    ASSERT_TRUE(QFile::rename(away.filePath("synced.json"), target));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
    }
    clock.advance(2 * Library::retryDelayMilliseconds); // the next retry, no edit
    ASSERT_EQ(notices.shown.size(), 2);
    EXPECT_FALSE(notices.shown[1].second.critical);
    EXPECT_FALSE(lib.hasPendingSaves());
    EXPECT_EQ(QFileInfo(fileOf(p.id)).symLinkTarget(), target);
    EXPECT_EQ(store->loadPalettes().value(0).name, "Renamed");
}
