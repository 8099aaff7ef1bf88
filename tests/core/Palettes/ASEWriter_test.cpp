/*
 * Checks the binary ASE palette file byte by byte and through a separate reader written in Python.
 * `named` and `swatch` build small palettes, `ASEWriter::data` turns them into bytes, and the
 * tests then compare fixed offsets or pass the bytes to `readBack`, which returns the blocks as
 * JSON. The offsets rest on a 12-byte header followed by blocks that each start with a 2-byte type
 * and a 4-byte length, with big-endian numbers throughout. The reader tests need a working Python.
 */
#include "ExportersFixture.h"
#include "Palettes/Exporters.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace tessik {
namespace {

using namespace tessik::testing;

// Each call makes a fresh UUID and takes the current time, so two palettes built alike are not
// equal; the tests compare the written bytes and names instead.
Palette named(const QString& name, QList<Swatch> swatches = {}, QList<Palette> children = {}) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return Palette(QUuid::createUuid(), name, "", swatches, children, now, now);
}

Swatch swatch(const QString& name, const ColorValue& color) {
    return Swatch(QUuid::createUuid(), color, name, "", QDateTime::currentDateTimeUtc());
}

// The file as the independent reader (tests/data/export/read_ase.py) sees it.
QJsonObject readBack(const QByteArray& bytes, ProcessResult* result = nullptr) {
    // The directory is deleted on return, so the reader has to finish before that; its output is
    // parsed from memory.
    QTemporaryDir dir;
    const QString path = dir.filePath("out.ase");
    if (!writeFile(path, bytes)) return {};
    const ProcessResult r = python({exportDataDir() + "/read_ase.py", path});
    if (result) *result = r;
    return r.exitCode == 0 ? QJsonDocument::fromJson(r.out).object() : QJsonObject();
}

TEST(ASEWriter, FixtureReadsBackAsTheGoldenBlocks) {
    const QByteArray bytes = ASEWriter::data(exportFixture());
    // The general exporter must hand on the writer's bytes unchanged. The colour format passed
    // here has no effect on them.
    EXPECT_EQ(PaletteExporter::export_(exportFixture(), PaletteExporter::Kind::ase, ColorFormat::hex()),
              bytes);
    QTemporaryDir dir;
    const QString out = dir.filePath("fixture.json");
    ProcessResult r;
    // `readBack` runs inside this condition and fills `r`. If the reader failed, an empty object
    // is written and the next check stops the test with the error text.
    ASSERT_TRUE(writeFile(out, QJsonDocument(readBack(bytes, &r)).toJson())) << r.err.toStdString();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const ProcessResult same = sameJSON(out, exportDataDir() + "/ase.json");
    EXPECT_EQ(same.exitCode, 0) << r.out.toStdString();
    // Twice the palettes plus the swatches.
    EXPECT_EQ(bytes.mid(8, 4), QByteArray::fromHex("00000011"));
}

TEST(ASEWriter, EmptyGroupIsThirtyBytes) {
    // The header takes 12 bytes: signature 4, version 2 + 2, block count 4. The group start takes
    // 2 + 4 + 6, where the 6 are the character count, "A" and the terminator. The group end takes
    // 2 + 4 with no content. That makes 12 + 12 + 6 = 30.
    EXPECT_EQ(ASEWriter::data(named("A")), QByteArray::fromHex("41534546"
                                                               "0001"
                                                               "0000"
                                                               "00000002"
                                                               "C001"
                                                               "00000006"
                                                               "0002"
                                                               "0041"
                                                               "0000"
                                                               "C002"
                                                               "00000000"));
    // An empty name is the terminator only.
    EXPECT_EQ(ASEWriter::data(named("")).mid(12, 10), QByteArray::fromHex("C001"
                                                                          "00000004"
                                                                          "0001"
                                                                          "0000"));
}

TEST(ASEWriter, UnnamedEntryAndClampedComponents) {
    // The swatch has no name, so its hex is written in place of one. The alpha of 0.5 shows up in
    // neither the name nor the components.
    const QByteArray bytes = ASEWriter::data(named("", {swatch("", ColorValue::sRGB8(255, 136, 0, 0.5))}));
    // Group start (10 bytes) after the header, then the entry.
    const QByteArray entry = bytes.mid(22);
    // The count is 8: seven characters of "#ff8800" and the terminator, each as a 16-bit unit. The
    // letters are lowercase.
    const QByteArray name = QByteArray::fromHex("0008"
                                                "0023"
                                                "0066"
                                                "0066"
                                                "0038"
                                                "0038"
                                                "0030"
                                                "0030"
                                                "0000");
    // The length covers what follows it: count 2, characters 14, terminator 2, colour model 4,
    // three floats 12 and a final field of 2, which makes 36 or 0x24.
    EXPECT_EQ(entry.left(6), QByteArray::fromHex("0001") + QByteArray::fromHex("00000024")); // 2 * 7 + 22
    EXPECT_EQ(entry.mid(6, name.size()), name);
    // Big-endian 32-bit floats: 3F800000 is 1.0 and 3F088889 is 136 / 255, about 0.5333.
    EXPECT_EQ(entry.mid(6 + name.size(), 18), QByteArray("RGB ") + QByteArray::fromHex("3F800000"
                                                                                       "3F088889"
                                                                                       "00000000"
                                                                                       "0000"));

    // Outside the gamut: each component clamped; a NaN component becomes 0.
    const QByteArray wide = ASEWriter::data(named("", {swatch("x", ColorValue(2.0, -0.5, std::nan("")))}));
    // Skips the header and group start (22), the type and length of the entry (6), the name "x"
    // with count and terminator (6) and the colour model (4). NaN needs care in the writer, since
    // a plain clamp by comparisons would let it through.
    EXPECT_EQ(wide.mid(22 + 6 + 6 + 4, 12), QByteArray::fromHex("3F800000"
                                                                "00000000"
                                                                "00000000"));
}

