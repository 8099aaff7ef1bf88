// The files the program writes outside the library (an export, the
// preferences) keep the one rule of the library's writer: a link is written
// through to the regular file it names and stays, a replaced file keeps its
// mode and "user." attributes, and a FIFO or a link to a missing target is
// left as it is. Each writer is a row.

#include "Foundation/UserFileWrite.h"
#include "Platform/UserDefaults.h"
#include "Platform/UserDefaultsStorage.h"
#include "support/WriterRule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace tessik {
namespace {

using testing::isFIFO;
using Writer = testing::WriterUnderTest;

struct Row {
    const char* name;
    std::function<Writer(const QString& folder)> make;
};

const Row rows[] = {
    {"an export",
     [](const QString& folder) {
         const QString path = folder + "/Brand.css";
         return Writer{path, [path](const QString& text) { return writeUserFile(path, text.toUtf8()); },
                       [](const QByteArray& bytes, const QString& text) { return bytes == text.toUtf8(); }};
     }},
    {"the preferences",
     [](const QString& folder) {
         auto defaults = std::make_shared<UserDefaults>(
             std::make_shared<FileDefaultsStorage>(folder + "/prefs"), QStringLiteral("app.tessik"));
         return Writer{
             folder + "/prefs/app.tessik.json",
             [defaults](const QString& text) -> std::optional<QString> {
                 defaults->setText("name", text);
                 return std::nullopt;
             },
             [](const QByteArray& bytes, const QString& text) { return bytes.contains(text.toUtf8()); }};
     }},
};

QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST(OneWriterRule, AReplacedFileKeepsItsModeAndUserAttributesAndALinkStaysALink) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir temp, synced;
        testing::expectReplacedFileKeepsItsModeAttributesAndLink(row.make(temp.path()), synced.path());
        EXPECT_EQ(namesIn(synced.path()), QStringList{"moved"});
    }
}

TEST(OneWriterRule, AFIFOOrALinkToNothingIsLeftAsItIs) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir temp;
        const Writer writer = row.make(temp.path());
        ASSERT_EQ(writer.write("first"), std::nullopt);
        const QString folder = QFileInfo(writer.path).path();
        const QString name = QFileInfo(writer.path).fileName();

        ASSERT_TRUE(QFile::remove(writer.path));
        ASSERT_EQ(::mkfifo(QFile::encodeName(writer.path).constData(), 0600), 0);
        const auto fifo = writer.write("over the FIFO");
        if (fifo) {
            EXPECT_EQ(*fifo, writer.path + " is a FIFO, which is not a regular file");
        }
        EXPECT_TRUE(isFIFO(writer.path));
        EXPECT_EQ(namesIn(folder), QStringList{name});

        ASSERT_TRUE(QFile::remove(writer.path));
        const QString missing = temp.filePath("not-mounted/file");
        ASSERT_TRUE(QFile::link(missing, writer.path));
        const auto dangling = writer.write("through nothing");
        if (dangling) {
            EXPECT_EQ(*dangling, writer.path + " links to " + missing + ", which is missing");
        }
        EXPECT_TRUE(QFileInfo(writer.path).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(missing));
        EXPECT_EQ(namesIn(folder), QStringList{name});
    }
}

// A preferences write killed before its rename leaves its temporary file;
// the next run's first look at the domain removes it, and leaves the user's
// files that only look alike.
TEST(OneWriterRule, APreferencesWriteKilledHalfWayLeavesNothingForTheNextRun) {
    QTemporaryDir temp;
    const QString folder = temp.filePath("prefs");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : {QStringLiteral("app.tessik.json.tessik-save-Ab12Cd-0123456789abcdef"),
                                QStringLiteral("app.tessik.json.tessik-save-old.json")}) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"half");
    }
    UserDefaults defaults(std::make_shared<FileDefaultsStorage>(folder), QStringLiteral("app.tessik"));
    EXPECT_FALSE(defaults.string("name").has_value());
    EXPECT_EQ(namesIn(folder), QStringList{"app.tessik.json.tessik-save-old.json"});
}

} // namespace
} // namespace tessik
