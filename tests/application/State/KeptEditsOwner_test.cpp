// Which folder is the library an earlier run kept edits for: the folder at
// the path, judged against the recovery files beside the preferences, when
// its id file is lost or damaged, and when a copy of the folder carries the
// same id.
#include "Palettes/FileStore.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/LibraryIdentity.h"
#include "State/KeptEditsOwner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

using namespace tessik;
using Kind = LibraryAtLaunch::Kind;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray idFile(const QUuid& id) {
    return JSONCoding::encode(QJsonObject{{"id", JSONCoding::uuid(id)}});
}

class KeptEditsOwnerTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    QTemporaryDir preferences;
    QString data = root.filePath("data");
    QUuid id;
    const QString paletteFile = "palettes/0C0C0C0C-0000-4000-8000-000000000001.json";

    void SetUp() override {
        id = *FileStore(data).claimLibrary();
        writeFile(data + "/" + paletteFile, "{}");
    }

    // A recovery file made for the folder at `folder` as it stands now.
    QString keep(const QString& name, const QString& folder, const QUuid& library,
                 const QString& movedTo = {}) {
        QJsonObject recovery{{"library", QFileInfo(folder).absoluteFilePath()},
                             {"libraryID", JSONCoding::uuid(library)},
                             {"machine", KeptEditsOwner::thisMachine()},
                             {"libraryFiles", QJsonArray{paletteFile}},
                             {"seen", QJsonObject{}}};
        if (const auto mark = FolderMark::at(folder)) recovery.insert("folder", mark->toJSON());
        if (!movedTo.isEmpty()) recovery.insert("movedTo", movedTo);
        const QString file = preferences.filePath(name);
        writeFile(file, JSONCoding::encode(QJsonObject{{"palettes", QJsonArray{}}, {"recovery", recovery}}));
        return file;
    }
    LibraryAtLaunch judge(const QString& folder) const {
        return LibraryAtLaunch::judge(preferences.path(), folder);
    }
};

} // namespace

