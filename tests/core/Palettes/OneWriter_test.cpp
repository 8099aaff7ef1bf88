// Every file the program writes whole goes through one writer with one rule:
// a link is written through to the regular file it names and stays a link,
// a replaced file keeps its mode and its "user." attributes, and anything
// but a regular file at the path (a FIFO, a link to a missing target) is not
// replaced: the write is refused with the reason, or, where the file's own
// rule says so (the history), moved aside first. Each writer is a row.

#include "DataFolderFixture.h"
#include "Palettes/DataFile.h"
#include "Palettes/FileStore.h"
#include "Palettes/History.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/LibraryIdentity.h"
#include "support/FileSizeLimit.h"
#include "support/FrozenFolder.h"
#include "support/WriterRule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessik;
using ::testing::HasSubstr;

namespace {

using test::entriesOf;
using test::readAllOf;

// One way the program writes a file: the path it writes and a write of a
// version told by a text, which gives why it failed, if it did.
struct Writer {
    QString path;
    std::function<std::optional<QString>(const QString& text)> write;
    std::function<QByteArray(const QString& text)> bytes;
    // What is no regular file at the path is moved aside and the file written.
    bool movesAsideWhatIsNoFile = false;
};

struct Row {
    const char* name;
    std::function<Writer(const QString& folder)> make;
};

template <typename Save> std::optional<QString> reasonOf(const Save& save) {
    try {
        save();
    } catch (const FileStore::WriteError& error) {
        return error.reason();
    }
    return std::nullopt;
}

const Row rows[] = {
    {"a file of the program's own",
     [](const QString& folder) {
         const QString path = folder + "/note.json";
         return Writer{path,
                       [path](const QString& text) { return DataFile::writeAtomically(path, text.toUtf8()); },
                       [](const QString& text) { return text.toUtf8(); }};
     }},
    {"a palette, checked and exchanged",
     [](const QString& folder) {
         auto store = std::make_shared<FileStore>(folder + "/data");
         auto palette = std::make_shared<Palette>(test::paletteOf("Brand", 3));
         const QString path = store->palettePath(palette->id);
         return Writer{path,
                       [store, palette, path](const QString& text) {
                           palette->name = text;
                           return reasonOf([&] { store->saveUnlessChanged(*palette, store->takenIn(path)); });
                       },
                       [palette](const QString& text) {
                           Palette named = *palette;
                           named.name = text;
                           return test::bytesOf(named);
                       }};
     }},
    {"the history, checked and exchanged",
     [](const QString& folder) {
         auto store = std::make_shared<FileStore>(folder + "/data");
         const QString path = store->historyPath();
         const auto historyOf = [](const QString& text) {
             return History({Swatch(QUuid::createUuid(), ColorValue::sRGB8(1, 2, 3), text, {},
                                    test::utcDay(2024, 1, 2))},
                            10);
         };
         auto last = std::make_shared<History>();
         return Writer{path,
                       [store, path, last, historyOf](const QString& text) {
                           *last = historyOf(text);
                           return reasonOf([&] { store->saveUnlessChanged(*last, store->takenIn(path)); });
                       },
                       [last](const QString&) { return JSONCoding::encode(last->toJSON()); }, true};
     }},
};

using tessik::testing::isFIFO;
using tessik::testing::modeOf;

void expectNoTemporaryFileIn(const QString& folder) {
    for (const QString& name : entriesOf(folder))
        EXPECT_FALSE(name.contains(QLatin1String(DataFile::temporaryInfix))) << name.toStdString();
}

TEST(OneWriter, AReplacedFileKeepsItsModeAndUserAttributesAndALinkStaysALink) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir temp, synced;
        const Writer writer = row.make(temp.path());
        ASSERT_EQ(writer.write("first"), std::nullopt);
        EXPECT_EQ(modeOf(writer.path), mode_t(0600)); // a new file is the user's alone

        tessik::testing::expectReplacedFileKeepsItsModeAttributesAndLink(
            {writer.path, writer.write,
             [&](const QByteArray& bytes, const QString& text) { return bytes == writer.bytes(text); }},
            synced.path());
        expectNoTemporaryFileIn(synced.path());
        expectNoTemporaryFileIn(QFileInfo(writer.path).path());
    }
}

