#include "Palettes/DataFile.h"
#include "Palettes/FileStore.h"
#include "Palettes/JSONCoding.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <limits>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace tessik;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

const QString fixtureDir = QStringLiteral(TESSIK_TEST_DATA_DIR "/filestore/library");

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

QUuid uuid(const char* text) {
    return *JSONCoding::uuidFromText(QString::fromLatin1(text));
}

void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

struct StoreFixture : ::testing::Test {
    QTemporaryDir temp;
    QStringList messages;
    QString base() const { return temp.path() + QStringLiteral("/data"); }
    FileStore::Diagnostics collector() {
        return [this](const QString& m) { messages.append(m); };
    }
};

Swatch swatch(const char* name, ColorValue color, QDateTime created = utc(2024, 1, 2, 3, 4, 5)) {
    return Swatch(QUuid::createUuid(), color, QString::fromUtf8(name), QStringLiteral("note"), created);
}

// A library with nesting, both recipe kinds, optional keys present and absent.
QList<Palette> sampleLibrary() {
    DesignSystemGenerator::Spec spec({ColorValue::sRGB8(13, 117, 238), ColorValue::displayP3(1, 0, 0)}, 5,
                                     DesignSystemGenerator::Curve::tailwind,
                                     DesignSystemGenerator::StepNaming::hundreds, true,
                                     DesignSystemGenerator::Gamut::displayP3, ScaleRange::around);
    Palette blue(QUuid::createUuid(), QStringLiteral("Blue"), QString(),
                 {swatch("500", ColorValue(0.1, 0.2, 0.3, 0.5, ColorProfile::displayICC))}, {},
                 utc(2024, 2, 1), utc(2024, 2, 2), std::nullopt, std::nullopt,
                 PaletteRecipe{PaletteRecipe::ScaleRecipe{ColorValue::sRGB8(1, 2, 3), 9, ScaleRange::soft}});
    Palette deep(QUuid::createUuid(), QStringLiteral("Deep"), QStringLiteral("nested twice"),
                 {swatch("Ink", ColorValue(-0.1, 1.2, 0.3))}, {}, utc(2024, 2, 1), utc(2024, 2, 3));
    blue.children.append(deep);
    Swatch edited = swatch("Edited", ColorValue::sRGB8(200, 10, 10));
    edited.edit(ColorValue::sRGB8(201, 10, 10));

    Palette brand(QUuid::createUuid(), QStringLiteral("Brand"), QStringLiteral("Ünïcödé ✓"),
                  {edited, swatch("", ColorValue::black())}, {blue}, utc(2024, 1, 1), utc(2024, 3, 1),
                  QStringLiteral("/home/me/brand.css"), std::numeric_limits<qint64>::max() - 1,
                  PaletteRecipe{spec});
    Palette plain(QUuid::createUuid(), QStringLiteral("Plain"), QString(), {}, {}, utc(2023, 1, 1),
                  utc(2023, 1, 1), std::nullopt, -3,
                  PaletteRecipe{PaletteRecipe::ScaleRecipe{ColorValue::white(), 11, std::nullopt}});
    return {plain, brand};
}

// Grows the palette past 4 KiB and has a child process save it under a
// file-size limit of 4 KiB: the kernel stops the save mid-write, as a crash
// or power loss would. The child's wait status, or -1 when it never ran.
int saveCutShort(FileStore& store, Palette& p) {
    for (int i = 0; i < 200; ++i)
        p.swatches.append(Swatch(QUuid::createUuid(), ColorValue::sRGB8(i, 0, 0), "s", "", utc(2024, 1, 1)));
    p.name = QStringLiteral("After");
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        const rlimit limit{4096, 4096}, noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            store.save(p);
        } catch (...) {
        }
        _exit(0);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child ? status : -1;
}

} // namespace

TEST_F(StoreFixture, InitCreatesFoldersAndMissingFilesGiveEmptyValues) {
    FileStore store(base(), collector());
    EXPECT_TRUE(QFileInfo(base() + "/palettes").isDir());
    EXPECT_TRUE(QFileInfo(base() + "/tokens").isDir());
    EXPECT_TRUE(store.loadPalettes().isEmpty());
    EXPECT_TRUE(store.loadTokenSets().isEmpty());
    EXPECT_EQ(store.loadHistory(), History({}, 200));
    EXPECT_TRUE(store.loadCustomFormats().empty());
    QDir(base() + "/tokens").removeRecursively();
    EXPECT_TRUE(store.loadTokenSets().isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(StoreFixture, FullLibraryRoundTrips) {
    FileStore store(base(), collector());
    const QList<Palette> library = sampleLibrary();
    for (const Palette& p : library)
        store.save(p);

    History history({}, 50);
    history.add(ColorValue::sRGB8(10, 20, 30));
    history.add(ColorValue::displayP3(0.2, 0.9, 0.1, 0.25));
    history.entries[0].name = QStringLiteral("named");
    // In-memory dates keep milliseconds; the file keeps whole seconds.
    for (Swatch& e : history.entries)
        e.createdAt = e.createdAt.addMSecs(-e.createdAt.time().msec());
    store.save(history);

    const std::vector<ColorFormat> formats{ColorFormat::newCustom(),
                                           ColorFormat::customCopy(ColorFormat::hex())};
    store.saveCustomFormatsForTesting(formats);

    const TokenSet withPath(
        QUuid::createUuid(), QStringLiteral("Brand"), QStringLiteral("/x/tokens.json"),
        {DesignToken(QStringLiteral("--primary"), ColorValue::sRGB8(1, 2, 3), QStringLiteral("Brand"))},
        utc(2022, 1, 1));
    const TokenSet withoutPath(QUuid::createUuid(), QStringLiteral("Web"), std::nullopt, {}, utc(2021, 1, 1));
    store.save(withPath);
    store.save(withoutPath);

    FileStore reopened(base());
    EXPECT_EQ(reopened.loadPalettes(), library); // ordered by sortIndex: -3 first
    EXPECT_EQ(reopened.loadHistory(), history);
    EXPECT_EQ(reopened.loadCustomFormats(), formats);
    EXPECT_THAT(reopened.loadTokenSets(), ElementsAre(withoutPath, withPath));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // Files are named by the upper-case id and hold pretty-printed, sorted JSON.
    const QString brandPath = base() + "/palettes/" + JSONCoding::uuidText(library[1].id) + ".json";
    const QByteArray text = readAll(brandPath);
    EXPECT_TRUE(text.contains("\n    \"children\": ["));
    EXPECT_LT(text.indexOf("\"children\""), text.indexOf("\"createdAt\""));
    EXPECT_TRUE(text.contains("\"createdAt\": \"2024-01-01T00:00:00Z\""));
    EXPECT_TRUE(text.contains("\"sortIndex\": 9223372036854775806"));
    EXPECT_FALSE(
        readAll(base() + "/tokens/" + JSONCoding::uuidText(withoutPath.id) + ".json").contains("sourcePath"));
    EXPECT_TRUE(readAll(base() + "/history.json").contains("\"limit\": 50"));
}

TEST_F(StoreFixture, SavedDatesAreTruncatedToWholeSeconds) {
    FileStore store(base());
    const QDateTime precise =
        QDateTime(QDate(2024, 7, 1), QTime(12, 30, 15, 987), QTimeZone("Europe/Berlin"));
    Palette p(QUuid::createUuid(), QStringLiteral("P"), {}, {}, {}, precise, precise);
    store.save(p);
    const QList<Palette> loaded = store.loadPalettes();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0].createdAt, utc(2024, 7, 1, 10, 30, 15));
}

