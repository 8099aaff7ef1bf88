#include "DataFolderFixture.h"
#include "Palettes/DataFile.h"
#include "Palettes/FileStore.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace tessik {
namespace {

using test::entriesOf;
using test::readAllOf;

// Names of 5 bytes to the file system's limit, of one- and two-byte
// characters: from 237 bytes on, the temporary name of the whole name would
// be too long.
QStringList namesUpToTheLimit() {
    return {QStringLiteral("a.json"), QString(231, u'a') + QStringLiteral(".json"),
            QString(116, QChar(0xE9)) + QStringLiteral(".json"), // 237 bytes
            QString(250, u'a') + QStringLiteral(".json"),
            QString(125, QChar(0xE9)) + QStringLiteral(".json")};
}

// Any name the file system takes can be saved: the temporary file beside
// it has a name short enough, and only the saved file stays.
TEST(TemporaryNames, AFileNamedUpToTheLimitSaves) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const QString& name : namesUpToTheLimit()) {
        const QString path = folder.filePath(name);
        EXPECT_EQ(DataFile::writeAtomically(path, "saved"), std::nullopt) << QFile::encodeName(name).size();
        EXPECT_EQ(readAllOf(path), "saved") << QFile::encodeName(name).size();
        EXPECT_EQ(entriesOf(folder.path()), QStringList{name});
        QFile::remove(path);
        const QByteArray stem = DataFile::temporaryStem(QFile::encodeName(name));
        EXPECT_LE(stem.size() + qsizetype(sizeof DataFile::temporaryInfix - 1) + 6, DataFile::nameMostBytes);
        EXPECT_TRUE(QFile::encodeName(name).startsWith(stem));
        EXPECT_TRUE(QString::fromUtf8(stem).isValidUtf16() && QString::fromUtf8(stem).toUtf8() == stem);
    }
}

// The launch's sweep beside a linked file knows the shortened temporary
// name of a long-named target as a save's left-over, and only that.
TEST(TemporaryNames, TheSweepBesideALinkedFileKnowsShortenedTemporaryNames) {
    QTemporaryDir data, synced;
    ASSERT_TRUE(data.isValid() && synced.isValid());
    FileStore store(data.path());
    ASSERT_TRUE(QDir().mkpath(store.palettesFolder()));
    const QString name = QString(125, QChar(0xE9)) + QStringLiteral(".json");
    const QString target = synced.filePath(name);
    ASSERT_EQ(DataFile::writeAtomically(target, "{}"), std::nullopt);
    const QUuid id = QUuid::createUuid();
    ASSERT_TRUE(QFile::link(target, store.palettePath(id)));

    const QByteArray stem = DataFile::temporaryStem(QFile::encodeName(name));
    const QString leftOver = synced.filePath(QFile::decodeName(stem) + DataFile::temporaryInfix + "Ab12Cd");
    const QString usersOwn = synced.filePath(QFile::decodeName(stem) + ".tessik-save-backup");
    for (const QString& path : {leftOver, usersOwn}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Marked as a save of ours marks its temporary file: the file's own device and inode.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(leftOver).constData(), &info), 0);
    const QByteArray mark =
        QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino));
    if (::setxattr(QFile::encodeName(leftOver).constData(), DataFile::temporaryMark, mark.constData(),
                   size_t(mark.size()), 0) != 0)
        GTEST_SKIP() << "no extended attributes here: nothing is swept beside a target";

    store.takeInLeftoversOfStoppedSaves();
    EXPECT_EQ(entriesOf(synced.path()), (QStringList{QFileInfo(usersOwn).fileName(), name}));
}

} // namespace
} // namespace tessik
