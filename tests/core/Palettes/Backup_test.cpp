#include "Palettes/FileStoreBackup.h"

#include "Palettes/JSONCoding.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

namespace tessik {
namespace {

QDateTime at(int day, int hour = 12) {
    return QDateTime(QDate(2025, 3, day), QTime(hour, 0), Qt::UTC);
}

Swatch entry(const ColorValue& color, const QDateTime& when, const QUuid& id = QUuid::createUuid()) {
    return Swatch(id, color, "", "", when);
}

Palette palette(const QString& name, std::optional<qint64> sortIndex = std::nullopt,
                QList<Palette> children = {}, const QUuid& id = QUuid::createUuid()) {
    return Palette(id, name, "", {entry(ColorValue::sRGB8(10, 20, 30), at(1))}, children, at(1), at(2),
                   std::nullopt, sortIndex);
}

ColorFormat custom(const QString& id, const QString& name) {
    return ColorFormat(id, name, "rgb({r} {g} {b})", "Custom", false);
}

// Every file under the directory with its bytes.
QMap<QString, QByteArray> snapshot(const QString& root) {
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        files.insert(QDir(root).relativeFilePath(path), f.readAll());
    }
    return files;
}

bool writeText(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class Backup : public ::testing::Test {
protected:
    QTemporaryDir dirA, dirB;
    FileStore a{dirA.path()};
    FileStore b{dirB.path()};
};

TEST_F(Backup, ExportEncodeDecodeImportRoundTrip) {
    const Palette first = palette("First", 0, {palette("Child")});
    const Palette second = palette("Second");
    a.save(first);
    a.save(second);
    a.save(History({entry(ColorValue::sRGB8(1, 2, 3), at(5)), entry(ColorValue::sRGB8(4, 5, 6), at(4))}, 50));
    a.saveCustomFormats({custom("custom-aaaaaaaa", "Mine")});

    const FileStore::Backup exported = a.exportBackup();
    EXPECT_EQ(exported.version, 1);
    EXPECT_FALSE(exported.tokenSets.has_value());
    EXPECT_EQ(exported.palettes, a.loadPalettes());
    EXPECT_EQ(exported.history, a.loadHistory());

    const QByteArray bytes = a.encode(exported);
    const QJsonObject json = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(json.keys(), (QStringList{"customFormats", "exportedAt", "history", "palettes", "version"}));
    // Keys are written in sorted order.
    EXPECT_LT(bytes.indexOf("\"customFormats\""), bytes.indexOf("\"exportedAt\""));
    EXPECT_LT(bytes.indexOf("\"palettes\""), bytes.indexOf("\"version\""));

    const FileStore::Backup decoded = a.decodeBackup(bytes);
    EXPECT_EQ(decoded.palettes, exported.palettes);
    EXPECT_EQ(decoded.history, exported.history);
    EXPECT_EQ(decoded.customFormats, exported.customFormats);
    EXPECT_EQ(decoded.exportedAt, JSONCoding::dateFromText(JSONCoding::dateText(exported.exportedAt)));

    b.importBackup(decoded);
    EXPECT_EQ(b.loadPalettes(), a.loadPalettes());
    EXPECT_EQ(b.loadHistory().entries, a.loadHistory().entries);
    // The empty store's limit (200) is the larger.
    EXPECT_EQ(b.loadHistory().limit, 200);
    EXPECT_EQ(b.loadCustomFormats(), a.loadCustomFormats());
}

TEST_F(Backup, ImportLeavesOutWhatTheReaderWouldSkipAndSaysSo) {
    // A small cap stands in for the real one, so the case needs no huge files.
    b.setMaximumFileSize(64 * 1024);
    b.save(History({entry(ColorValue::sRGB8(0, 0, 0), at(1, 1))}, 50));

    FileStore::Backup backup;
    Palette huge = palette("Huge");
    for (int i = 0; i < 1000; ++i)
        huge.swatches.append(entry(ColorValue::sRGB8(i % 256, 0, 0), at(1)));
    Palette deep = palette("Deep");
    for (int level = 1; level <= maximumPaletteDepth; ++level)
        deep = palette("Deep", std::nullopt, {deep});
    backup.palettes = {palette("Small"), huge, deep};
    QList<Swatch> picks;
    for (int i = 0; i < 2000; ++i)
        picks.append(entry(ColorValue::sRGB8(0, i % 256, 0), at(2).addSecs(-i)));
    backup.history = History(picks, 5000);

    const FileStore::ImportNotes notes = b.importBackup(backup);
    EXPECT_EQ(notes.palettesLeftOut, (QStringList{"Huge", "Deep"}));
    EXPECT_GT(notes.historyEntriesLeftOut, 0);
    const QString message = notes.message();
    EXPECT_TRUE(message.contains("2 palettes (Huge, Deep)")) << message.toStdString();
    EXPECT_TRUE(
        message.contains(QLocale(QLocale::English).toString(notes.historyEntriesLeftOut) + " oldest picks"))
        << message.toStdString();

    // Everything written reads back: the next launch skips nothing.
    ASSERT_EQ(b.loadPalettes().size(), 1);
    EXPECT_EQ(b.loadPalettes()[0].name, "Small");
    const History history = b.loadHistory();
    EXPECT_EQ(history.entries.size(), 2001 - notes.historyEntriesLeftOut);
    EXPECT_EQ(history.entries.first().id, picks.first().id); // the newest are kept
    EXPECT_GE(history.limit, int(history.entries.size()));

    EXPECT_TRUE(FileStore::ImportNotes{}.message().isEmpty());
}

TEST_F(Backup, ImportingTheSameBackupTwiceChangesNothing) {
    a.save(palette("Mine"));
    a.save(History({entry(ColorValue::sRGB8(9, 9, 9), at(3))}, 200));
    const QUuid twice = QUuid::createUuid();
    FileStore::Backup backup;
    backup.palettes = {palette("Theirs", 1, {palette("Sub")})};
    backup.history =
        History({entry(ColorValue::sRGB8(1, 1, 1), at(9), twice), entry(ColorValue::sRGB8(2, 2, 2), at(1)),
                 entry(ColorValue::sRGB8(3, 3, 3), at(1), twice)},
                10);
    backup.customFormats = {custom("custom-11111111", "One")};
    backup.tokenSets =
        QList<TokenSet>{TokenSet(QUuid::createUuid(), "Web", QString("/a.css"),
                                 {DesignToken("--a", ColorValue::sRGB8(1, 2, 3), "Web")}, at(2))};
    const FileStore::Backup decoded = a.decodeBackup(a.encode(backup));

    a.importBackup(decoded);
    const auto afterFirst = snapshot(dirA.path());
    a.importBackup(decoded);
    EXPECT_EQ(snapshot(dirA.path()), afterFirst);

    // Two backup entries with one id are both kept (the filter does not grow).
    EXPECT_EQ(a.loadHistory().entries.size(), 4);
    ASSERT_EQ(a.loadTokenSets().size(), 1);
    EXPECT_EQ(a.loadTokenSets().first(), decoded.tokenSets->first());
}

TEST_F(Backup, MergeReplacesRecordsByIdAndNeverDeletes) {
    const QUuid shared = QUuid::createUuid();
    const Palette untouched = palette("Untouched", 0);
    a.save(untouched);
    a.save(palette("Old version", 1, {}, shared));
    a.saveCustomFormats({custom("custom-00000001", "Kept"), custom("custom-00000002", "Old"),
                         custom("custom-00000003", "Also kept")});
    const QUuid sameEntry = QUuid::createUuid();
    const Swatch storedEntry = entry(ColorValue::sRGB8(1, 1, 1), at(5), sameEntry);
    a.save(History({storedEntry}, 20));

    FileStore::Backup backup;
    const Palette replacement = palette("New version", 1, {palette("Grown")}, shared);
    const Palette added = palette("Added", 2);
    backup.palettes = {replacement, added};
    backup.customFormats = {custom("custom-00000002", "New"), custom("custom-00000004", "Appended")};
    const Swatch newer = entry(ColorValue::sRGB8(2, 2, 2), at(7));
    const Swatch older = entry(ColorValue::sRGB8(3, 3, 3), at(2));
    const Swatch sameDate = entry(ColorValue::sRGB8(4, 4, 4), at(5));
    backup.history =
        History({entry(ColorValue::sRGB8(200, 0, 0), at(6), sameEntry), newer, older, sameDate}, 30);
    a.importBackup(backup);

    EXPECT_EQ(a.loadPalettes(), (QList<Palette>{untouched, replacement, added}));
    QStringList formatNames;
    for (const ColorFormat& f : a.loadCustomFormats())
        formatNames.append(f.name);
    EXPECT_EQ(formatNames, (QStringList{"Kept", "New", "Also kept", "Appended"}));
    // The stored entry stays as it was; equal dates keep stored entries first.
    const History history = a.loadHistory();
    EXPECT_EQ(history.entries, (QList<Swatch>{newer, storedEntry, sameDate, older}));
    EXPECT_EQ(history.limit, 30);
}

TEST_F(Backup, MergedHistoryKeepsEveryEntry) {
    QList<Swatch> stored, incoming;
    for (int i = 0; i < 200; ++i)
        stored.append(entry(ColorValue::sRGB8(i, 0, 0), at(20).addSecs(-i)));
    for (int i = 0; i < 50; ++i)
        incoming.append(entry(ColorValue::sRGB8(0, i, 0), at(10).addSecs(-i)));
    a.save(History(stored, 200));
    FileStore::Backup backup;
    backup.history = History(incoming, 200);
    a.importBackup(backup);
    const History merged = a.loadHistory();
    EXPECT_EQ(merged.entries.size(), 250);
    EXPECT_EQ(merged.limit, 250);
}

TEST_F(Backup, ImportAlwaysWritesFormatsAndHistory) {
    ASSERT_FALSE(QFile::exists(a.formatsPath()));
    a.importBackup(FileStore::Backup{});
    EXPECT_EQ(QJsonDocument::fromJson(snapshot(dirA.path()).value("formats.json")).array(), QJsonArray());
    EXPECT_TRUE(QFile::exists(a.historyPath()));
    EXPECT_EQ(a.loadHistory(), History({}, 200));
}

TEST_F(Backup, DecodingIsStrict) {
    FileStore::Backup full;
    full.palettes = {palette("P")};
    full.history = History({entry(ColorValue(), at(1))}, 200);
    const QJsonObject good = QJsonDocument::fromJson(a.encode(full)).object();

    auto with = [&](const std::function<void(QJsonObject&)>& change) {
        QJsonObject o = good;
        change(o);
        return QJsonDocument(o).toJson();
    };
    // Accepted: "tokenSets" null or missing means none; any version reads alike.
    EXPECT_FALSE(
        a.decodeBackup(with([](QJsonObject& o) { o.insert("tokenSets", QJsonValue::Null); })).tokenSets);
    EXPECT_EQ(a.decodeBackup(with([](QJsonObject& o) { o.insert("version", 2); })).palettes, full.palettes);
    // Versions are whole numbers of any size, not only those that fit 32 bits.
    EXPECT_EQ(a.decodeBackup(with([](QJsonObject& o) { o.insert("version", qint64(1) << 40); })).version,
              qint64(1) << 40);

    const std::pair<const char*, std::function<void(QJsonObject&)>> rejected[] = {
        {"history without limit",
         [](QJsonObject& o) {
             QJsonObject h = o.value("history").toObject();
             h.remove("limit");
             o.insert("history", h);
         }},
        {"palette without name",
         [](QJsonObject& o) {
             QJsonArray p = o.value("palettes").toArray();
             p.append(QJsonObject{{"note", "no name"}});
             o.insert("palettes", p);
         }},
        {"missing customFormats", [](QJsonObject& o) { o.remove("customFormats"); }},
        {"unreadable date", [](QJsonObject& o) { o.insert("exportedAt", "yesterday"); }},
        {"version as text", [](QJsonObject& o) { o.insert("version", "1"); }},
        {"tokenSets not a list", [](QJsonObject& o) { o.insert("tokenSets", QJsonObject()); }},
        {"bad token set",
         [](QJsonObject& o) {
             o.insert("tokenSets", QJsonArray{QJsonObject{{"name", "x"}}});
         }},
        {"palette deeper than any reader keeps",
         [](QJsonObject& o) {
             QJsonObject node{{"name", "leaf"}};
             for (int level = 1; level <= maximumPaletteDepth; ++level)
                 node = QJsonObject{{"name", "level"}, {"children", QJsonArray{node}}};
             o.insert("palettes", QJsonArray{node});
         }},
        {"swatch colour beyond double range",
         [](QJsonObject& o) {
             QJsonArray p = o.value("palettes").toArray();
             QJsonObject first = p[0].toObject();
             QJsonObject swatch = first.value("swatches").toArray()[0].toObject();
             QJsonObject color = swatch.value("color").toObject();
             color.insert("lr", std::numeric_limits<double>::infinity());
             swatch.insert("color", color);
             first.insert("swatches", QJsonArray{swatch});
             p[0] = first;
             o.insert("palettes", p);
         }},
    };
    for (const auto& [what, change] : rejected)
        EXPECT_THROW(a.decodeBackup(with(change)), BackupDecodingError) << what;
    EXPECT_THROW(a.decodeBackup("{\"version\": 1,"), BackupDecodingError);
    EXPECT_THROW(a.decodeBackup("[]"), BackupDecodingError);
}

TEST_F(Backup, ExportReplacesDamagedFilesWithEmptyValues) {
    a.save(palette("Good"));
    ASSERT_TRUE(writeText(a.palettesFolder() + "/broken.json", "{ not json"));
    ASSERT_TRUE(writeText(a.historyPath(), "{\"entries\": []}"));
    ASSERT_TRUE(writeText(a.formatsPath(), "[{\"id\": 1}]"));
    const FileStore::Backup backup = a.exportBackup();
    EXPECT_EQ(backup.palettes.size(), 1);
    EXPECT_EQ(backup.history, History({}, 200));
    EXPECT_TRUE(backup.customFormats.empty());
}

TEST_F(Backup, FirstFailedWriteStopsTheImport) {
    ASSERT_TRUE(QDir(a.palettesFolder()).removeRecursively());
    FileStore::Backup backup;
    backup.palettes = {palette("Nowhere to go")};
    backup.customFormats = {custom("custom-12345678", "Never written")};
    EXPECT_ANY_THROW(a.importBackup(backup));
    EXPECT_FALSE(QFile::exists(a.formatsPath()));
    EXPECT_FALSE(QFile::exists(a.historyPath()));
}

TEST_F(Backup, NestedIdBecomesATopLevelFileToo) {
    const Palette child = palette("Child");
    a.save(palette("Parent", 0, {child}));
    FileStore::Backup backup;
    backup.palettes = {child};
    a.importBackup(backup);
    const QList<Palette> loaded = a.loadPalettes();
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_TRUE(QFile::exists(a.palettePath(child.id)));
    EXPECT_EQ(loaded[0].children.first().id, child.id);
}

QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(TESSIK_TEST_DATA_DIR "/backup/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two palettes of one backup share an id (a copied file, a hand-merged
// backup): both arrive, the second under an id of its own.
TEST_F(Backup, TwinIdsImportBoth) {
    const Palette stored = palette("Stored", 5);
    a.save(stored);
    const FileStore::Backup backup = a.decodeBackup(fixture("twin-ids.json"));
    ASSERT_EQ(backup.palettes.size(), 3);
    ASSERT_EQ(backup.palettes[0].id, backup.palettes[2].id);

    const FileStore::ImportNotes notes = a.importBackup(backup);
    EXPECT_TRUE(notes.isEmpty()) << notes.message().toStdString();
    const QList<Palette> loaded = a.loadPalettes();
    QStringList names;
    QSet<QUuid> ids;
    for (const Palette& p : loaded) {
        names << p.name;
        ids.insert(p.id);
    }
    EXPECT_EQ(names, (QStringList{"Brand", "Other", "Brand (edited on the laptop)", "Stored"}));
    EXPECT_EQ(ids.size(), 4);
    EXPECT_EQ(loaded[0].id, backup.palettes[0].id); // the first keeps its id
    EXPECT_EQ(loaded[0].swatches[0].name, "Red");
    EXPECT_EQ(loaded[2].swatches[0].name, "Blue");
    EXPECT_EQ(loaded[2].note, "The twin");
    // The rest of the import as ever.
    EXPECT_EQ(a.loadCustomFormats().size(), 1u);
    EXPECT_EQ(a.loadHistory().entries.size(), 1);

    // Importing it again replaces the same files: no third copy.
    const auto afterFirst = snapshot(dirA.path());
    a.importBackup(backup);
    EXPECT_EQ(snapshot(dirA.path()), afterFirst);
}

// A custom format whose template is over 64 KiB stays out; the other formats
// and the rest of the backup arrive, and the notes say what was left out.
TEST_F(Backup, FormatsWithTemplatesOverTheLimitAreLeftOutAndNamed) {
    a.saveCustomFormats({custom("custom-00000001", "Stored")});
    FileStore::Backup backup;
    backup.palettes = {palette("Theirs")};
    const ColorFormat huge("custom-00000002", "Huge", QString(7'000'000, u'x'), "Custom", false);
    const ColorFormat over("custom-00000003", "Just over", QString(21846, u'€'), "Custom", false);
    const ColorFormat atLimit("custom-00000004", "At the limit", QString(65536, u'x'), "Custom", false);
    // A stored format is not replaced by an oversized one with its id.
    const ColorFormat replacing("custom-00000001", "Replacing", QString(70000, u'z'), "Custom", false);
    backup.customFormats = {huge, custom("custom-00000005", "Fine"), over, atLimit, replacing};
    const FileStore::Backup decoded = a.decodeBackup(a.encode(backup));

    const FileStore::ImportNotes notes = a.importBackup(decoded);
    EXPECT_EQ(notes.customFormatsTooLarge, (QStringList{"Huge", "Just over", "Replacing"}));
    EXPECT_EQ(notes.message(), "Left out 3 custom formats (Huge, Just over, Replacing) because a format’s "
                               "template may be at most 64 KB.");
    std::vector<QString> kept;
    for (const ColorFormat& f : a.loadCustomFormats())
        kept.push_back(f.name);
    EXPECT_EQ(kept, (std::vector<QString>{"Stored", "Fine", "At the limit"}));
    EXPECT_EQ(a.loadPalettes().size(), 1);

    // Said together with what the reader could not take back.
    FileStore::ImportNotes both = notes;
    both.customFormatsTooLarge = {"Huge"};
    both.tokenSetsLeftOut = true;
    EXPECT_TRUE(
        both.message().startsWith("Left out 1 custom format (Huge) because a format’s template may be at "
                                  "most 64 KB. Left out of the backup because"))
        << both.message().toStdString();
}

} // namespace
} // namespace tessik