// A FIFO at the path is never opened (the write would wait for a reader)
// nor silently replaced; a link to a missing target (a synced folder not
// mounted yet) is not replaced by a plain file. Each write says why.
TEST(OneWriter, WhatIsNoRegularFileIsNotReplacedAndTheWriteSaysWhy) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir temp;
        const Writer writer = row.make(temp.path());
        ASSERT_EQ(writer.write("first"), std::nullopt);
        const QString folder = QFileInfo(writer.path).path();

        ASSERT_TRUE(QFile::remove(writer.path));
        ASSERT_EQ(::mkfifo(QFile::encodeName(writer.path).constData(), 0600), 0);
        const auto refused = writer.write("over the FIFO");
        if (writer.movesAsideWhatIsNoFile) {
            EXPECT_EQ(refused, std::nullopt);
            EXPECT_EQ(readAllOf(writer.path), writer.bytes("over the FIFO"));
            const QStringList aside =
                entriesOf(folder).filter(QFileInfo(writer.path).fileName() + ".unreadable-");
            ASSERT_EQ(aside.size(), 1);
            EXPECT_TRUE(isFIFO(folder + "/" + aside[0]));
        } else {
            ASSERT_TRUE(refused.has_value());
            EXPECT_THAT(refused->toStdString(), HasSubstr((writer.path + " is a FIFO").toStdString()));
            EXPECT_TRUE(isFIFO(writer.path));
            ASSERT_TRUE(QFile::remove(writer.path));
        }
        expectNoTemporaryFileIn(folder);

        QFile::remove(writer.path);
        const QString missing = temp.filePath("not-mounted/file.json");
        ASSERT_TRUE(QFile::link(missing, writer.path));
        const auto dangling = writer.write("through nothing");
        ASSERT_TRUE(dangling.has_value());
        EXPECT_THAT(dangling->toStdString(), HasSubstr((missing + ", which is missing").toStdString()));
        EXPECT_TRUE(QFileInfo(writer.path).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(missing));
        expectNoTemporaryFileIn(folder);
    }
}

// The writer's own failures: the disk full in the middle of a write, a
// folder that takes no file. The old file stays whole and nothing of the
// write is left beside it.
TEST(OneWriter, AFailedWriteKeepsTheOldFileAndLeavesNothingBeside) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir temp;
        const Writer writer = row.make(temp.path());
        ASSERT_EQ(writer.write("first"), std::nullopt);
        const QByteArray first = readAllOf(writer.path);
        const QString folder = QFileInfo(writer.path).path();

        std::optional<QString> full;
        {
            const tessik::testing::FileSizeLimit limit(qint64(first.size()) + 8);
            full = writer.write(QString(4096, u'x'));
        }
        ASSERT_TRUE(full.has_value());
        EXPECT_THAT(full->toStdString(), HasSubstr("File too large"));
        EXPECT_EQ(readAllOf(writer.path), first);
        expectNoTemporaryFileIn(folder);

        tessik::testing::FrozenFolder frozen(folder);
        if (!frozen.isFrozen()) continue;
        const auto readOnly = writer.write("into a frozen folder");
        ASSERT_TRUE(readOnly.has_value());
        EXPECT_EQ(readAllOf(writer.path), first);
        frozen.thaw();
        expectNoTemporaryFileIn(folder);
    }
}

// The folder judged to be the library is the folder the store then holds:
// judged through the handle opened, a folder put at the path after the
// open is not the one judged, whatever the path says by then.
TEST(OneWriter, TheFolderJudgedIsTheFolderOpened) {
    QTemporaryDir temp;
    const QString base = temp.filePath("data");
    FileStore store(base);
    const auto id = store.claimLibrary();
    ASSERT_TRUE(id.has_value());
    const DataFile::Folder opened = DataFile::Folder::open(base);
    ASSERT_TRUE(QDir().rename(base, temp.filePath("data.aside")));
    ASSERT_TRUE(QDir().mkpath(base)); // a stranger at the path now
    LibraryIdentity::Known known;
    known.id = id;
    EXPECT_EQ(LibraryIdentity::judge(opened, known), LibraryIdentity::AtPath::anotherCopy);
    EXPECT_EQ(LibraryIdentity::judge(DataFile::Folder::open(base), known),
              LibraryIdentity::AtPath::notTheLibrary);
}

} // namespace
