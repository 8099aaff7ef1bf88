#pragma once

// What every writer of whole files must keep of the file it replaces, asked
// the same way of each: the library's own files and the files the program
// writes for the user and for itself elsewhere.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace tessik::testing {

inline mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

inline QByteArray attributeOf(const QString& path, const char* name) {
    char value[64] = {};
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), name, value, sizeof value);
    return n < 0 ? QByteArray() : QByteArray(value, n);
}

inline bool isFIFO(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

inline QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One way the program writes a file: the path it writes, a write of a
// version told by a text (why it was refused, when it says), and whether
// bytes hold that version.
struct WriterUnderTest {
    QString path;
    std::function<std::optional<QString>(const QString& text)> write;
    std::function<bool(const QByteArray& bytes, const QString& text)> holds;
};

// A sync client's id and the rights the user gave stay on the replaced file;
// moved into `synced` and linked back, the file the link names is replaced,
// with its mode and attributes, and the link stays.
inline void expectReplacedFileKeepsItsModeAttributesAndLink(const WriterUnderTest& writer,
                                                            const QString& synced) {
    ASSERT_EQ(writer.write("first"), std::nullopt);
    const QByteArray path = QFile::encodeName(writer.path);
    ASSERT_EQ(::chmod(path.constData(), 0640), 0);
    ASSERT_EQ(::setxattr(path.constData(), "user.sync.id", "a1", 2, 0), 0);
    ASSERT_EQ(writer.write("second"), std::nullopt);
    EXPECT_TRUE(writer.holds(contentsOf(writer.path), "second"));
    EXPECT_EQ(modeOf(writer.path), mode_t(0640));
    EXPECT_EQ(attributeOf(writer.path, "user.sync.id"), "a1");

    const QString target = synced + "/moved";
    ASSERT_TRUE(QFile::rename(writer.path, target));
    ASSERT_TRUE(QFile::link(target, writer.path));
    ASSERT_EQ(writer.write("third"), std::nullopt);
    EXPECT_TRUE(QFileInfo(writer.path).isSymLink());
    EXPECT_TRUE(writer.holds(contentsOf(target), "third"));
    EXPECT_EQ(modeOf(target), mode_t(0640));
    EXPECT_EQ(attributeOf(target, "user.sync.id"), "a1");
}

} // namespace tessik::testing
