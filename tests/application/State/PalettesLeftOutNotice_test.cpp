// Telling the user, once the library is in, which palette files the launch
// could not read and why.
#include "LibraryTestSupport.h"
#include "Platform/Notices.h"
#include "State/PalettesLeftOutNotice.h"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessik;
using namespace tessik::testing;
using ::testing::HasSubstr;

// A file without read permission, one half written, a FIFO and whole JSON
// that is no palette are each left out, told once with their reason, and
// left as they are; the palette that reads is in.
TEST_F(LibraryTest, PaletteFilesLeftOutAtLaunchAreToldOnceWithWhy) {
    const QDateTime at = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    const Palette good(QUuid::createUuid(), QStringLiteral("Good"), QString(), {}, {}, at, at);
    store->save(good);
    const QString folder = store->palettesFolder();
    {
        QFile half(folder + "/half.json");
        ASSERT_TRUE(half.open(QIODevice::WriteOnly));
        half.write(R"({"children":[],"createdAt":"2024-03-01T12:00:00Z","id":)");
        QFile other(folder + "/other.json");
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write(R"({"tokens": []})");
        QFile locked(folder + "/locked.json");
        ASSERT_TRUE(locked.open(QIODevice::WriteOnly));
        locked.write(R"({})");
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/fifo.json").constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder + "/locked.json").constData(), 0), 0);
    // A user allowed to read anything (root) reads it, and finds no palette.
    const bool unreadable = ::access(QFile::encodeName(folder + "/locked.json").constData(), R_OK) != 0;

    FakeNotices notices;
    Library& lib = open(200, {}, true);
    PalettesLeftOutNotice notice(lib, notices);
    lib.adoptForTesting(store->loadContents());
    ASSERT_EQ(lib.palettes().size(), 1);
    EXPECT_EQ(lib.palettes()[0].id, good.id);
    ASSERT_EQ(lib.paletteFilesLeftOut().size(), 4);
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown[0].first, PalettesLeftOutNotice::noticeKey);
    EXPECT_EQ(notices.shown[0].second.message, "4 palette files could not be read");
    const std::string text = notices.shown[0].second.informativeText.toStdString();
    EXPECT_THAT(text, HasSubstr("fifo.json: not a regular file"));
    EXPECT_THAT(text, HasSubstr("half.json: incomplete"));
    EXPECT_THAT(text, HasSubstr("other.json: not a palette"));
    EXPECT_THAT(
        text, HasSubstr(unreadable ? "locked.json: no permission to read it" : "locked.json: not a palette"));
    EXPECT_THAT(text, HasSubstr("read again at the next launch"));

    // Nothing is said again, and nothing was written over.
    lib.addSwatch(ColorValue::sRGB(1, 0, 0), QString(), good.id);
    lib.flush();
    EXPECT_EQ(notices.shown.size(), 1);
    QFile half(folder + "/half.json");
    ASSERT_TRUE(half.open(QIODevice::ReadOnly));
    EXPECT_EQ(half.readAll(), R"({"children":[],"createdAt":"2024-03-01T12:00:00Z","id":)");
    ::chmod(QFile::encodeName(folder + "/locked.json").constData(), 0600);
}

TEST_F(LibraryTest, NothingIsSaidWhenEveryPaletteFileReads) {
    const QDateTime at = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    store->save(Palette(QUuid::createUuid(), QStringLiteral("Good"), QString(), {}, {}, at, at));
    FakeNotices notices;
    Library& lib = open();
    PalettesLeftOutNotice notice(lib, notices);
    EXPECT_TRUE(notices.shown.isEmpty());
    EXPECT_TRUE(lib.paletteFilesLeftOut().isEmpty());
}

// Past ten files the notice counts the rest rather than grow without end.
TEST(PalettesLeftOutNoticeText, OneFileOrManyAndReasons) {
    const Alert one = PalettesLeftOutNotice::alert({{"/data/palettes/a.json", "not JSON"}});
    EXPECT_EQ(one.message, "A palette file could not be read");
    EXPECT_THAT(one.informativeText.toStdString(),
                HasSubstr("This file in /data/palettes is not in the library:"));
    EXPECT_THAT(one.informativeText.toStdString(), HasSubstr("It is left as it is"));
    QList<FileStore::LeftOut> many;
    for (int i = 0; i < 13; ++i)
        many.append({QStringLiteral("/data/palettes/%1.json").arg(i), "not a regular file"});
    const std::string text = PalettesLeftOutNotice::alert(many).informativeText.toStdString();
    EXPECT_THAT(text, HasSubstr("9.json: not a regular file"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("10.json")));
    EXPECT_THAT(text, HasSubstr("… and 3 more (the log names them)"));
    EXPECT_EQ(PalettesLeftOutNotice::reason("larger than 268435456 bytes"), "larger than 268435456 bytes");
}