// After a run that kept edits, the folder at the path is the library where
// it shows it (the very folder, a palette file the library had, a conflict
// copy of its id file) whatever became of its id file; the id goes back
// where none reads. A folder that shows nothing of it is not the library.
TEST_F(KeptEditsOwnerTest, TheFolderIsTheLibraryWhereItShowsItWhateverBecameOfItsIDFile) {
    struct Case {
        const char* name;
        std::function<void(const QString& data, const QString& aside)> change;
        Kind kind;
        LibraryAtLaunch::Stranger stranger = LibraryAtLaunch::Stranger::none;
    };
    const QString idName = "/" + LibraryIdentity::fileName;
    const QUuid other = QUuid::createUuid();
    const Case cases[] = {
        {"as it was", [](const QString&, const QString&) {}, Kind::library},
        {"id file deleted", [&](const QString& d, const QString&) { QFile::remove(d + idName); },
         Kind::idBack},
        {"id file empty", [&](const QString& d, const QString&) { writeFile(d + idName, ""); }, Kind::idBack},
        {"id file half written",
         [&](const QString& d, const QString&) { writeFile(d + idName, "{\"id\": \"0"); }, Kind::idBack},
        {"a FIFO at the id file's name",
         [&](const QString& d, const QString&) {
             QFile::remove(d + idName);
             ASSERT_EQ(::mkfifo(QFile::encodeName(d + idName).constData(), 0600), 0);
         },
         Kind::idBack},
        {"a folder at the id file's name",
         [&](const QString& d, const QString&) {
             QFile::remove(d + idName);
             QDir().mkpath(d + idName);
         },
         Kind::idBack},
        {"restored from a backup older than ids",
         [&](const QString& d, const QString& aside) {
             QDir().rename(d, aside);
             QDir().mkpath(d + "/palettes");
             QFile::copy(aside + "/" + paletteFile, d + "/" + paletteFile);
         },
         Kind::idBack},
        {"another id beside a conflict copy of the library's",
         [&](const QString& d, const QString&) {
             QFile::rename(d + idName, d + "/library-id (conflict).json");
             writeFile(d + idName, idFile(other));
         },
         Kind::library},
        {"another library's id",
         [&](const QString& d, const QString&) { writeFile(d + idName, idFile(other)); }, Kind::away,
         LibraryAtLaunch::Stranger::anotherLibrary},
        {"moved away, an empty folder in its place",
         [&](const QString& d, const QString& aside) {
             QDir().rename(d, aside);
             QDir().mkpath(d + "/palettes");
         },
         Kind::away, LibraryAtLaunch::Stranger::noID},
        {"moved away, its id file damaged in an empty folder in its place",
         [&](const QString& d, const QString& aside) {
             QDir().rename(d, aside);
             QDir().mkpath(d);
             writeFile(d + idName, "{");
         },
         Kind::away, LibraryAtLaunch::Stranger::unreadableID},
        {"moved away, nothing in its place",
         [&](const QString& d, const QString& aside) { QDir().rename(d, aside); }, Kind::away,
         LibraryAtLaunch::Stranger::noFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir scratch;
        data = scratch.filePath("data");
        id = *FileStore(data).claimLibrary();
        writeFile(data + "/" + paletteFile, "{}");
        for (const QString& name : QDir(preferences.path()).entryList(QDir::Files))
            QFile::remove(preferences.filePath(name));
        const QString kept = keep("recovery-kept.json", data, id);
        c.change(data, scratch.filePath("aside"));

        const LibraryAtLaunch found = judge(data);
        EXPECT_EQ(found.kind, c.kind);
        EXPECT_EQ(found.keptHere, QStringList{kept}) << "the kept edits do not come back";
        EXPECT_EQ(found.id, c.kind == Kind::library ? std::nullopt : std::optional(id));
        EXPECT_EQ(found.stranger, c.stranger);
        if (QString(c.name).startsWith("another id beside")) {
            EXPECT_EQ(found.formerIDs, QList<QUuid>{id});
        }
        if (c.kind == Kind::away) {
            EXPECT_EQ(found.keptIn, kept);
        }
    }
}

// Two live folders with one id (a copy made with `cp -a`): edits kept for
// one are never the other's. A copy whose id another folder's kept edits
// name becomes a library of its own; the folder itself, wherever it moved,
// keeps its own.
TEST_F(KeptEditsOwnerTest, ACopyOfTheFolderNeverTakesTheOriginalsKeptEdits) {
    const QString copy = root.filePath("copy");
    std::filesystem::copy(data.toStdString(), copy.toStdString(), std::filesystem::copy_options::recursive);
    ASSERT_EQ(LibraryIdentity::read(copy), id);
    const QString moved = root.filePath("moved");
    const QString original =
        keep("recovery-original.json", data, id, QFileInfo(root.path()).canonicalFilePath() + "/moved");

    // The original moved away; a start on the copy.
    ASSERT_TRUE(QDir().rename(data, moved));
    LibraryAtLaunch found = judge(copy);
    EXPECT_EQ(found.kind, Kind::ownLibrary);
    EXPECT_TRUE(found.keptHere.isEmpty()) << found.keptHere.join(", ").toStdString();
    EXPECT_EQ(found.formerIDs, QList<QUuid>{id});
    // A start on the original where it went gets its edits.
    found = judge(moved);
    EXPECT_EQ(found.kind, Kind::library);
    EXPECT_EQ(found.keptHere, QStringList{original});
    ASSERT_TRUE(QDir().rename(moved, data));
    EXPECT_EQ(judge(data).keptHere, QStringList{original});

    // Both kept edits at once: each folder finds its own, and the one that
    // starts takes an id of its own.
    const QString ofCopy = keep("recovery-copy.json", copy, id);
    found = judge(data);
    EXPECT_EQ(found.kind, Kind::ownLibrary);
    EXPECT_EQ(found.keptHere, QStringList{original});
    found = judge(copy);
    EXPECT_EQ(found.kind, Kind::ownLibrary);
    EXPECT_EQ(found.keptHere, QStringList{ofCopy});

    // The original's id file lost meanwhile: it is the library still, under
    // a new id, since the copy's edits name the old one.
    QFile::remove(data + "/" + LibraryIdentity::fileName);
    found = judge(data);
    EXPECT_EQ(found.kind, Kind::idBack);
    EXPECT_EQ(found.keptHere, QStringList{original});
    ASSERT_TRUE(found.id);
    EXPECT_NE(*found.id, id);
    EXPECT_EQ(found.formerIDs, QList<QUuid>{id});
}
