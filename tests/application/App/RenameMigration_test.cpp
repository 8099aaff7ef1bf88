// The one-time move of an earlier identifier's library folder and
// preferences, in a temporary home.

#include "App/RenameMigration.h"
#include "Platform/UserDefaults.h"
#include "Platform/UserDefaultsMemory.h"

#include "Platform/SingleInstance.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace tessik {
namespace {

// Checks how an old identifier's library folder and preferences reach the new one, with the
// folders under a temporary home and the preferences in memory. A test lays out legacy folders
// with makeLibrary() and seeds preference domains in the shared storage, then run() passes both to
// the migration and hands back its stderr output. The assertions compare the folders on disk, the
// values seen through prefs() and the log. Folder and preferences are judged separately, and the
// migratedBundleID marker ends later attempts.
class RenameMigrationTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    std::shared_ptr<MemoryDefaultsStorage> storage = std::make_shared<MemoryDefaultsStorage>();
    std::unique_ptr<UserDefaults> defaults;
    RenameMigration::Folders folders;
    const QString current = QStringLiteral("app.tessik");
    // The order of the list matters: the entry at 0 is tried before the one at 1, which
    // TheFirstIdentifierWithDataWins relies on.
    const QString first = RenameMigration::legacyBundleIDs().at(0);
    const QString former = RenameMigration::legacyBundleIDs().at(1);

