/*
 * Follows a backup from export out of a temporary data folder, through its JSON bytes, back into a
 * decoded value, and checks the message on what an import left out. The decoding test starts from
 * one valid document and spoils one thing at a time, which ties each refusal to that change.
 * Damaged files on disk are treated more mildly: export goes on without them.
 */
#include "Palettes/FileStoreBackup.h"

#include "Palettes/JSONCoding.h"
#include "support/BackupRecords.h"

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

using namespace tessik::testing;

// Puts bytes on disk as given, past the store's own encoding, so a test can plant a damaged file.
// A failed open and a short write both give false.
bool writeText(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class Backup : public ::testing::Test {
protected:
    // Has to stand before the store, which takes its path: members are built top to bottom and
    // destroyed in reverse, so the folder outlives the store.
    QTemporaryDir dirA;
    FileStore a{dirA.path()};
};

TEST_F(Backup, ExportEncodeDecodeRoundTrip) {
    const Palette first = palette("First", 0, {palette("Child")});
    const Palette second = palette("Second");
    a.save(first);
    a.save(second);
    a.save(History({entry(ColorValue::sRGB8(1, 2, 3), at(5)), entry(ColorValue::sRGB8(4, 5, 6), at(4))}, 50));
    a.saveCustomFormatsForTesting({custom("custom-aaaaaaaa", "Mine")});

    const FileStore::Backup exported = a.exportBackup();
    EXPECT_EQ(exported.version, 1);
    EXPECT_FALSE(exported.tokenSets.has_value());
    EXPECT_EQ(exported.palettes, a.loadPalettes());
    EXPECT_EQ(exported.history, a.loadHistory());

    const QByteArray bytes = a.encode(exported);
    const QJsonObject json = QJsonDocument::fromJson(bytes).object();
    // QJsonObject returns its keys sorted whatever their order in the text, so this shows which
    // keys exist; the byte offsets below show the order. Absent token sets leave no key, not a
    // null.
    EXPECT_EQ(json.keys(), (QStringList{"customFormats", "exportedAt", "history", "palettes", "version"}));
    // Keys are written in sorted order.
    EXPECT_LT(bytes.indexOf("\"customFormats\""), bytes.indexOf("\"exportedAt\""));
    EXPECT_LT(bytes.indexOf("\"palettes\""), bytes.indexOf("\"version\""));

    const FileStore::Backup decoded = a.decodeBackup(bytes);
    EXPECT_EQ(decoded.palettes, exported.palettes);
    EXPECT_EQ(decoded.history, exported.history);
    EXPECT_EQ(decoded.customFormats, exported.customFormats);
    // The date travels as text, so the expected value takes the same trip; precision the text form
    // drops is then missing on both sides.
    EXPECT_EQ(decoded.exportedAt, JSONCoding::dateFromText(JSONCoding::dateText(exported.exportedAt)));
}

TEST_F(Backup, DecodingIsStrict) {
    FileStore::Backup full;
    // The last rejected case edits the first swatch of the first palette, so this palette has to
    // come with one.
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
             // The leaf is one level and the loop wraps it maximumPaletteDepth times, which gives
             // one level too many: with a limit of 3, the tree would be 4 deep.
             QJsonObject node{{"name", "leaf"}};
             for (int level = 1; level <= maximumPaletteDepth; ++level)
                 node = QJsonObject{{"name", "level"}, {"children", QJsonArray{node}}};
             o.insert("palettes", QJsonArray{node});
         }},
        {"swatch colour beyond double range",
         [](QJsonObject& o) {
             // Qt's JSON types are values: each level is taken out as a copy and must be put back,
             // innermost first, or the change is lost.
             QJsonArray p = o.value("palettes").toArray();
             QJsonObject first = p[0].toObject();
             QJsonObject swatch = first.value("swatches").toArray()[0].toObject();
             QJsonObject color = swatch.value("color").toObject();
             // JSON has no infinity and QJsonDocument writes one as null, so the decoder meets
             // null where a number belongs.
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
    // Unlike the broken palette, this file and the next are well-formed JSON with wrong content: a
    // history without its limit, and a format whose id is a number.
    ASSERT_TRUE(writeText(a.historyPath(), "{\"entries\": []}"));
    ASSERT_TRUE(writeText(a.formatsPath(), "[{\"id\": 1}]"));
    const FileStore::Backup backup = a.exportBackup();
    EXPECT_EQ(backup.palettes.size(), 1);
    EXPECT_EQ(backup.history, History({}, 200));
    EXPECT_TRUE(backup.customFormats.empty());
}

// What an import left out is said in one message, in a fixed order.
TEST_F(Backup, NotesSayWhatWasLeftOutTogether) {
    FileStore::ImportNotes notes;
    notes.customFormatsTooLarge = {"Huge", "Just over", "Replacing"};
    EXPECT_EQ(notes.message(), "Left out 3 custom formats (Huge, Just over, Replacing) because a format’s "
                               "template may be at most 64 KB.");
    // Said together with what the reader could not take back.
    FileStore::ImportNotes both = notes;
    // One name instead of three brings out the singular "format". The copy leaves the first notes
    // as they were.
    both.customFormatsTooLarge = {"Huge"};
    both.tokenSetsLeftOut = true;
    EXPECT_TRUE(
        both.message().startsWith("Left out 1 custom format (Huge) because a format’s template may be at "
                                  "most 64 KB. Left out of the backup because"))
        << both.message().toStdString();
}

} // namespace
} // namespace tessik
