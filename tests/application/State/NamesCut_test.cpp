// Names and notes of any length come into the library at a bounded length:
// from its files at launch (the files keep their bytes, and the user is
// told once for each version of a file), from every edit and import.
#include "LibraryTestSupport.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/NameBound.h"
#include "Platform/FakeNotices.h"
#include "Platform/Notices.h"
#include "State/NamesCutNotice.h"

#include <QJsonArray>
#include <gmock/gmock.h>

using namespace tessik;
using namespace tessik::testing;
using ::testing::HasSubstr;

namespace {

const QString family =
    QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");

// Ten megabytes of emoji families after one letter: the bound falls inside a family.
QString hugeName() {
    QString name = QStringLiteral("a");
    name.reserve(10'000'001);
    while (name.size() < 10'000'000)
        name += family;
    return name;
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

Swatch swatchNamed(const QString& name) {
    return Swatch(QUuid::createUuid(), ColorValue::sRGB8(10, 20, 30), name, QString(),
                  QDateTime::currentDateTimeUtc());
}

} // namespace

// What the launch read is cut in memory and said once, naming where; the
// files stay as they are until the program writes those records, and a
// write of one record leaves the other as it was. A later launch that finds
// the same files says nothing; one that finds a file changed, and still too
// long somewhere, says it of that file.
TEST_F(LibraryTest, TextCutAtLaunchIsToldOnceForEachVersionOfAFile) {
    const QString huge = hugeName();
    const QDateTime at = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    Swatch noted = swatchNamed(huge);
    noted.note = huge;
    const Palette big(QUuid::createUuid(), huge, {}, SwatchArray({noted}), {}, at, at);
    const Palette plain(QUuid::createUuid(), QStringLiteral("Plain"), {}, SwatchArray({swatchNamed("Ink")}),
                        {}, at, at);
    writeBytes(store->palettePath(big.id), JSONCoding::encode(big.toJSON()));
    writeBytes(store->palettePath(plain.id), JSONCoding::encode(plain.toJSON()));
    writeBytes(store->formatsPath(),
               JSONCoding::encode(
                   QJsonArray{ColorFormat("custom-00000001", huge, "{hex}", "Custom", false).toJSON()}));
    const QByteArray bigBytes = readBytes(store->palettePath(big.id));
    const QByteArray formatBytes = readBytes(store->formatsPath());
    const QString told = dir.filePath("state/names-told.json");
    // A launch of the library as the files now stand: what it told.
    const auto launch = [&]() -> QList<Alert> {
        FakeNotices notices;
        Library& lib = open(200, {}, true); // read after the launch
        NamesCutNotice notice(lib, notices, told);
        lib.adoptForTesting(store->loadContents());
        QList<Alert> alerts;
        for (const auto& shown : std::as_const(notices.shown)) {
            EXPECT_EQ(shown.first, NamesCutNotice::noticeKey);
            alerts << shown.second;
        }
        return alerts;
    };

    QList<Alert> alerts = launch();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, "Some names and notes were shortened");
    EXPECT_THAT(
        alerts[0].informativeText.toStdString(),
        HasSubstr("3 names and a note were too long to show whole and were shortened. They are in the "
                  "palette “a"));
    EXPECT_THAT(alerts[0].informativeText.toStdString(), HasSubstr("…” and the custom formats."));
    Library& lib = *library;
    const auto loaded = lib.palette(big.id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->name, NameBound::cut(huge));
    EXPECT_EQ(loaded->name.size(), 1 + 127 * 8);
    EXPECT_EQ(loaded->swatches[0].name, NameBound::cut(huge));
    EXPECT_EQ(loaded->swatches[0].note, NameBound::cutNote(huge));
    EXPECT_EQ(lib.customFormats().at(0).name, NameBound::cut(huge));

    lib.updatePalette(plain.id, "Rename Palette", std::nullopt, [](Palette& p) { p.name = "Plain 2"; });
    clock.advance(400);
    lib.waitForWritesForTesting();
    EXPECT_THAT(readBytes(store->palettePath(plain.id)).toStdString(), HasSubstr("Plain 2"));
    EXPECT_EQ(readBytes(store->palettePath(big.id)), bigBytes);
    EXPECT_EQ(readBytes(store->formatsPath()), formatBytes);
    EXPECT_TRUE(launch().isEmpty()) << "the same files, told again";

    // Saved at last, the record holds what the program has.
    library->updatePalette(big.id, "Edit", std::nullopt, [](Palette& p) { p.note = "n"; });
    clock.advance(400);
    library->waitForWritesForTesting();
    EXPECT_EQ(readBytes(store->palettePath(big.id)).size(),
              bigBytes.size() - 2 * (huge.toUtf8().size() - NameBound::cut(huge).toUtf8().size()) -
                  (huge.toUtf8().size() - NameBound::cutNote(huge).toUtf8().size()) + 1);
    EXPECT_TRUE(launch().isEmpty());