    void SetUp() override {
        folders.support = home.filePath(QStringLiteral(".local/share"));
        folders.current = QDir(folders.support).filePath(current);
        // Only the parent is created, so a test starts with no new folder unless it makes one
        // itself.
        QDir().mkpath(folders.support);
    }
    // Built on first use over whatever storage holds at that moment. A test that swaps storage has
    // to reset defaults first, or it would go on reading the old one.
    UserDefaults& prefs() {
        if (!defaults) defaults = std::make_unique<UserDefaults>(storage, current);
        return *defaults;
    }
    QString folderOf(const QString& id) const { return QDir(folders.support).filePath(id); }
    // A failed ASSERT_TRUE here leaves only this helper, so the calling test would carry on
    // without its file.
    void makeLibrary(const QString& folder, const QString& file = QStringLiteral("history.json")) const {
        QDir().mkpath(folder);
        QFile f(QDir(folder).filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{}");
    }
    // Runs the migration and returns what it logged.
    std::string run(const QString& id = QStringLiteral("app.tessik")) {
        ::testing::internal::CaptureStderr();
        RenameMigration::run(id, prefs(), folders);
        return ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(RenameMigrationTest, LegacyIdentifiersAreTwoDistinctReverseDomainNames) {
    const QStringList ids = RenameMigration::legacyBundleIDs();
    ASSERT_EQ(ids.size(), 2);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_TRUE(ids[0].endsWith(".tessik"));
    EXPECT_TRUE(ids[1].endsWith(".sevranta"));
}

TEST_F(RenameMigrationTest, MovesTheLegacyFolderIntoAMissingOrEmptyNewFolder) {
    for (const bool newFolderExists : {false, true}) {
        SCOPED_TRACE(newFolderExists);
        // The first pass leaves its moved library here; without the removal the second pass would
        // find a new folder with data.
        QDir(folders.current).removeRecursively();
        defaults.reset();
        // Fresh storage also drops the marker set by the first pass, which would make the second
        // run do nothing.
        storage = std::make_shared<MemoryDefaultsStorage>();
        if (newFolderExists) QDir().mkpath(folders.current);
        makeLibrary(folderOf(first));

        const std::string log = run();
        // The legacy folder must be gone: the library is moved, not copied.
        EXPECT_FALSE(QFileInfo::exists(folderOf(first)));
        EXPECT_TRUE(QFileInfo::exists(QDir(folders.current).filePath("history.json")));
        EXPECT_NE(log.find("[Tessik] migrated library from " + first.toStdString() + "\n"), std::string::npos)
            << log;
        EXPECT_TRUE(prefs().boolValue("migratedBundleID"));
    }
}

// The running instance locks the new folder before the migration runs; the
// library moved into its place takes that lock over.
TEST_F(RenameMigrationTest, TheInstanceLockFollowsTheLibraryMovedIn) {
    makeLibrary(folderOf(first));
    SingleInstance instance(QString(), folders.current);
    // The folder has to exist before the lock is taken in it. Holding that lock must not make the
    // folder count as having data, or the library would stay behind.
    QDir().mkpath(folders.current);
    ASSERT_TRUE(instance.tryLock() && instance.holdsLock());

    run();
    EXPECT_FALSE(QFileInfo::exists(folderOf(first)));
    EXPECT_TRUE(QFileInfo::exists(QDir(folders.current).filePath("history.json")));
    instance.followFolder();
    SingleInstance second(QString(), folders.current);
    // A second instance on the same path is refused only if the lock now sits in the folder that
    // was moved in.
    EXPECT_FALSE(second.tryLock());
    EXPECT_TRUE(instance.holdsLock());
}

TEST_F(RenameMigrationTest, NewFolderWithDataIsLeftAloneButPreferencesAreCopied) {
    makeLibrary(folders.current, QStringLiteral("mine.json"));
    makeLibrary(folderOf(first));
    storage->seed(first, {{"copyOnPick", false}});

    const std::string log = run();
    EXPECT_TRUE(QFileInfo::exists(QDir(folders.current).filePath("mine.json")));
    // The two libraries are not merged: history.json stays in the legacy folder alone.
    EXPECT_FALSE(QFileInfo::exists(QDir(folders.current).filePath("history.json")));
    EXPECT_TRUE(QFileInfo::exists(QDir(folderOf(first)).filePath("history.json")));
    EXPECT_EQ(log.find("migrated library"), std::string::npos);
    EXPECT_EQ(prefs().object("copyOnPick"), QVariant(false));
}

// A new folder the migration cannot list may hold the user's library: it is
// neither removed nor replaced.
TEST_F(RenameMigrationTest, UnreadableNewFolderCountsAsHoldingData) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    makeLibrary(folders.current, QStringLiteral("mine.json"));
    makeLibrary(folderOf(first));
    // Write permission alone leaves the folder present but impossible to list.
    QFile::setPermissions(folders.current, QFileDevice::WriteOwner);

    run();
    // Access is restored before the checks, since looking up mine.json needs search permission on
    // its folder.
    QFile::setPermissions(folders.current,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(QFileInfo::exists(QDir(folders.current).filePath("mine.json")));
    EXPECT_TRUE(QFileInfo::exists(QDir(folderOf(first)).filePath("history.json")));
}

TEST_F(RenameMigrationTest, NewPathThatIsNoFolderIsLeftAlone) {
    {
        // A plain file takes the new folder's path, so the path exists without being a directory.
        QFile file(folders.current);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    makeLibrary(folderOf(first));
    run();
    EXPECT_TRUE(QFileInfo(folders.current).isFile());
    EXPECT_TRUE(QFileInfo::exists(QDir(folderOf(first)).filePath("history.json")));
}

TEST_F(RenameMigrationTest, CopiesOnlyMissingPreferencesAndNeverTheFormerProductMarker) {
    // Of three legacy keys only copyOnPick is carried over: loupeZoom already has 4 in the current
    // domain, so the legacy 9 is dropped, and migratedFromSevranta is left out. The log therefore
    // counts 1.
    storage->seed(first, {{"copyOnPick", false}, {"migratedFromSevranta", true}, {"loupeZoom", qint64(9)}});
    storage->seed(current, {{"loupeZoom", qint64(4)}});

    const std::string log = run();
    EXPECT_EQ(prefs().object("copyOnPick"), QVariant(false));
    // The type is checked as well, because a QVariant holding the number 0 also compares equal to
    // false.
    EXPECT_EQ(prefs().object("copyOnPick").typeId(), QMetaType::Bool);
    EXPECT_EQ(prefs().integerForTesting("loupeZoom"), 4);
    EXPECT_FALSE(prefs().containsForTesting("migratedFromSevranta"));
    EXPECT_NE(log.find("[Tessik] migrated 1 preferences from " + first.toStdString() + "\n"),
              std::string::npos)
        << log;
    // The legacy domain keeps everything.
    EXPECT_EQ(prefs().suite(first)->dictionaryRepresentation().size(), 3);
}

TEST_F(RenameMigrationTest, RunsOnlyOnce) {
    makeLibrary(folderOf(first));
    storage->seed(first, {{"copyOnPick", false}});
    // The marker alone stops the run, though both a legacy folder and a legacy preference are
    // waiting.
    storage->seed(current, {{"migratedBundleID", true}});

    const std::string log = run();
    EXPECT_TRUE(QFileInfo::exists(folderOf(first)));
    EXPECT_FALSE(QFileInfo::exists(folders.current));
    EXPECT_FALSE(prefs().containsForTesting("copyOnPick"));
    EXPECT_TRUE(log.empty()) << log;
}

TEST_F(RenameMigrationTest, MarksItselfDoneEvenWhenNothingIsFound) {
    const std::string log = run();
    EXPECT_TRUE(prefs().boolValue("migratedBundleID"));
    // The marker is the sole key written, and the run logs nothing.
    EXPECT_EQ(prefs().dictionaryRepresentation().keys(), QStringList{"migratedBundleID"});
    EXPECT_TRUE(log.empty()) << log;
}

TEST_F(RenameMigrationTest, SkipsTheRunningIdentifierAndTriesTheFormerProduct) {
    makeLibrary(folderOf(former));
    // Running under the first legacy identifier: its own folder is the new one.
    folders.current = folderOf(first);
    // Only the identifier and the target folder change here; prefs() still works on the app.tessik
    // domain.
    const std::string log = run(first);
    EXPECT_FALSE(QFileInfo::exists(folderOf(former)));
    EXPECT_TRUE(QFileInfo::exists(QDir(folderOf(first)).filePath("history.json")));
    EXPECT_NE(log.find("migrated library from " + former.toStdString()), std::string::npos) << log;
}

TEST_F(RenameMigrationTest, TheFirstIdentifierWithDataWins) {
    makeLibrary(folderOf(former));
    storage->seed(first, {{"soundPack", QStringLiteral("soft")}});
    // The former product has both a folder and a preference, yet one preference under the first
    // identifier outranks them. Data from two identifiers is not combined, so playSound must not
    // appear.
    storage->seed(former, {{"playSound", false}});

    const std::string log = run();
    // The first identifier has only preferences: it is chosen, so the former
    // product's folder and preferences stay where they are.
    EXPECT_TRUE(QFileInfo::exists(folderOf(former)));
    EXPECT_FALSE(QFileInfo::exists(folders.current));
    EXPECT_EQ(prefs().string("soundPack"), QStringLiteral("soft"));
    EXPECT_FALSE(prefs().containsForTesting("playSound"));
    EXPECT_NE(log.find("migrated 1 preferences from " + first.toStdString()), std::string::npos) << log;
}

} // namespace
} // namespace tessik
