#include "ExportersFixture.h"
#include "Palettes/ColorListWriter.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace tessik {
namespace {

using namespace tessik::testing;

// Hex with spaces and "|" to split the derivation into readable pieces.
QByteArray hex(const char* text) {
    QByteArray cleaned(text);
    cleaned.replace(' ', "").replace('|', "");
    return QByteArray::fromHex(cleaned);
}

// Derived by hand. Stream version 4, "streamtyped" with its length, the
// system version 1000 as a tagged 16-bit integer.
const char* header = "04 0b 73747265616d7479706564 81 e803";
// Shared strings are numbered as they appear: 0 "i", 1 "@@", 2 "NSString",
// 3 "NSObject", 4 "+", 5 "NSColor", 6 "c", 7 "ffff"; a reference to n is the
// byte n - 110 (0x92 + n). Objects and classes share a second table: the
// first key is object 0, its class NSString 1, NSObject 2, the first colour
// 3, its class NSColor 4, later objects count on from 5.
const char* firstKeyA = "84 02 4040"                       // new type string "@@"
                        "|84 84 84 08 4e53537472696e67 01" // new object, new class "NSString" v1
                        "|84 84 08 4e534f626a656374 00 85" // superclass "NSObject" v0, end of chain
                        "|84 01 2b 01 41 86";              // "+" type, 1 byte "A", end of object
const char* firstColor =
    "84 84 84 07 4e53436f6c6f72 00 94" // new object, class "NSColor" v0, super = object 2
    "|84 01 63 01"                     // "c": kind 1, calibrated RGB
    "|84 04 66666666";                 // "ffff"

TEST(ColorListWriter, MatchesHandDerivedBytesForNoneOneAndThreeColors) {
    using ColorListWriter::Entry;
    EXPECT_EQ(ColorListWriter::data("Empty", {}).toHex(), hex(header).toHex() + hex("84 01 69 00").toHex());

    const QByteArray one = hex(header) + hex("84 01 69 01") + hex(firstKeyA) + hex(firstColor) +
                           hex("83 0000803f | 83 0000003f | 83 00000000 | 83 0000803f | 86");
    EXPECT_EQ(ColorListWriter::data("One", {Entry{"A", 1.0f, 0.5f, 0.0f, 1.0f}}).toHex(), one.toHex());

    const QByteArray three =
        hex(header) + hex("84 01 69 03") + hex(firstKeyA) + hex(firstColor) +
        hex("83 0000803f | 83 0000003f | 83 00000000 | 83 0000803f | 86") +
        // "@@" is string 1 (0x93); new object 5 of class 1 (0x93); "+" is string 4 (0x96).
        hex("93 | 84 93 | 96 02 4232 | 86") +
        // New object 6 of class 4 (0x96); "c" is string 6 (0x98), "ffff" string 7 (0x99).
        hex("84 96 | 98 01 | 99 | 83 00000080 | 83 cdcccc3d | 83 9a99993f | 83 00000000 | 86") +
        hex("93 | 84 93 | 96 03 e282ac | 86") +
        hex("84 96 | 98 01 | 99 | 83 00000000 | 83 00000000 | 83 00000000 | 83 0000003f | 86");
    const QByteArray written = ColorListWriter::data(
        "Three", {Entry{"A", 1.0f, 0.5f, 0.0f, 1.0f}, Entry{"B2", -0.0f, 0.1f, 1.2f, 0.0f},
                  Entry{QString::fromUtf8("\xe2\x82\xac"), 0, 0, 0, 0.5f}});
    EXPECT_EQ(written.toHex(), three.toHex());
}

// The file as the independent reader (tests/data/export/read_color_list.py) sees it.
QJsonObject readBack(const QByteArray& bytes, ProcessResult* result) {
    QTemporaryDir dir;
    const QString path = dir.filePath("list.clr");
    if (!writeFile(path, bytes)) return {};
    *result = python({exportDataDir() + "/read_color_list.py", path});
    return result->exitCode == 0 ? QJsonDocument::fromJson(result->out).object() : QJsonObject();
}

TEST(ColorListWriter, IndependentReaderGetsKeysInOrderAndUnclampedComponents) {
    using ColorListWriter::Entry;
    const QString longKey = QString(200, QChar('k')); // its length needs the 16-bit form
    QList<Entry> entries{{"Blue", 0.0f, 0.2f, 1.0f, 1.0f},
                         {"Wide", -0.1f, 1.2f, -0.0f, 0.25f},
                         {longKey, 0.5f, 0.5f, 0.5f, 1.0f}};
    // Enough colours that the count needs the 16-bit form.
    for (int i = 0; i < 130; ++i)
        entries.append({QStringLiteral("Grey %1").arg(i), i / 130.f, i / 130.f, i / 130.f, 1});

    ProcessResult result;
    const QJsonObject read = readBack(ColorListWriter::data("Ignored", entries), &result);
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    EXPECT_EQ(read["version"].toInt(), 4);
    EXPECT_EQ(read["signature"].toString(), "streamtyped");
    EXPECT_EQ(read["system"].toInt(), 1000);
    const QJsonObject classes = read["classes"].toObject();
    EXPECT_EQ(classes["NSString"].toInt(), 1);
    EXPECT_EQ(classes["NSColor"].toInt(), 0);
    EXPECT_EQ(classes["NSObject"].toInt(), 0);

    const QJsonArray got = read["entries"].toArray();
    ASSERT_EQ(got.size(), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = got[i].toObject();
        const Entry& want = entries[i];
        EXPECT_EQ(entry["key"].toString(), want.key) << i;
        EXPECT_EQ(entry["kind"].toInt(), 1) << i;
        const QJsonArray c = entry["components"].toArray();
        ASSERT_EQ(c.size(), 4);
        const float expected[] = {want.red, want.green, want.blue, want.alpha};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(float(c[k].toDouble()), expected[k]) << i << " " << k;
    }
    // -0.0 keeps its sign through the file.
    EXPECT_TRUE(got[1].toObject()["negativeZero"].toArray()[2].toBool());
    EXPECT_FALSE(got[0].toObject()["negativeZero"].toArray()[0].toBool());
}

// A key holding a lone surrogate (a name from a JSON file that held
// "\ud800") is written with U+FFFD in its place; a pair stays.
TEST(ColorListWriter, LoneSurrogatesAreWrittenAsReplacementCharacters) {
    using ColorListWriter::Entry;
    const QString key = QString("a") + QChar(0xd800) + "b" + QChar(0xdc00) + QString::fromUtf8("\U0001F3A8");
    ProcessResult result;
    const QJsonObject read = readBack(ColorListWriter::data("Ignored", {Entry{key, 1, 0, 0, 1}}), &result);
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    EXPECT_EQ(read["entries"].toArray()[0].toObject()["key"].toString(),
              QString::fromUtf8("a\uFFFDb\uFFFD\U0001F3A8"));
}

// Control characters leave the keys before they are made unique: a name
// that differs from another only by them is a repeat of it.
TEST(ColorListWriter, KeysHoldNoControlCharacters) {
    EXPECT_EQ(ColorListWriter::keys({QString("Ink") + QChar(0) + "\x1b\x7f\u009b", "Ink", "Ink\tBlue"}),
              (QStringList{"Ink", "Ink 2", "Ink\tBlue"}));
}

} // namespace
} // namespace tessik