    // Another version of the formats, still too long: told of that file alone.
    writeBytes(store->formatsPath(),
               JSONCoding::encode(QJsonArray{
                   ColorFormat("custom-00000001", huge + "b", "{hex}", "Custom", false).toJSON()}));
    alerts = launch();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, "Some names were shortened");
    EXPECT_THAT(
        alerts[0].informativeText.toStdString(),
        HasSubstr("A name was too long to show whole and was shortened. It is in the custom formats."));
}

TEST_F(LibraryTest, NothingIsSaidWhenNoNameWasCut) {
    FakeNotices notices;
    Library& lib = open();
    NamesCutNotice notice(lib, notices);
    lib.addPalette(QString(NameBound::maximumLength, u'x'));
    EXPECT_TRUE(notices.shown.isEmpty());
}

// Every edit that names something holds the name to the bound; a name made
// unique keeps its number and gives way before it.
TEST_F(LibraryTest, EveryEditThatNamesSomethingCutsTheName) {
    const QString huge = hugeName();
    const QString cut = NameBound::cut(huge);
    Library& lib = open();
    const Palette first = lib.addPalette(huge);
    EXPECT_EQ(lib.palette(first.id)->name, cut);
    const Palette second = lib.addPalette(huge);
    EXPECT_EQ(lib.palette(second.id)->name, NameBound::cut(huge, NameBound::maximumLength - 2) + " 2");
    EXPECT_LE(lib.palette(second.id)->name.size(), NameBound::maximumLength);

    lib.updatePalette(first.id, "Rename Palette", std::nullopt, [&](Palette& p) { p.name = huge + "x"; });
    EXPECT_EQ(lib.palette(first.id)->name, cut);
    const Swatch added = lib.addSwatch(ColorValue::sRGB8(1, 2, 3), huge, first.id);
    EXPECT_EQ(added.name, cut);
    EXPECT_EQ(lib.palette(first.id)->swatches[0].name, cut);
    lib.updateSwatch(added.id, first.id, "Rename Color", [&](Swatch& s) { s.name = huge; });
    EXPECT_EQ(lib.palette(first.id)->swatches[0].name, cut);
    // Notes likewise, at their own bound.
    lib.updateSwatch(added.id, first.id, "Note", [&](Swatch& s) { s.note = huge; });
    EXPECT_EQ(lib.palette(first.id)->swatches[0].note, NameBound::cutNote(huge));
    lib.updatePalette(first.id, "Note", std::nullopt, [&](Palette& p) { p.note = huge; });
    EXPECT_EQ(lib.palette(first.id)->note, NameBound::cutNote(huge));

    const QDateTime now = QDateTime::currentDateTimeUtc();
    Palette child(QUuid::createUuid(), huge, {}, SwatchArray({swatchNamed(huge)}), {}, now, now);
    lib.insert(Palette(QUuid::createUuid(), huge, {}, SwatchArray({swatchNamed(huge)}), {child}, now, now),
               "Add Palette");
    const Palette& inserted = lib.palettes().last();
    EXPECT_EQ(inserted.name, cut);
    EXPECT_EQ(inserted.swatches[0].name, cut);
    EXPECT_EQ(inserted.children[0].name, cut);
    EXPECT_EQ(inserted.children[0].swatches[0].name, cut);

    lib.saveCustomFormat(ColorFormat("custom-00000009", huge, "{hex}", "Custom", false));
    EXPECT_EQ(lib.customFormats().back().name, cut);
    lib.recordPick(ColorValue::sRGB8(9, 9, 9));
    lib.nameLatestHistoryEntry(ColorValue::sRGB8(9, 9, 9), huge);
    EXPECT_EQ(lib.history().entries.first().name, cut);
}

// An import says how many of its names and notes were cut, whichever reader took it.
TEST_F(LibraryTest, AnImportSaysHowManyNamesItCut) {
    const QString huge = hugeName();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Swatch noted = swatchNamed("Ink");
    noted.note = huge;
    const Palette own(QUuid::createUuid(), huge, {}, SwatchArray({swatchNamed(huge), noted}), {}, now, now);
    const QString json = dir.filePath("own.json");
    writeBytes(json, JSONCoding::encode(own.toJSON()));
    const QString tokens = dir.filePath("tokens.json");
    writeBytes(
        tokens,
        QStringLiteral("{\"%1\": {\"$type\": \"color\", \"$value\": \"#336699\"}}").arg(huge).toUtf8());

    Library& lib = open();
    const struct {
        QString path;
        NameBound::Cuts cut;
    } cases[] = {
        {json, {2, 1}},
        {tokens, {1, 0}},
    };
    for (const auto& c : cases) {
        QString note;
        NameBound::Cuts cut;
        const Palette imported = lib.importPaletteForTesting(c.path, &note, &cut);
        EXPECT_EQ(cut, c.cut) << c.path.toStdString();
        EXPECT_TRUE(note.isEmpty()) << note.toStdString();
        for (const Swatch& swatch : lib.palette(imported.id)->allSwatches())
            EXPECT_LE(swatch.name.size(), NameBound::maximumLength);
        EXPECT_LE(lib.palette(imported.id)->name.size(), NameBound::maximumLength);
    }
}
