/*
 * Checks that writeUserFile replaces a file's contents in full, or returns the reason as text and
 * leaves what was there; std::nullopt means success. Most of the work happens in temporary
 * folders, where put prepares an old file and the result is then read back from the disk. readAll
 * gives the contents, modeOf the permission bits and filesIn the names that remain. Failures are
 * provoked with a file size limit, a FIFO, a folder, a device and a path whose folder does not
 * exist.
 */
#include "Foundation/UserFileWrite.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tessik;

namespace {

// A file that cannot be opened also reads as empty, so the tests compare with contents that are
// not empty.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The assertion leaves this helper alone; a calling test runs on after it fails.
void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// stat follows links, so a link reports the mode of its target. The mask drops the file type:
// 0100640 becomes 0640.
mode_t modeOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// QDir::System adds entries such as FIFOs, which QDir::Files leaves out.
QStringList filesIn(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::System);
}

TEST(UserFileWrite, WritesNewFilesWithTheUsersRightsAndReplacedOnesKeepTheirs) {
    QTemporaryDir dir;
    const QString fresh = dir.filePath("new.css");
    EXPECT_EQ(writeUserFile(fresh, "a { }"), std::nullopt);
    EXPECT_EQ(readAll(fresh), "a { }");
    // The mask can be read only by setting it, so it is changed and put straight back. With a mask
    // of 022 a new file gets 0666 & ~022 = 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(modeOf(fresh), 0666 & ~mask);

    const QString old = dir.filePath("old.css");
    put(old, "old contents that are longer");
    ::chmod(QFile::encodeName(old).constData(), 0640);
    EXPECT_EQ(writeUserFile(old, "new"), std::nullopt);
    EXPECT_EQ(readAll(old), "new");
    EXPECT_EQ(modeOf(old), mode_t(0640));

    // A link is followed: the file it names is replaced, the link stays.
    ASSERT_TRUE(QFile::link(old, dir.filePath("link.css")));
    EXPECT_EQ(writeUserFile(dir.filePath("link.css"), "through the link"), std::nullopt);
    EXPECT_TRUE(QFileInfo(dir.filePath("link.css")).isSymLink());
    EXPECT_EQ(readAll(old), "through the link");
    EXPECT_EQ(filesIn(dir), (QStringList{"link.css", "new.css", "old.css"})); // no temporary left
}

// Any name the file system takes saves, new or replaced: the file written
// first beside it gets a name short enough (at 237 bytes and more the
// target's name and the temporary part would be too long together).
TEST(UserFileWrite, ANameUpToTheFileSystemsLimitSaves) {
    QTemporaryDir dir;
    // With é as two bytes in UTF-8, the names take 236, 255 and 254 bytes.
    for (const QString& name : {QString(116, QChar(0xE9)) + ".css", QString(251, u'a') + ".css",
                                QString(125, QChar(0xE9)) + ".css"}) {
        const QString path = dir.filePath(name);
        EXPECT_EQ(writeUserFile(path, "new"), std::nullopt) << QFile::encodeName(name).size();
        EXPECT_EQ(writeUserFile(path, "again"), std::nullopt) << QFile::encodeName(name).size();
        EXPECT_EQ(readAll(path), "again");
        EXPECT_EQ(filesIn(dir), QStringList{name});
        QFile::remove(path);
    }
}

TEST(UserFileWrite, PastTheFileSizeLimitSaysSoAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("big.json");
    put(path, "old");
    const QByteArray bytes(64 * 1024, 'x');
    std::optional<QString> problem;
    {
        // The inner block ends the limit before the checks below run.
        const tessik::testing::FileSizeLimit limit(1000);
        problem = writeUserFile(path, bytes);
    }
    EXPECT_EQ(problem, QStringLiteral("File too large"));
    EXPECT_EQ(readAll(path), "old");
    EXPECT_EQ(filesIn(dir), QStringList{"big.json"});
}

TEST(UserFileWrite, RefusesWhatIsNoRegularFile) {
    QTemporaryDir dir;
    // A FIFO would wait for a reader for ever; a device node would be replaced by a file.
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(writeUserFile(fifo, "x"), fifo + " is a FIFO, which is not a regular file");
    EXPECT_EQ(writeUserFile(dir.path(), "x"), QStringLiteral("Is a directory"));
    EXPECT_EQ(filesIn(dir), QStringList{"pipe"});

    if (QFileInfo::exists("/dev/full")) {
        EXPECT_EQ(writeUserFile("/dev/full", "x"),
                  QStringLiteral("/dev/full is a device, which is not a regular file"));
        struct stat info {};
        // The device must still be a character device after the refusal.
        ASSERT_EQ(::stat("/dev/full", &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
    }
}

TEST(UserFileWrite, AFolderThatTakesNoFilesGivesTheSystemsReason) {
    EXPECT_EQ(writeUserFile("/nonexistent-folder/palette.css", "x"),
              QStringLiteral("No such file or directory"));
}

} // namespace