TEST_F(StoreFixture, FixtureLibraryLoadsLeniently) {
    copyTree(fixtureDir, base());
    FileStore store(base(), collector());
    const QList<Palette> palettes = store.loadPalettes();
    QStringList names;
    for (const Palette& p : palettes)
        names.append(p.name);
    // sortIndex first (negative before zero, a missing one last), then creation.
    EXPECT_THAT(names, ElementsAre("Negative", "Brand", "Both recipe keys", "Empty recipe", "Bad spec",
                                   "Max index", "No index, late", "Only a name"));

    const Palette& brand = palettes[1];
    EXPECT_EQ(brand.note, QString());
    EXPECT_EQ(brand.updatedAt, utc(2024, 5, 1, 8)); // missing updatedAt is createdAt
    ASSERT_EQ(brand.swatches.size(), 2);
    EXPECT_FALSE(brand.swatches[0].id.isNull());
    EXPECT_TRUE(brand.swatches[0].name.isEmpty());
    EXPECT_EQ(brand.swatches[1].id, uuid("9A1B0C2D-0000-4000-8000-0000000000AA"));
    EXPECT_EQ(brand.swatches[1].createdAt, utc(2024, 5, 1, 8)); // "+02:00" offset
    EXPECT_FALSE(brand.swatches[1].original.has_value());
    ASSERT_TRUE(brand.recipe && std::holds_alternative<DesignSystemGenerator::Spec>(brand.recipe->value));
    const auto& spec = std::get<DesignSystemGenerator::Spec>(brand.recipe->value);
    EXPECT_EQ(spec.hueCount, 30); // stored counts are not clamped
    EXPECT_EQ(spec.gamut, DesignSystemGenerator::Gamut::sRGB);
    EXPECT_EQ(spec.range, ScaleRange::full);
    ASSERT_EQ(brand.children.size(), 1);
    ASSERT_TRUE(brand.children[0].recipe && brand.children[0].recipe->isScale());
    EXPECT_FALSE(std::get<PaletteRecipe::ScaleRecipe>(brand.children[0].recipe->value).range.has_value());

    const Palette& negative = palettes[0];
    EXPECT_EQ(negative.sourcePath, QStringLiteral("/home/user/tokens.css"));
    ASSERT_TRUE(negative.recipe.has_value()); // keys other than the two cases are not counted
    EXPECT_EQ(std::get<PaletteRecipe::ScaleRecipe>(negative.recipe->value).range, ScaleRange::soft);
    for (int i : {2, 3, 4})
        EXPECT_FALSE(palettes[i].recipe.has_value()) << names[i].toStdString();
    EXPECT_EQ(palettes[5].sortIndex, std::numeric_limits<qint64>::max());
    EXPECT_EQ(palettes[7].updatedAt, palettes[7].createdAt);

    // Every unreadable ".json" file is reported; other extensions are ignored.
    EXPECT_EQ(messages.size(), 8) << messages.join('\n').toStdString();
    for (const char* skipped :
         {".hidden.json", "broken.json", "wrong-type.json", "bad-swatch.json", "bad-child.json",
          "fractional-index.json", "braced-id.json", "fractional-date.json"})
        EXPECT_TRUE(messages.join('\n').contains(QString::fromLatin1(skipped))) << skipped;
    EXPECT_EQ(entries(base() + "/palettes"), entries(fixtureDir + "/palettes")); // nothing touched

    // A history over its limit loads whole.
    const History history = store.loadHistory();
    EXPECT_EQ(history.limit, 1);
    EXPECT_EQ(history.entries.size(), 2);
    ASSERT_EQ(store.loadCustomFormats().size(), 1u);
    EXPECT_EQ(store.loadCustomFormats()[0].id, QStringLiteral("custom-1a2b3c4d"));

    messages.clear();
    const QList<TokenSet> sets = store.loadTokenSets();
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets[0].name, QStringLiteral("Brand")); // oldest import first
    EXPECT_EQ(sets[1].sourcePath, std::nullopt);
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(StoreFixture, PalettesWithEqualKeysKeepFileNameOrder) {
    FileStore store(base());
    const QDateTime same = utc(2024, 1, 1);
    for (const char* name : {"C", "A", "B"}) {
        Palette p(QUuid::createUuid(), QString::fromLatin1(name), {}, {}, {}, same, same);
        writeFile(base() + "/palettes/" + name + ".json", JSONCoding::encode(p.toJSON()));
    }
    QStringList names;
    for (const Palette& p : store.loadPalettes())
        names.append(p.name);
    EXPECT_THAT(names, ElementsAre("A", "B", "C"));
}

TEST_F(StoreFixture, DuplicatePaletteIdLoadsOnceAndPrefersTheFileNamedByTheId) {
    FileStore store(base(), collector());
    Palette p(QUuid::createUuid(), QStringLiteral("Old copy"), {}, {}, {}, utc(2024, 1, 1), utc(2024, 1, 1));
    // "0-stray.json" sorts before the canonical name.
    writeFile(base() + "/palettes/0-stray.json", JSONCoding::encode(p.toJSON()));
    p.name = QStringLiteral("Current");
    store.save(p);
    Palette q = p;
    q.name = QStringLiteral("Third copy");
    writeFile(base() + "/palettes/zz.json", JSONCoding::encode(q.toJSON()));

    const QList<Palette> loaded = store.loadPalettes();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0].name, QStringLiteral("Current"));
    EXPECT_EQ(messages.size(), 2);
    EXPECT_THAT(messages.join('\n').toStdString(), HasSubstr("0-stray.json"));
    EXPECT_THAT(messages.join('\n').toStdString(), HasSubstr("zz.json"));
    EXPECT_EQ(entries(base() + "/palettes").size(), 3); // no file touched

    // Deleting the palette removes the file it was loaded from; the copies
    // left out are not the program's (a sync client's conflict copies) and
    // stay, as do other palettes' files.
    Palette other(QUuid::createUuid(), QStringLiteral("Other"), {}, {}, {}, utc(2024, 1, 1), utc(2024, 1, 1));
    store.save(other);
    writeFile(base() + "/palettes/broken.json", "{");
    store.deletePalette(p.id);
    EXPECT_THAT(
        entries(base() + "/palettes"),
        ElementsAre("0-stray.json", JSONCoding::uuidText(other.id) + ".json", "broken.json", "zz.json"));
}

TEST_F(StoreFixture, FailedWriteRaisesAndKeepsTheOldFile) {
    FileStore store(base(), collector());
    Palette p(QUuid::createUuid(), QStringLiteral("Kept"), {}, {}, {}, utc(2024, 1, 1), utc(2024, 1, 1));
    store.save(p);
    const QByteArray before = readAll(store.palettePath(p.id));

    // A name that is a folder cannot be replaced by a file; this fails even for root.
    Palette blocked(QUuid::createUuid(), QStringLiteral("Blocked"), {}, {}, {}, utc(2024, 1, 1),
                    utc(2024, 1, 1));
    ASSERT_TRUE(QDir().mkpath(store.palettePath(blocked.id)));
    EXPECT_THROW(store.save(blocked), FileStore::WriteError);
    EXPECT_EQ(messages.size(), 1);

    // A removed folder is not recreated by a save.
    QDir(base() + "/tokens").removeRecursively();
    EXPECT_THROW(store.save(TokenSet(QUuid::createUuid(), "T", std::nullopt, {}, utc(2024, 1, 1))),
                 FileStore::WriteError);
    EXPECT_FALSE(QFileInfo::exists(base() + "/tokens"));

    // A number JSON cannot hold fails the save before anything is written.
    p.swatches.append(swatch("nan", ColorValue(std::nan(""), 0, 0)));
    EXPECT_THROW(store.save(p), JSONEncodingError);
    EXPECT_EQ(readAll(store.palettePath(p.id)), before);
    // No temporary files are left behind.
    EXPECT_EQ(entries(base() + "/palettes").size(), 2);
    EXPECT_EQ(messages.size(), 3);
}