TEST(ASEWriter, NestingAndSurrogatePairs) {
    const Palette p =
        named("Top", {swatch("a", ColorValue())}, {named("Child \U0001F3A8", {swatch("b", ColorValue())})});
    const QJsonArray blocks = readBack(ASEWriter::data(p)).value("blocks").toArray();
    QStringList types;
    for (const QJsonValue b : blocks)
        types.append(b.toObject().value("type").toString());
    // A palette writes its own swatches before its children, and a child's group closes before its
    // parent's. The nesting is carried by this order alone.
    EXPECT_EQ(types, (QStringList{"groupStart", "color", "groupStart", "color", "groupEnd", "groupEnd"}));
    EXPECT_EQ(blocks[2].toObject().value("name"), QString("Child \U0001F3A8"));
    // "Child " and the emoji's two code units, plus the terminator.
    EXPECT_EQ(ASEWriter::data(named("\U0001F3A8")).mid(12 + 6, 2), QByteArray::fromHex("0003"));
}

// A reader may end a name at a NUL and show the other controls raw: none
// is written (a line break, NEL too, is a space), and a name of controls
// alone is the colour's hex.
TEST(ASEWriter, ControlCharactersAreLeftOutOfNames) {
    // The NUL is added as a `QChar` because inside a literal it would end the string. ESC, DEL and
    // U+009B follow, so both control ranges are covered.
    const QString controls = QString(QChar(0)) + "\x1b\x7f\u009b";
    // The break U+0085 turns into a space while the other controls vanish, so the first swatch
    // reads "Ink Blue". The second has nothing left and is named by its hex.
    const Palette p =
        named("Top" + controls, {swatch("Ink" + controls + "\u0085Blue", ColorValue::sRGB8(255, 0, 0)),
                                 swatch(controls, ColorValue::sRGB8(0, 255, 0))});
    const QJsonArray blocks = readBack(ASEWriter::data(p)).value("blocks").toArray();
    // A group start, two colours and a group end; the test stops here on another count because the
    // blocks are indexed next.
    ASSERT_EQ(blocks.size(), 4);
    EXPECT_EQ(blocks[0].toObject().value("name").toString(), "Top");
    EXPECT_EQ(blocks[1].toObject().value("name").toString(), "Ink Blue");
    EXPECT_EQ(blocks[2].toObject().value("name").toString(), "#" + ColorValue::sRGB8(0, 255, 0).hex());
}

// A name the 16-bit count cannot hold keeps its longest start that ends
// between two characters: no half of a surrogate pair, no letter without
// its accent, no half of a flag.
TEST(ASEWriter, OverlongNamesAreShortenedBetweenCharacters) {
    // The 16-bit count includes the terminator, so 65,535 - 1 = 65,534 units remain for the text.
    // In the second row the emoji needs units 65,534 and 65,535, so it is dropped whole. In the
    // fourth the flag's four units would reach 65,536. In the last they end exactly at 65,534, so
    // the flag stays and the "x" goes.
    const struct {
        QString name, written;
    } cases[] = {
        {QString(70000, u'b'), QString(65534, u'b')},
        {QString(65533, u'a') + QString("\U0001F3A8"), QString(65533, u'a')},
        {QString(65533, u'c') + QString("e\u0301"), QString(65533, u'c')},
        {QString(65532, u'd') + QString("\U0001F1EB\U0001F1F7"), QString(65532, u'd')},
        {QString(65530, u'e') + QString("\U0001F1EB\U0001F1F7x"),
         QString(65530, u'e') + "\U0001F1EB\U0001F1F7"},
    };
    // The first case names the palette and the others name its swatches. The group start is block
    // 0 and the colours follow, so block i holds case i.
    Palette p = named(cases[0].name);
    for (std::size_t i = 1; i < std::size(cases); ++i)
        p.swatches.append(swatch(cases[i].name, ColorValue()));
    const QByteArray bytes = ASEWriter::data(p);
    // Offset 18 is the 12-byte header plus the type and length of the first block, which is where
    // the count of its name begins.
    EXPECT_EQ(bytes.mid(18, 2), QByteArray::fromHex("FFFF")); // 65,534 units + terminator
    ProcessResult r;
    const QJsonArray blocks = readBack(bytes, &r).value("blocks").toArray();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QString name = blocks[qsizetype(i)].toObject().value("name").toString();
        // The lengths are compared first for a short message. The texts go through `EXPECT_TRUE`,
        // as `EXPECT_EQ` would print both names of some 65,000 characters on a mismatch.
        EXPECT_EQ(name.size(), cases[i].written.size()) << i;
        EXPECT_TRUE(name == cases[i].written) << i;
    }
}

} // namespace
} // namespace tessik
