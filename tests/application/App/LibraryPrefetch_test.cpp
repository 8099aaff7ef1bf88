// Reading the library ahead of the launch: it must hand over exactly what the
// launch's own read would give, report the same problems, and stay out of
// folders that are not set up or not the one the launch opens.

#include "App/LibraryPrefetch.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <future>
#include <gtest/gtest.h>

namespace tessik {
namespace {

const QString paletteID = QStringLiteral("0C3D5A36-5F2E-4B7B-9C7E-1A2B3C4D5E6F");

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class LibraryPrefetchTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    QString folder;
    QStringList reported;
    FileStore::Diagnostics collect = [this](const QString& message) { reported << message; };

    void SetUp() override {
        folder = home.filePath(QStringLiteral("data"));
        // A folder an earlier launch set up: one good palette, one broken, a
        // leftover of an interrupted save and a history.
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/palettes")));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/tokens")));
        write(folder + QStringLiteral("/palettes/") + paletteID + QStringLiteral(".json"),
              "{\"id\": \"" + paletteID.toUtf8() +
                  "\", \"name\": \"Good\", \"swatches\": [{\"color\": {\"alpha\": 1, \"lb\": 0, \"lg\": 0, "
                  "\"lr\": 1, \"source\": \"sRGB\"}, \"name\": \"Red\"}]}");
        // Saved back whole, so two reads give equal palettes (no ids or dates made up while reading).
        const FileStore store(folder);
        for (const Palette& palette : store.loadPalettes())
            store.save(palette);
        write(folder + QStringLiteral("/palettes/broken.json"), "{\"id\": ");
        write(folder + QStringLiteral("/palettes/") + paletteID + QStringLiteral(".json.tessik-save-Ab12Cd"),
              "half");
        write(folder + QStringLiteral("/history.json"), "{\"entries\": [], \"limit\": 50}");
    }
};

TEST_F(LibraryPrefetchTest, HandsOverWhatTheLaunchWouldReadWithTheSameProblems) {
    LibraryPrefetch::start(folder);
    const std::optional<FileStore::Contents> read =
        LibraryPrefetch::take(DataFile::Folder::open(folder), collect);
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/palettes/") + paletteID +
                               QStringLiteral(".json.tessik-save-Ab12Cd")));
    ASSERT_EQ(reported.size(), 2);
    EXPECT_TRUE(reported[0].startsWith(QStringLiteral("Removed the temporary file ")))
        << reported[0].toStdString();
    EXPECT_TRUE(reported[1].startsWith(QStringLiteral("Skipped the unreadable palette file ")))
        << reported[1].toStdString();

    QStringList again;
    const FileStore::Contents direct =
        FileStore(folder, [&](const QString& m) { again << m; }).loadContents();
    ASSERT_EQ(read->palettes.size(), 1);
    EXPECT_EQ(read->palettes, direct.palettes);
    EXPECT_EQ(read->history, direct.history);
    EXPECT_EQ(read->formats, direct.formats);
    EXPECT_EQ(again, QStringList{reported[1]});

    // Taken once: the launch's later reads go to the store.
    EXPECT_FALSE(LibraryPrefetch::take(DataFile::Folder::open(folder), collect).has_value());
}

TEST_F(LibraryPrefetchTest, AnotherFolderOrNoReadGivesNothing) {
    EXPECT_FALSE(LibraryPrefetch::take(DataFile::Folder::open(folder), collect).has_value());

    LibraryPrefetch::start(folder);
    EXPECT_FALSE(
        LibraryPrefetch::take(DataFile::Folder::open(home.filePath(QStringLiteral("elsewhere"))), collect)
            .has_value());
    EXPECT_FALSE(LibraryPrefetch::take(DataFile::Folder::open(folder), collect).has_value());
    EXPECT_TRUE(reported.isEmpty());
}

// A sync client remakes the folder between the read and the launch's store
// opening it: the launch's store holds the new folder, and the read of the
// old one is not what its library shows; the store reads its own.
TEST_F(LibraryPrefetchTest, AReadOfAFolderReplacedBeforeTheStoreHoldsItIsDropped) {
    LibraryPrefetch::start(folder);
    const QString leftover =
        folder + QStringLiteral("/palettes/") + paletteID + QStringLiteral(".json.tessik-save-Ab12Cd");
    // Under way once the read has taken in the leftover.
    ASSERT_TRUE(tessik::testing::waitUntil([&] { return !QFile::exists(leftover); }, 30000));
    ASSERT_TRUE(QDir().rename(folder, home.filePath(QStringLiteral("aside"))));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/palettes")));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/tokens")));

    EXPECT_FALSE(LibraryPrefetch::take(DataFile::Folder::open(folder), collect).has_value());
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("was replaced while the library was read ahead")))
        << reported[0].toStdString();
}

TEST_F(LibraryPrefetchTest, AFolderNotYetSetUpIsLeftAsItIs) {
    const QString fresh = home.filePath(QStringLiteral("fresh"));
    ASSERT_TRUE(QDir().mkpath(fresh + QStringLiteral("/palettes")));
    write(fresh + QStringLiteral("/history.json.tessik-save-Ab12Cd"), "half");
    LibraryPrefetch::start(fresh);
    EXPECT_FALSE(LibraryPrefetch::take(DataFile::Folder::open(fresh), collect).has_value());
    EXPECT_EQ(QDir(fresh).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("history.json.tessik-save-Ab12Cd"), QStringLiteral("palettes")}));
}

} // namespace
} // namespace tessik

namespace tessik {
namespace {

// The launch is told when the read has finished, on its own thread, and only then.
TEST_F(LibraryPrefetchTest, TellsWhenTheReadHasFinishedOnTheContextsThread) {
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    LibraryPrefetch::start(folder, [held] { held.wait(); });
    EXPECT_TRUE(LibraryPrefetch::isPending(folder));
    EXPECT_FALSE(LibraryPrefetch::isPending(home.filePath(QStringLiteral("elsewhere"))));
    QObject context;
    bool told = false;
    LibraryPrefetch::whenRead(&context, [&] {
        EXPECT_EQ(QThread::currentThread(), context.thread());
        told = true;
    });
    QCoreApplication::processEvents();
    EXPECT_FALSE(told);
    release.set_value();
    ASSERT_TRUE(testing::waitUntil([&] { return told; }));
    const auto read = LibraryPrefetch::take(DataFile::Folder::open(folder), collect);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->palettes.size(), 1);

    // Told also when the read may have finished already, always on a later turn.
    LibraryPrefetch::start(folder);
    told = false;
    LibraryPrefetch::whenRead(&context, [&] { told = true; });
    EXPECT_FALSE(told);
    ASSERT_TRUE(testing::waitUntil([&] { return told; }));
    EXPECT_TRUE(LibraryPrefetch::take(DataFile::Folder::open(folder), collect).has_value());
}

} // namespace
} // namespace tessik