TEST_F(StoreFixture, ReadOnlyFolderKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores permission bits; the folder-as-target case covers this";
    FileStore store(base());
    Palette p(QUuid::createUuid(), QStringLiteral("Kept"), {}, {}, {}, utc(2024, 1, 1), utc(2024, 1, 1));
    store.save(p);
    const QByteArray before = readAll(store.palettePath(p.id));
    QFile::setPermissions(base() + "/palettes", QFile::ReadOwner | QFile::ExeOwner);
    p.name = QStringLiteral("Changed");
    EXPECT_THROW(store.save(p), FileStore::WriteError);
    QFile::setPermissions(base() + "/palettes", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readAll(store.palettePath(p.id)), before);
}

TEST_F(StoreFixture, ASaveThroughALinkReplacesTheFileItNamesAndKeepsTheLink) {
    FileStore store(base());
    Palette p(QUuid::createUuid(), QStringLiteral("Linked"), {}, {}, {}, utc(2024, 1, 1), utc(2024, 1, 1));
    store.save(p);
    const QString elsewhere = base() + "/elsewhere.json";
    ASSERT_TRUE(QFile::rename(store.palettePath(p.id), elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, store.palettePath(p.id)));
    QFile::setPermissions(elsewhere, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);

    p.name = QStringLiteral("Changed");
    store.save(p);
    EXPECT_TRUE(QFileInfo(store.palettePath(p.id)).isSymLink());
    EXPECT_EQ(store.loadPalettes().value(0).name, "Changed");
    const QFile::Permissions mask = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(elsewhere) & mask, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    for (const QString& folder : {base(), base() + "/palettes"})
        for (const QString& name : entries(folder))
            EXPECT_FALSE(name.contains(DataFile::temporaryInfix)) << name.toStdString();
}

// Renaming over what a link names replaces it: a link to anything but a
// regular file (a device node, a FIFO, a socket, a folder) makes the save fail
// with a reason, and what it names stays as it was.
TEST_F(StoreFixture, ASaveThroughALinkToAnythingButARegularFileIsRefused) {
    QTemporaryDir elsewhere;
    const QString fifo = elsewhere.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString socketPath = elsewhere.filePath("socket");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(socketPath);
    ASSERT_LT(size_t(socketName.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketName.constData(), size_t(socketName.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const QString folder = elsewhere.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));

    struct Case {
        QString target;
        const char* reason;
        mode_t type;
    };
    const Case cases[] = {{fifo, "which is not a regular file", S_IFIFO},
                          {socketPath, "which is not a regular file", S_IFSOCK},
                          {folder, "Is a directory", S_IFDIR}};
    FileStore store(base(), collector());
    Palette p(QUuid::createUuid(), QStringLiteral("Linked"), {}, {}, {}, utc(2024, 1, 1), utc(2024, 1, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        QFile::remove(store.palettePath(p.id));
        ASSERT_TRUE(QFile::link(c.target, store.palettePath(p.id)));
        try {
            store.save(p);
            ADD_FAILURE() << "saved";
        } catch (const FileStore::WriteError& error) {
            EXPECT_THAT(error.reason().toStdString(), HasSubstr(c.reason));
            if (c.type != S_IFDIR) {
                EXPECT_THAT(error.reason().toStdString(), HasSubstr(c.target.toStdString()));
            }
        }
        EXPECT_TRUE(QFileInfo(store.palettePath(p.id)).isSymLink());
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(c.target).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, c.type);
        for (const QString& dir : {elsewhere.path(), base() + "/palettes"})
            for (const QString& name : entries(dir))
                EXPECT_FALSE(name.contains(DataFile::temporaryInfix)) << name.toStdString();
    }
    ::close(sock);
}

// A link into a synced folder whose target is gone for a while (the folder
// not mounted yet, the file being replaced by the sync): a save over the link
// itself would leave a plain file, and the two copies would never meet again.
// Each file's save fails with the reason and keeps the link; once the target
// is back, the same save goes through it.
TEST_F(StoreFixture, ASaveThroughALinkWhoseTargetIsGoneIsRefusedUntilTheTargetIsBack) {
    struct Case {
        const char* name;
        std::function<void(FileStore&, const QString& text)> save;
        std::function<QString(const FileStore&)> path;
    };
    const QUuid id = QUuid::createUuid();
    const std::vector<Case> cases = {
        {"palette",
         [id](FileStore& store, const QString& text) {
             store.save(Palette(id, text, {}, {}, {}, utc(2024, 1, 1), utc(2024, 1, 1)));
         },
         [id](const FileStore& store) { return store.palettePath(id); }},
        {"history",
         [](FileStore& store, const QString& text) {
             store.save(
                 History({Swatch(QUuid::createUuid(), ColorValue::white(), text, "", utc(2024, 1, 1))}, 10));
         },
         [](const FileStore& store) { return store.historyPath(); }},
        {"custom formats",
         [](FileStore& store, const QString& text) {
             store.saveCustomFormatsForTesting(
                 {ColorFormat("custom-00000001", text, "{hex}", "Custom", false)});
         },
         [](const FileStore& store) { return store.formatsPath(); }},
    };
    QTemporaryDir synced, away;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileStore store(base(), collector());
        const QString link = c.path(store);
        const QString target = synced.filePath(QFileInfo(link).fileName());
        c.save(store, "Before");
        ASSERT_TRUE(QFile::rename(link, target));
        ASSERT_TRUE(QFile::link(target, link));
        const QByteArray before = readAll(target);
        ASSERT_TRUE(QFile::rename(target, away.filePath("held")));

        try {
            c.save(store, "While away");
            ADD_FAILURE() << "saved";
        } catch (const FileStore::WriteError& error) {
            EXPECT_EQ(error.reason(), link + " links to " + target + ", which is missing");
        }
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
        EXPECT_FALSE(QFileInfo::exists(target));
        for (const QString& folder : {base(), QFileInfo(link).path(), synced.path()})
            for (const QString& name : entries(folder))
                EXPECT_FALSE(name.contains(DataFile::temporaryInfix) || name.contains(".unreadable-"))
                    << name.toStdString();

        ASSERT_TRUE(QFile::rename(away.filePath("held"), target));
        EXPECT_EQ(readAll(target), before);
        c.save(store, "Back");
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
        EXPECT_TRUE(readAll(target).contains("Back"));
        QDir(base()).removeRecursively();
    }
}

