#include "Platform/FolderMoveWatch.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

using namespace tessik;
using tessik::testing::waitUntil;

namespace {

class FolderMoveWatchTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString at(const char* name) const {
        return QFileInfo(root.filePath(QString::fromUtf8(name))).canonicalFilePath();
    }
    QString data() const { return root.filePath(QStringLiteral("data")); }
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(data() + QStringLiteral("/palettes")));
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("synced"))));
    }
};

// Each way the folder leaves its place is seen by the watch alone (no look
// asked for), says where the folder went, and a return is seen too.
TEST_F(FolderMoveWatchTest, AFolderThatLeavesItsPlaceIsToldWhereItWentAndWhenItIsBack) {
    struct Case {
        const char* what;
        const char* to; // nullptr: removed
    };
    for (const Case& c : {Case{"renamed beside", "renamed"}, Case{"moved into another folder", "synced/data"},
                          Case{"removed", nullptr}}) {
        SCOPED_TRACE(c.what);
        FolderMoveWatch watch(data());
        QSignalSpy moved(&watch, &FolderMoveWatch::moved);
        QSignalSpy back(&watch, &FolderMoveWatch::back);
        watch.check();
        EXPECT_TRUE(moved.isEmpty()) << "a folder in its place was told as moved";

        if (c.to)
            ASSERT_TRUE(QDir().rename(data(), root.filePath(QString::fromUtf8(c.to))));
        else
            ASSERT_TRUE(QDir(data()).removeRecursively());
        ASSERT_TRUE(waitUntil([&] { return !moved.isEmpty(); })) << "the watch saw nothing";
        EXPECT_TRUE(watch.isAwayForTesting());
        EXPECT_EQ(moved.first().first().toString(), c.to ? at(c.to) : QString());
        // Told once, however often it is looked at since.
        watch.check();
        EXPECT_EQ(moved.size(), 1);

        if (c.to) {
            ASSERT_TRUE(QDir().rename(root.filePath(QString::fromUtf8(c.to)), data()));
            ASSERT_TRUE(waitUntil([&] { return !back.isEmpty(); })) << "the return was not seen";
            EXPECT_FALSE(watch.isAwayForTesting());
        } else {
            // A new, empty folder under the old name is not the library.
            ASSERT_TRUE(QDir().mkpath(data()));
            watch.check();
            EXPECT_TRUE(back.isEmpty());
            EXPECT_TRUE(watch.isAwayForTesting());
        }
        EXPECT_EQ(moved.size(), 1);
    }
}

// A folder further up renamed is not seen by the watch; a look finds it, and
// a move on from the first new place is told again.
TEST_F(FolderMoveWatchTest, ALookFindsAMoveAboveAndAMoveOn) {
    const QString nested = root.filePath(QStringLiteral("up/data"));
    ASSERT_TRUE(QDir().mkpath(nested));
    FolderMoveWatch watch(nested);
    QSignalSpy moved(&watch, &FolderMoveWatch::moved);
    ASSERT_TRUE(QDir().rename(root.filePath(QStringLiteral("up")), root.filePath(QStringLiteral("over"))));
    watch.check();
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.last().first().toString(), at("over/data"));

    ASSERT_TRUE(
        QDir().rename(root.filePath(QStringLiteral("over/data")), root.filePath(QStringLiteral("synced/d"))));
    watch.check();
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved.last().first().toString(), at("synced/d"));
}

// Told which folder at the path is the one (here: one holding the file
// "mark"), the watch takes a copy put in its place for it, says it is back
// and follows the copy from then on. A watch begun while the one is not at
// the path holds nothing and says it is back once it comes.
TEST_F(FolderMoveWatchTest, AFolderTakenForTheOneIsBackAndFollowed) {
    const auto mark = [](const QString& folder) {
        QFile file(folder + QStringLiteral("/mark"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    const auto marked = [this] { return QFileInfo::exists(data() + QStringLiteral("/mark")); };
    mark(data());
    FolderMoveWatch watch(data(), marked);
    QSignalSpy moved(&watch, &FolderMoveWatch::moved);
    QSignalSpy back(&watch, &FolderMoveWatch::back);
    ASSERT_TRUE(QDir().rename(data(), root.filePath(QStringLiteral("synced/data"))));
    ASSERT_TRUE(waitUntil([&] { return !moved.isEmpty(); }));
    EXPECT_EQ(watch.whereNow(), at("synced/data"));

    // An empty folder first, then the copy coming into it: seen by the watch alone.
    ASSERT_TRUE(QDir().mkpath(data()));
    std::filesystem::copy(QFile::encodeName(root.filePath(QStringLiteral("synced/data"))).toStdString(),
                          QFile::encodeName(data()).toStdString(), std::filesystem::copy_options::recursive);
    ASSERT_TRUE(waitUntil([&] { return !back.isEmpty(); })) << "the copy was not taken for the folder";
    EXPECT_EQ(watch.whereNow(), at("data"));
    ASSERT_TRUE(QDir().rename(data(), root.filePath(QStringLiteral("copy"))));
    ASSERT_TRUE(waitUntil([&] { return moved.size() == 2; }));
    EXPECT_EQ(moved.last().first().toString(), at("copy")) << "the copy was not followed";

    // Begun while what is at the path is not the one.
    ASSERT_TRUE(QDir().mkpath(data()));
    FolderMoveWatch late(data(), marked);
    QSignalSpy lateMoved(&late, &FolderMoveWatch::moved);
    QSignalSpy lateBack(&late, &FolderMoveWatch::back);
    EXPECT_TRUE(late.isAwayForTesting());
    EXPECT_EQ(late.whereNow(), QString());
    late.check();
    EXPECT_TRUE(lateMoved.isEmpty()) << "a folder that is not the one was told as moved";
    mark(data());
    ASSERT_TRUE(waitUntil([&] { return !lateBack.isEmpty(); }));
    EXPECT_FALSE(late.isAwayForTesting());
}

} // namespace