// Whole JSON that is no history or format list goes aside before a save;
// half a file (another program may still be writing it) stays as it is and
// refuses the save until it reads.
TEST_F(StoreFixture, UnreadableHistoryAndFormatsAreMovedAsideBeforeANewSave) {
    FileStore store(base(), collector());
    writeFile(store.historyPath(), "{\"entries\": []}"); // no "limit"
    writeFile(store.formatsPath(), "[{\"id\": \"custom-x\"}]");

    EXPECT_EQ(store.loadHistory(), History({}, 200));
    EXPECT_TRUE(store.loadCustomFormats().empty());
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(entries(base()).size(), 4); // loading moves nothing

    History h({}, 10);
    h.add(ColorValue::white());
    store.save(h);
    store.saveCustomFormatsForTesting({ColorFormat::newCustom()});
    EXPECT_EQ(store.loadHistory().entries.size(), 1);
    EXPECT_EQ(store.loadCustomFormats().size(), 1u);

    QStringList aside = QDir(base()).entryList({"*.unreadable-*"}, QDir::Files, QDir::Name);
    ASSERT_EQ(aside.size(), 2);
    EXPECT_TRUE(aside[0].startsWith("formats.json.unreadable-"));
    EXPECT_TRUE(aside[1].startsWith("history.json.unreadable-"));
    EXPECT_EQ(readAll(base() + "/" + aside[1]), "{\"entries\": []}");
    EXPECT_EQ(messages.size(), 4);

    // A readable file is simply replaced.
    store.save(h);
    EXPECT_EQ(QDir(base()).entryList({"*.unreadable-*"}, QDir::Files).size(), 2);

    const QByteArray half = JSONCoding::encode(h.toJSON()).left(20);
    for (const QString& path : {store.historyPath(), store.formatsPath()})
        writeFile(path, half);
    try {
        store.save(h);
        ADD_FAILURE() << "half a history file was written over";
    } catch (const FileStore::WriteError& error) {
        EXPECT_THAT(error.reason().toStdString(), HasSubstr(" cannot be read (not JSON)"));
    }
    EXPECT_THROW(store.saveCustomFormatsForTesting({ColorFormat::newCustom()}), FileStore::WriteError);
    EXPECT_EQ(readAll(store.historyPath()), half);
    EXPECT_EQ(readAll(store.formatsPath()), half);
    EXPECT_EQ(QDir(base()).entryList({"*.unreadable-*"}, QDir::Files).size(), 2);
    writeFile(store.historyPath(), JSONCoding::encode(h.toJSON()));
    store.save(h);
}

// A custom format with a huge template would slow every list that renders
// formats: it stays out of the loaded list, the others load, and the log says so.
TEST_F(StoreFixture, CustomFormatsWithTemplatesOverTheLimitAreLeftOut) {
    FileStore store(base(), collector());
    const ColorFormat small("custom-00000001", "Small", "rgb({r} {g} {b})", "Custom", false);
    const ColorFormat atLimit("custom-00000002", "At the limit", QString(65536, u'x'), "Custom", false);
    const ColorFormat over("custom-00000003", "Over", QString(21846, u'€'), "Custom", false);
    const ColorFormat huge("custom-00000004", "Huge", QString(7'000'000, u'y'), "Custom", false);
    QJsonArray records;
    for (const ColorFormat& f : {small, over, atLimit, huge})
        records.append(f.toJSON());
    writeFile(store.formatsPath(), JSONCoding::encode(records));

    EXPECT_EQ(store.loadCustomFormats(), (std::vector<ColorFormat>{small, atLimit}));
    ASSERT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    EXPECT_THAT(messages[0].toStdString(), HasSubstr("“Over”"));
    EXPECT_THAT(messages[0].toStdString(), HasSubstr("larger than 64 KB"));
    EXPECT_THAT(messages[1].toStdString(), HasSubstr("“Huge”"));
}

// A format left out for its size was made before the limit existed: the
// program never shows it, but it stays in the file as it was read, in its
// place, through every later save of the list, until a format of its id
// replaces it. The loaded contents name it, for the user.
TEST_F(StoreFixture, AFormatLeftOutForItsSizeStaysInTheFileThroughLaterSaves) {
    FileStore store(base(), collector());
    const ColorFormat first("custom-00000001", "First", "{hex}", "Custom", false);
    const ColorFormat big("custom-00000002", "Big", QString(70'000, u'x'), "Custom", false);
    const ColorFormat last("custom-00000003", "Last", "rgb({r} {g} {b})", "Custom", false);
    QJsonArray records;
    for (const ColorFormat& f : {first, big, last})
        records.append(f.toJSON());
    writeFile(store.formatsPath(), JSONCoding::encode(records));
    const auto stored = [&] {
        return store.readJSONFile(store.formatsPath()).value_or(QJsonValue()).toArray();
    };

    const FileStore::Contents contents = store.loadContents();
    EXPECT_EQ(contents.formats, (std::vector<ColorFormat>{first, last}));
    EXPECT_EQ(contents.formatsLeftOut, QStringList{"Big"});

    ColorFormat edited = first;
    edited.name = QStringLiteral("First, renamed");
    store.saveCustomFormatsForTesting({edited, last});
    EXPECT_EQ(stored(), (QJsonArray{edited.toJSON(), big.toJSON(), last.toJSON()}));
    EXPECT_EQ(stored()[1].toObject().value("template").toString().toUtf8().size(), 70'000);

    // Every format it shows deleted: its own entries are those it last wrote.
    store.saveCustomFormatsForTesting({}, std::vector<ColorFormat>{edited, last});
    EXPECT_EQ(stored(), (QJsonArray{big.toJSON()}));
    const ColorFormat added("custom-00000004", "Added", "{hex}", "Custom", false);
    store.saveCustomFormatsForTesting({added}); // it keeps its place, now the first
    EXPECT_EQ(stored(), (QJsonArray{big.toJSON(), added.toJSON()}));

    ColorFormat replacing = big;
    replacing.templateText = QStringLiteral("{hex}");
    store.saveCustomFormatsForTesting({added, replacing});
    EXPECT_EQ(stored(), (QJsonArray{added.toJSON(), replacing.toJSON()}));
    EXPECT_TRUE(store.loadContents().formatsLeftOut.isEmpty());
}

// The launch tells the user that an over-size format stays as it is in
// formats.json. What the user does there meanwhile stays too: an entry the
// program did not load goes back as it is now, whatever its size; only what
// the program last read or wrote is replaced by its list. An over-size entry
// beside a loadable one of its id stays as read while the program saves the
// other.
TEST_F(StoreFixture, EntriesTheProgramDidNotLoadStayAsTheUserLeftThem) {
    FileStore store(base(), collector());
    const ColorFormat shown("custom-00000001", "Shown", "{hex}", "Custom", false);
    const ColorFormat big("custom-00000002", "Big", QString(70'000, u'x'), "Custom", false);
    const ColorFormat twin("custom-00000003", "Twin", "{rgb}", "Custom", false);
    const ColorFormat bigTwin("custom-00000003", "Big twin", QString(70'000, u'y'), "Custom", false);
    const ColorFormat other("custom-00000004", "Other", "{hsl}", "Custom", false);
    QJsonArray records;
    for (const ColorFormat& f : {shown, big, twin, bigTwin, other})
        records.append(f.toJSON());
    writeFile(store.formatsPath(), JSONCoding::encode(records));
    const auto stored = [&] {
        return store.readJSONFile(store.formatsPath()).value_or(QJsonValue()).toArray();
    };
    ASSERT_EQ(store.loadContents().formats, (std::vector<ColorFormat>{shown, twin, other}));

    ColorFormat edited = twin;
    edited.name = QStringLiteral("Twin, renamed");
    store.saveCustomFormatsForTesting({shown, edited, other});
    EXPECT_EQ(stored(),
              (QJsonArray{shown.toJSON(), big.toJSON(), edited.toJSON(), bigTwin.toJSON(), other.toJSON()}));

    // Trimmed by hand in the file while the program runs, and one added there.
    ColorFormat trimmed = big;
    trimmed.templateText = QStringLiteral("{hex} trimmed");
    const ColorFormat added("custom-00000005", "Added by hand", "{hex}", "Custom", false);
    writeFile(store.formatsPath(),
              JSONCoding::encode(QJsonArray{shown.toJSON(), trimmed.toJSON(), edited.toJSON(),
                                            bigTwin.toJSON(), other.toJSON(), added.toJSON()}));
    ColorFormat renamed = shown;
    renamed.name = QStringLiteral("Shown, renamed");
    // "Other" deleted in the program, which last wrote shown, edited and other.
    store.saveCustomFormatsForTesting({renamed, edited}, std::vector<ColorFormat>{shown, edited, other});
    EXPECT_EQ(stored(), (QJsonArray{renamed.toJSON(), trimmed.toJSON(), edited.toJSON(), bigTwin.toJSON(),
                                    added.toJSON()}));
    EXPECT_EQ(store.loadCustomFormats(), (std::vector<ColorFormat>{renamed, trimmed, edited, added}));

    // A backup holds every entry as it is in the file, the over-size one too.
    EXPECT_EQ(store.exportBackup().customFormats,
              (std::vector<ColorFormat>{renamed, trimmed, edited, bigTwin, added}));
}

// A text that begins with U+FEFF: read without escapes, the readers take it
// for a byte-order mark and drop it. Written as the escape, it reads back.
TEST_F(StoreFixture, ATextThatBeginsWithAByteOrderMarkKeepsIt) {
    FileStore store(base());
    const QString mark(QChar(0xFEFF));
    Swatch named = swatch("x", ColorValue::white());
    named.name = mark + mark + "Swatch";
    named.note = mark;
    Palette p(QUuid::createUuid(), mark + "Name", mark + "Note", {named}, {}, utc(2024, 1, 1),
              utc(2024, 1, 1));
    Palette child(QUuid::createUuid(), "Inner" + mark, mark + "\\" + mark, {}, {}, utc(2024, 1, 1),
                  utc(2024, 1, 1));
    p.children.append(child);
    store.save(p);
    History history(
        {Swatch(QUuid::createUuid(), ColorValue::black(), mark + "Pick", mark + "n", utc(2024, 1, 1))}, 10);
    store.save(history);
    const ColorFormat format("custom-00000001", mark + "Format", mark + "{hex}", "Custom", false);
    store.saveCustomFormatsForTesting({format});

    for (const QString& path : {store.palettePath(p.id), store.historyPath(), store.formatsPath()}) {
        const QByteArray bytes = readAll(path);
        EXPECT_FALSE(bytes.contains("\xef\xbb\xbf")) << path.toStdString();
        EXPECT_TRUE(bytes.contains("\\ufeff")) << path.toStdString();
    }
    EXPECT_EQ(store.loadPalettes(), QList<Palette>{p});
    // The document reader, which the quick reader hands what it is unsure of.
    EXPECT_EQ(Palette::fromJSON(*store.readJSONFile(store.palettePath(p.id))), p);
    EXPECT_EQ(store.loadHistory(), history);
    EXPECT_EQ(store.loadCustomFormats(), std::vector<ColorFormat>{format});
    EXPECT_EQ(store.decodeBackup(store.encode(store.exportBackup())).palettes, QList<Palette>{p});
}

TEST_F(StoreFixture, DeletesIgnoreMissingFilesAndReportRealFailures) {
    FileStore store(base(), collector());
    TokenSet set(QUuid::createUuid(), "T", std::nullopt, {}, utc(2024, 1, 1));
    store.save(set);
    store.deleteTokenSet(set.id);
    EXPECT_FALSE(QFileInfo::exists(store.tokenSetPath(set.id)));
    store.deletePalette(QUuid::createUuid());
    EXPECT_TRUE(messages.isEmpty());

    const QUuid blocked = QUuid::createUuid();
    QDir().mkpath(store.palettePath(blocked) + "/inside");
    store.deletePalette(blocked);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_THAT(messages[0].toStdString(), HasSubstr(JSONCoding::uuidText(blocked).toStdString()));
}

TEST(FileStoreWithoutFolder, FolderThatCannotBeCreatedIsReportedAndSavesFail) {
    QTemporaryDir temp;
    const QString file = temp.path() + "/plain-file";
    writeFile(file, "x");
    QStringList messages;
    FileStore store(file + "/data", [&](const QString& m) { messages.append(m); });
    EXPECT_EQ(messages.size(), 3);
    EXPECT_TRUE(store.loadPalettes().isEmpty());
    EXPECT_THROW(store.save(History({}, 1)), FileStore::WriteError);
}

TEST(FileStoreDefaults, DefaultBaseURLEndsWithTheBundleID) {
    EXPECT_TRUE(FileStore::defaultBaseURL("app.tessik").endsWith("/app.tessik"));
}

TEST(FileStoreBackupRecord, RoundTripsAndRejectsAnyUnreadablePart) {
    FileStore::Backup backup;
    backup.exportedAt = utc(2025, 1, 31, 9, 30);
    backup.palettes = sampleLibrary();
    backup.history =
        History({Swatch(QUuid::createUuid(), ColorValue::white(), "w", {}, utc(2024, 1, 1))}, 200);
    backup.customFormats = {ColorFormat::newCustom()};

    const QByteArray bytes = JSONCoding::encode(backup.toJSON());
    EXPECT_FALSE(bytes.contains("tokenSets"));
    EXPECT_LT(bytes.indexOf("\"customFormats\""), bytes.indexOf("\"exportedAt\""));
    EXPECT_EQ(FileStore::Backup::fromJSON(*JSONCoding::decode(bytes)), backup);

    QJsonObject o = backup.toJSON();
    o.insert("tokenSets", QJsonValue::Null);
    o.insert("version", 2);
    const auto lenientKeys = FileStore::Backup::fromJSON(o);
    ASSERT_TRUE(lenientKeys);
    EXPECT_FALSE(lenientKeys->tokenSets);
    EXPECT_EQ(lenientKeys->version, 2);

    backup.tokenSets = QList<TokenSet>{TokenSet(QUuid::createUuid(), "T", std::nullopt, {}, utc(2024, 1, 1))};
    EXPECT_EQ(FileStore::Backup::fromJSON(backup.toJSON()), backup);

    QJsonObject noLimit = backup.toJSON();
    QJsonObject history = noLimit.value("history").toObject();
    history.remove("limit");
    noLimit.insert("history", history);
    EXPECT_FALSE(FileStore::Backup::fromJSON(noLimit));
    QJsonObject badPalette = backup.toJSON();
    QJsonArray palettes = badPalette.value("palettes").toArray();
    palettes.append(QJsonObject{{"note", "no name"}});
    badPalette.insert("palettes", palettes);
    EXPECT_FALSE(FileStore::Backup::fromJSON(badPalette));
    for (const char* key : {"version", "exportedAt", "palettes", "history", "customFormats"}) {
        QJsonObject missing = backup.toJSON();
        missing.remove(QString::fromLatin1(key));
        EXPECT_FALSE(FileStore::Backup::fromJSON(missing)) << key;
    }
}

// A data folder as an attacker or an unlucky user leaves it. Every load
// returns at once, reports the bad file and keeps the good ones; saves move
// the bad single files aside instead of failing or writing through them.
TEST_F(StoreFixture, HostileDataFolderLoadsWhatIsGoodAndReportsTheRest) {
    FileStore store(base(), collector());
    Palette good(QUuid::createUuid(), QStringLiteral("Good"), {}, {swatch("a", ColorValue::white())}, {},
                 utc(2024, 1, 1), utc(2024, 1, 1));
    store.save(good);
    const QString palettes = base() + "/palettes/";
    ASSERT_EQ(::mkfifo(QFile::encodeName(palettes + "fifo.json").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", palettes + "zero.json"));
    ASSERT_TRUE(QFile::link(palettes + "loop.json", palettes + "loop.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(store.historyPath()).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(store.formatsPath(), store.formatsPath())); // a link to itself: a loop

    const QList<Palette> loaded = store.loadPalettes();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0], good);
    EXPECT_EQ(store.loadHistory(), History({}, History::defaultLimit));
    EXPECT_TRUE(store.loadCustomFormats().empty());
    const std::string log = messages.join('\n').toStdString();
    for (const char* name : {"fifo.json", "zero.json", "loop.json", "history.json", "formats.json"})
        EXPECT_THAT(log, HasSubstr(name));
    EXPECT_THAT(log, HasSubstr("not a regular file"));

    History h({}, 10);
    h.add(ColorValue::black());
    store.save(h);
    store.saveCustomFormatsForTesting({ColorFormat::newCustom()});
    EXPECT_EQ(store.loadHistory().entries.size(), 1);
    EXPECT_EQ(store.loadCustomFormats().size(), 1u);
    const QStringList aside =
        QDir(base()).entryList({"*.unreadable-*"}, QDir::AllEntries | QDir::System, QDir::Name);
    ASSERT_EQ(aside.size(), 2);
    EXPECT_TRUE(aside[0].startsWith("formats.json.unreadable-")); // the loop itself, moved
    EXPECT_TRUE(aside[1].startsWith("history.json.unreadable-")); // the FIFO itself, moved
    EXPECT_TRUE(QFileInfo(palettes + "fifo.json").exists());      // skipped palette files stay untouched
}

TEST(DataFileRead, OnlyRegularFilesWithinTheLimit) {
    QTemporaryDir temp;
    const QString dir = temp.path() + "/";
    writeFile(dir + "small", "12345");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "fifo").constData(), 0600), 0);
    QFile::link("/dev/zero", dir + "zero");
    QFile::link(dir + "loop", dir + "loop");
    QFile::link(dir + "nowhere", dir + "dangling");
    QDir().mkpath(dir + "folder");

    EXPECT_EQ(DataFile::read(dir + "small").bytes, QByteArray("12345"));
    EXPECT_FALSE(DataFile::read(dir + "small", 4).bytes); // over the limit
    const DataFile::ReadResult missing = DataFile::read(dir + "absent");
    EXPECT_TRUE(missing.missing);
    for (const char* name : {"fifo", "zero", "loop", "dangling", "folder"}) {
        const DataFile::ReadResult result = DataFile::read(dir + name);
        EXPECT_FALSE(result.bytes) << name;
        EXPECT_FALSE(result.missing) << name; // something is there: it must not be written over unseen
        EXPECT_FALSE(result.problem.isEmpty()) << name;
    }
}

TEST_F(StoreFixture, LeftoverTemporaryFilesOfInterruptedSavesAreRemoved) {
    FileStore store(base(), collector());
    Palette p(QUuid::createUuid(), QStringLiteral("P"), {}, {}, {}, utc(2024, 1, 1), utc(2024, 1, 1));
    store.save(p);
    const QString id = JSONCoding::uuidText(p.id);
    const QString lowerID = id.toLower();
    const QString tmp = QString::fromLatin1(DataFile::temporaryInfix);
    const QStringList stale{base() + "/history.json" + tmp + "a1B2c3",
                            base() + "/formats.json" + tmp + "ZZZZZZ",
                            base() + "/palettes/" + id + ".json" + tmp + "Xy12Ab",
                            base() + "/tokens/" + lowerID + ".json" + tmp + "000000"};
    // Names like those of another program's temporary files are the user's own.
    const QStringList kept{base() + "/history.json.backup",
                           base() + "/formats.json.old123",
                           base() + "/history.json.a1B2c3",
                           base() + "/palettes/" + id + ".json.Xy12Ab",
                           base() + "/history.json.unreadable-20240101T000000Z",
                           base() + "/notes.txt" + tmp + "abcdef",
                           base() + "/palettes/" + id + ".json",
                           base() + "/palettes/mine.json" + tmp + "abcdef",
                           base() + "/history.json" + tmp + "abc",
                           base() + "/history.json" + tmp + "abcdefg",
                           base() + "/history.json" + tmp + "ab-def",
                           base() + "/formats.json" + tmp + "ab\u00e9def",
                           base() + "/formats.json" + tmp + "\u0661\u0662\u0663\u0664\u0665\u0666",
                           base() + "/palettes/" + QString(id).replace(0, 1, u'G') + ".json" + tmp + "Xy12Ab",
                           base() + "/palettes/" + QString(id).replace(8, 1, u'0') + ".json" + tmp + "Xy12Ab",
                           base() + "/palettes/" + id + ".jsonx" + tmp + "Xy12Ab"};
    for (const QString& path : stale + kept)
        if (!QFileInfo::exists(path)) writeFile(path, "x");

    store.takeInLeftoversOfStoppedSaves();
    for (const QString& path : stale)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_EQ(messages.size(), 4);
    EXPECT_EQ(store.loadPalettes().size(), 1);
}

TEST_F(StoreFixture, TheSweepRemovesWhatASaveCutShortReallyLeft) {
    FileStore store(base(), collector());
    Palette p(QUuid::createUuid(), QStringLiteral("Before"), {}, {}, {}, utc(2024, 1, 1), utc(2024, 1, 1));
    store.save(p);
    const QByteArray before = readAll(store.palettePath(p.id));
    writeFile(base() + "/history.json.backup", "mine");

    const int status = saveCutShort(store, p);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;

    QStringList left;
    for (const QString& name : entries(base() + "/palettes"))
        if (name.contains(DataFile::temporaryInfix)) left << name;
    ASSERT_EQ(left.size(), 1); // the leftover of the interrupted save
    EXPECT_EQ(readAll(store.palettePath(p.id)), before);

    store.takeInLeftoversOfStoppedSaves();
    EXPECT_EQ(entries(base() + "/palettes"), QStringList{JSONCoding::uuidText(p.id) + ".json"});
    EXPECT_TRUE(QFileInfo::exists(base() + "/history.json.backup"));
    EXPECT_EQ(store.loadPalettes().value(0).name, "Before");
}

// A save through a link makes its temporary file beside the file the link
// names, in another folder: when it is cut short there, the sweep goes there
// too, and removes only what a save of ours left there, never a file of the
// user's, even one named like a temporary file of the file a link names.
TEST_F(StoreFixture, TheSweepRemovesWhatASaveThroughALinkLeftBesideItsTarget) {
    FileStore store(base(), collector());
    QTemporaryDir synced;
    Palette p(QUuid::createUuid(), QStringLiteral("Before"), {}, {}, {}, utc(2024, 1, 1), utc(2024, 1, 1));
    store.save(p);
    const QByteArray before = readAll(store.palettePath(p.id));
    const QString target = synced.filePath("brand.json");
    ASSERT_TRUE(QFile::rename(store.palettePath(p.id), target));
    ASSERT_TRUE(QFile::link(target, store.palettePath(p.id)));
    const QString tmp = QString::fromLatin1(DataFile::temporaryInfix);
    // The user's own files there, one with the name of a temporary file of
    // a file no link names.
    const QStringList kept{synced.filePath("other.json" + tmp + "Ab12Cd"),
                           synced.filePath("brand.json.backup"),
                           synced.filePath("brand.json" + tmp + "Zz99Yy")};
    for (const QString& path : kept)
        writeFile(path, "mine");

    const int status = saveCutShort(store, p);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    QStringList left;
    for (const QString& name : entries(synced.path()))
        if (name.startsWith("brand.json" + tmp) && name != "brand.json" + tmp + "Zz99Yy") left << name;
    ASSERT_EQ(left.size(), 1);

    messages.clear();
    store.takeInLeftoversOfStoppedSaves();
    EXPECT_EQ(entries(synced.path()),
              (QStringList{"brand.json", "brand.json.backup", "brand.json" + tmp + "Zz99Yy",
                           "other.json" + tmp + "Ab12Cd"}));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_THAT(messages[0].toStdString(), HasSubstr(left[0].toStdString()));
    EXPECT_EQ(readAll(target), before);
    EXPECT_TRUE(QFileInfo(store.palettePath(p.id)).isSymLink());
}

// Two data folders link one file in a synced folder, or the first links a
// file of the second's. The second program's launch sweeps beside that file
// (its own palettes folder) while the first is saving through its link: the
// temporary file of that save is held by it, so it stays, and the save goes
// through. The first program is a child here, stopped mid-save.
TEST_F(StoreFixture, ALaunchDoesNotBreakASaveUnderWayThroughAnotherFoldersLink) {
    // The shared file in a synced folder both link, or in the second data
    // folder itself, whose own sweep goes by names.
    for (const bool inSecondsFolder : {false, true}) {
        SCOPED_TRACE(inSecondsFolder ? "into the second data folder" : "into a synced folder");
        QDir(base()).removeRecursively();
        QTemporaryDir synced, otherData;
        FileStore first(base()), second(otherData.path());
        Palette p(QUuid::createUuid(), QStringLiteral("Before"), {}, {}, {}, utc(2024, 1, 1),
                  utc(2024, 1, 1));
        const QString target = inSecondsFolder ? second.palettePath(p.id) : synced.filePath("shared.json");
        const QString folder = QFileInfo(target).path();
        first.save(p);
        ASSERT_TRUE(QFile::rename(first.palettePath(p.id), target));
        ASSERT_TRUE(QFile::link(target, first.palettePath(p.id)));
        if (!inSecondsFolder) ASSERT_TRUE(QFile::link(target, second.palettePath(p.id)));
        // Large enough that the save is still writing when it is stopped.
        p.name = QStringLiteral("After");
        p.note = QString(16'000'000, u'n');

        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_ATTRIB), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                first.save(p);
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        // The temporary file takes the replaced file's mode after its lock:
        // once that is set, the save holds the file.
        QString temporary;
        const QString prefix = QFileInfo(target).fileName() + QString::fromLatin1(DataFile::temporaryInfix);
        while (temporary.isEmpty()) {
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = ::read(watch, buffer, sizeof buffer);
            ASSERT_GT(n, 0);
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                if (name.startsWith(prefix)) temporary = name;
                at += sizeof(inotify_event) + event->len;
            }
        }
        ::close(watch);
        ASSERT_EQ(::kill(child, SIGSTOP), 0);
        const QString temporaryPath = folder + QLatin1Char('/') + temporary;
        const bool stoppedMidSave = QFileInfo::exists(temporaryPath);

        second.takeInLeftoversOfStoppedSaves();
        EXPECT_EQ(QFileInfo::exists(temporaryPath), stoppedMidSave);
        ASSERT_EQ(::kill(child, SIGCONT), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(second.loadPalettes().value(0).name, "After");
        EXPECT_EQ(entries(folder), QStringList{QFileInfo(target).fileName()});
        EXPECT_TRUE(stoppedMidSave) << "the save ended before it was stopped: the check proved nothing";
    }
}

// The kernel refuses writes past a process's file-size limit with EFBIG, as
// a full disk refuses them with ENOSPC: part of the bytes may go in first.
// Each save must say it failed, keep the old file and leave no temporary one.
TEST_F(StoreFixture, ASaveThatTheDiskCutsShortIsAFailureNeverASuccess) {
    struct Case {
        const char* name;
        std::function<void(FileStore&, int swatches)> save;
        std::function<QString(const FileStore&)> path;
    };
    const QUuid id = QUuid::createUuid();
    const auto palette = [id](int swatches) {
        Palette p(id, QStringLiteral("Palette"), {}, {}, {}, utc(2024, 1, 1), utc(2024, 1, 1));
        for (int i = 0; i < swatches; ++i)
            p.swatches.append(
                Swatch(QUuid::createUuid(), ColorValue::sRGB8(i, 0, 0), "s", "", utc(2024, 1, 1)));
        return p;
    };
    const std::vector<Case> cases = {
        {"palette", [&](FileStore& store, int n) { store.save(palette(n)); },
         [&](const FileStore& store) { return store.palettePath(id); }},
        {"history",
         [](FileStore& store, int n) {
             History history({}, 1000);
             for (int i = 0; i < n; ++i)
                 history.entries.append(
                     Swatch(QUuid::createUuid(), ColorValue::sRGB8(0, i, 0), "", "", utc(2024, 1, 1)));
             store.save(history);
         },
         [](const FileStore& store) { return store.historyPath(); }},
        {"custom formats",
         [](FileStore& store, int n) {
             std::vector<ColorFormat> formats;
             for (int i = 0; i < n; ++i)
                 formats.push_back(ColorFormat{QStringLiteral("custom-%1").arg(i), "F",
                                               "{hex} and some more text", "Custom", false});
             store.saveCustomFormatsForTesting(formats);
         },
         [](const FileStore& store) { return store.formatsPath(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileStore store(base());
        c.save(store, 1);
        const QByteArray before = readAll(c.path(store));
        ASSERT_FALSE(before.isEmpty());

        // In a child, so the limit and the signal's disposition stay there.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit limit{4096, 4096}, noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            std::signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &limit);
            try {
                c.save(store, 400);
            } catch (const FileStore::WriteError& error) {
                _exit(error.reason() == QString::fromLocal8Bit(std::strerror(EFBIG)) ? 0 : 3);
            } catch (...) {
                _exit(2);
            }
            _exit(1); // reported as saved
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as saved, 2: another error, 3: another reason";
        EXPECT_EQ(readAll(c.path(store)), before);
        for (const QString& folder : {base(), base() + "/palettes"})
            for (const QString& name : entries(folder))
                EXPECT_FALSE(name.contains(DataFile::temporaryInfix)) << name.toStdString();
        QDir(base()).removeRecursively();
    }
}

TEST_F(StoreFixture, PaletteTreesDeeperThanTheMaximumAreUnreadableWhole) {
    auto chain = [](int levels) {
        QJsonObject node{{"name", "leaf"}};
        for (int i = 1; i < levels; ++i)
            node = QJsonObject{{"name", QString::number(i)}, {"children", QJsonArray{node}}};
        return node;
    };
    const auto deepest = Palette::fromJSON(chain(maximumPaletteDepth));
    ASSERT_TRUE(deepest);
    EXPECT_TRUE(Palette::fromJSON(deepest->toJSON())); // what we write at the maximum reads back
    EXPECT_FALSE(Palette::fromJSON(chain(maximumPaletteDepth + 1)));

    FileStore store(base(), collector());
    writeFile(base() + "/palettes/deep.json", QJsonDocument(chain(maximumPaletteDepth + 1)).toJson());
    EXPECT_TRUE(store.loadPalettes().isEmpty());
    EXPECT_EQ(messages.size(), 1);
}

// The palette files are decoded in parallel: however the decoding interleaves,
// the palettes, their order and the problems reported must be those of a read
// one file after another (unreadable files in file-name order, then duplicates).
TEST_F(StoreFixture, ParallelDecodingGivesTheOneByOneResult) {
    struct Case {
        const char* what;
        int files;
        QList<int> unreadable;             // files that are not JSON
        QList<int> withoutIndex;           // palettes without a sortIndex
        QList<std::pair<int, int>> copies; // (file, file whose palette id it repeats)
    };
    const QList<Case> cases{
        {"plain", 48, {}, {}, {}},
        {"unreadable among them", 48, {0, 5, 6, 31, 47}, {}, {}},
        {"missing sort indexes", 48, {}, {1, 2, 20, 46}, {}},
        {"duplicates", 48, {}, {}, {{9, 3}, {30, 3}, {40, 12}}},
        {"all of it", 64, {2, 33, 63}, {4, 5, 50}, {{10, 8}, {61, 0}}},
        {"one file", 1, {}, {}, {}},
        {"only unreadable", 3, {0, 1, 2}, {}, {}},
    };
    const QDateTime start = utc(2024, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString base = folder.path() + QStringLiteral("/data");
        QStringList reported;
        const FileStore store(base, [&](const QString& m) { reported << m; });
        const QString palettes = store.palettesFolder() + u'/';
        const auto fileName = [](int i) {
            return QStringLiteral("p%1.json").arg(i, 3, 10, QLatin1Char('0'));
        };

        QList<QUuid> ids;
        struct Expected {
            int file;
            std::optional<qint64> sortIndex;
            QDateTime createdAt;
        };
        QList<Expected> kept;
        QStringList expectedReports;
        for (int i = 0; i < c.files; ++i) {
            ids.append(QUuid::createUuid());
            if (c.unreadable.contains(i)) {
                writeFile(palettes + fileName(i), "{\"name\": ");
                expectedReports << QStringLiteral("Skipped the unreadable palette file ") + palettes +
                                       fileName(i) + QStringLiteral(" (not JSON)");
                continue;
            }
            Palette p(ids[i], QStringLiteral("P%1").arg(i), {}, {}, {}, start.addSecs((i * 7) % c.files),
                      start);
            for (int s = 0; s < 50; ++s)
                p.swatches.append(swatch("", ColorValue::sRGB8(i, s, 0)));
            if (!c.withoutIndex.contains(i)) p.sortIndex = c.files - i / 2; // ties keep the file order
            for (const auto& [copy, of] : c.copies)
                if (copy == i) {
                    p.id = ids[of];
                    expectedReports << QStringLiteral("Ignored the palette file ") + palettes + fileName(i) +
                                           QStringLiteral(": palette ") + JSONCoding::uuidText(p.id) +
                                           QStringLiteral(" is already loaded from ") + fileName(of);
                }
            writeFile(palettes + fileName(i), JSONCoding::encode(p.toJSON()));
            if (p.id == ids[i]) kept.append(Expected{i, p.sortIndex, p.createdAt});
        }
        // Duplicates are reported after every unreadable file, in the order of the later copy.
        std::stable_partition(expectedReports.begin(), expectedReports.end(),
                              [](const QString& m) { return m.startsWith(QStringLiteral("Skipped")); });
        std::stable_sort(kept.begin(), kept.end(), [](const Expected& a, const Expected& b) {
            const qint64 ia = a.sortIndex.value_or(std::numeric_limits<qint64>::max());
            const qint64 ib = b.sortIndex.value_or(std::numeric_limits<qint64>::max());
            return ia != ib ? ia < ib : a.createdAt < b.createdAt;
        });
        QStringList expectedNames;
        for (const Expected& e : kept)
            expectedNames << QStringLiteral("P%1").arg(e.file);

        // Several loads, so a decoding order that leaked into the result would show.
        for (int run = 0; run < 8; ++run) {
            reported.clear();
            QStringList names;
            for (const Palette& p : store.loadPalettes()) {
                names << p.name;
                EXPECT_EQ(p.swatches.size(), 50);
            }
            EXPECT_EQ(names, expectedNames);
            EXPECT_EQ(reported, expectedReports);
        }
    }
}

// The quick reader takes the store's own files; every file it leaves is read,
// judged and reported by the document reader exactly as before.
TEST_F(StoreFixture, FilesTheQuickReaderLeavesLoadAndReportAsBefore) {
    QTemporaryDir folder;
    QStringList reported;
    const FileStore store(folder.path() + QStringLiteral("/data"), [&](const QString& m) { reported << m; });
    const QString palettes = store.palettesFolder() + u'/';
    Palette stored(QUuid::createUuid(), QStringLiteral("stored"), {}, {}, {}, utc(2024, 1, 1),
                   utc(2024, 1, 2));
    stored.sortIndex = 0;
    stored.swatches.append(swatch("red", ColorValue::sRGB8(255, 0, 0)));
    writeFile(palettes + QStringLiteral("a-stored.json"), JSONCoding::encode(stored.toJSON()));
    writeFile(palettes + QStringLiteral("b-escaped.json"), R"({"n\u0061me": "escaped", "sortIndex": 1})");
    writeFile(palettes + QStringLiteral("c-repeated.json"),
              R"({"name": "first", "name": "second", "sortIndex": 2})");
    writeFile(palettes + QStringLiteral("d-bom.json"), "\xef\xbb\xbf{\"name\": \"bom\", \"sortIndex\": 3}");
    writeFile(palettes + QStringLiteral("e-no-name.json"),
              R"({"id": "0F8E5B1C-3C0A-4A57-9D3E-2B4F6A7C8D9E"})");
    writeFile(palettes + QStringLiteral("f-not-json.json"), R"({"name": "cut)");
    writeFile(palettes + QStringLiteral("g-empty.json"), "");

    const QList<Palette> loaded = store.loadPalettes();
    QStringList names;
    for (const Palette& p : loaded)
        names << p.name;
    EXPECT_EQ(names, (QStringList{"stored", "escaped", "second", "bom"}));
    EXPECT_EQ(loaded.value(0), stored);
    const QString skipped = QStringLiteral("Skipped the unreadable palette file ") + palettes;
    EXPECT_EQ(reported, (QStringList{skipped + QStringLiteral("e-no-name.json"),
                                     skipped + QStringLiteral("f-not-json.json (not JSON)"),
                                     skipped + QStringLiteral("g-empty.json (not JSON)")}));
}
