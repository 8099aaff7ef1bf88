/*
 * Tests the payload a swatch drag carries and the picture shown with it. A payload is built from
 * swatches or from dropped text, written as JSON and as mime data, then read back and compared.
 * Data in the drag's own format must be whole to be read, while plain text yields the colours it
 * holds and is refused when it holds none. The preview is checked first as geometry, then by
 * sampling pixels of rendered pixmaps.
 */
#include "MainWindow/Swatches/SwatchDrag.h"
#include "MainWindow/Swatches/SwatchDragPreview.h"

#include "Formats/ColorFormat.h"
#include "application/State/AppStateTestSupport.h"
#include "support/Artifacts.h"

#include <QApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <gtest/gtest.h>
#include <memory>

namespace tessik {
namespace {

Swatch swatch(const QString& name, int r, int g, int b) {
    return Swatch(QUuid::createUuid(), ColorValue::sRGB8(r, g, b), name, {}, QDateTime::currentDateTimeUtc());
}

// Fixed, unlike the random swatch ids, so the JSON can be searched for its exact spelling; the
// braces used here are dropped when it is written.
const QUuid paletteID = QUuid::fromString(QStringLiteral("{0E1D2C3B-4A59-6877-8695-A4B3C2D1E0F0}"));

TEST(SwatchDragTest, SwatchesRoundTripThroughCompactJSONWithTheirTextInTheDefaultFormat) {
    const QList<Swatch> swatches{swatch("Sky", 13, 117, 238), swatch("", 255, 0, 0)};
    const SwatchDrag drag = SwatchDrag::fromSwatches(swatches, paletteID, ColorFormat::hex());
    // 13, 117 and 238 are 0D, 75 and EE in hex. A newline separates the colours and none follows
    // the last.
    EXPECT_EQ(drag.text, "#0D75EE\n#FF0000");
    ASSERT_EQ(drag.entries.size(), 2);
    EXPECT_EQ(drag.entries[0].id, swatches[0].id);
    EXPECT_EQ(drag.entries[1].name, "");

    const QByteArray json = drag.toJSON();
    // The newline within the text is escaped in JSON, so a raw one could only come from indented
    // output.
    EXPECT_FALSE(json.contains('\n')) << "compact";
    EXPECT_TRUE(json.contains("\"sourcePaletteID\":\"0E1D2C3B-4A59-6877-8695-A4B3C2D1E0F0\""));
    EXPECT_EQ(SwatchDrag::fromJSON(json), drag);

    std::unique_ptr<QMimeData> data(drag.toMimeData());
    EXPECT_EQ(data->text(), drag.text);
    EXPECT_EQ(SwatchDrag::fromMimeData(*data), drag);
}

TEST(SwatchDragTest, OptionalIdsAreLeftOutAndReadBackAsAbsent) {
    const SwatchDrag picks =
        SwatchDrag::fromSwatches({swatch("A", 1, 2, 3)}, std::nullopt, ColorFormat::hex());
    EXPECT_FALSE(picks.toJSON().contains("sourcePaletteID"));
    EXPECT_EQ(SwatchDrag::fromSwatches({}, std::nullopt, ColorFormat::hex()).text, "");

    const auto text = SwatchDrag::fromText(QStringLiteral("red"));
    ASSERT_TRUE(text);
    const QByteArray json = text->toJSON();
    EXPECT_FALSE(json.contains("\"id\""));
    const auto back = SwatchDrag::fromJSON(json);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->entries.size(), 1);
    EXPECT_FALSE(back->entries[0].id);
    EXPECT_EQ(back->entries[0].name, "");
    EXPECT_EQ(back->text, "red");
}

TEST(SwatchDragTest, PayloadsFromOutsideAreReadStrictly) {
    const QString color = QStringLiteral(R"({"lr":0.5,"lg":0.5,"lb":0.5,"alpha":1,"source":"sRGB"})");
    // The two-argument arg() fills both places in one pass, so nothing inside the entry is taken
    // for a place marker. The default rest supplies a valid text, leaving only the entry to vary.
    const auto doc = [&](const QString& entry, const QString& rest = QStringLiteral(R"("text":"t")")) {
        return QStringLiteral(R"({"entries":[%1],%2})").arg(entry, rest).toUtf8();
    };
    // The baseline reads, with an unknown key ignored, so each case below fails for its own reason.
    ASSERT_TRUE(SwatchDrag::fromJSON(doc(QStringLiteral(R"({"color":%1,"name":"n","extra":3})").arg(color))));
    ASSERT_TRUE(ColorValue::fromJSON(QJsonDocument::fromJson(color.toUtf8()).object()));

    // 1e999 is beyond the largest double, about 1.8e308, so it has no finite value.
    const struct {
        const char* why;
        QByteArray json;
    } cases[] = {
        {"not JSON", "{entries"},
        {"an array at the top", "[]"},
        {"no entries", R"({"text":"t"})"},
        {"no text", R"({"entries":[]})"},
        {"text not a string", R"({"entries":[],"text":5})"},
        {"entries not an array", R"({"entries":{},"text":"t"})"},
        {"entry not an object", doc(QStringLiteral("1"))},
        {"entry without name", doc(QStringLiteral(R"({"color":%1})").arg(color))},
        {"name not a string", doc(QStringLiteral(R"({"color":%1,"name":7})").arg(color))},
        {"entry without colour", doc(QStringLiteral(R"({"name":"n"})"))},
        {"colour missing a component",
         doc(QStringLiteral(R"({"color":{"lr":1,"lg":1,"alpha":1,"source":"sRGB"},"name":"n"})"))},
        {"colour component a string",
         doc(QStringLiteral(R"({"color":{"lr":"1","lg":1,"lb":1,"alpha":1,"source":"sRGB"},"name":"n"})"))},
        {"colour component too large to be finite",
         doc(QStringLiteral(R"({"color":{"lr":1e999,"lg":1,"lb":1,"alpha":1,"source":"sRGB"},"name":"n"})"))},
        {"unknown colour space",
         doc(QStringLiteral(R"({"color":{"lr":1,"lg":1,"lb":1,"alpha":1,"source":"cmyk9"},"name":"n"})"))},
        {"malformed entry id", doc(QStringLiteral(R"({"id":"1234","color":%1,"name":"n"})").arg(color))},
        {"entry id a number", doc(QStringLiteral(R"({"id":12,"color":%1,"name":"n"})").arg(color))},
        {"braced source id",
         doc(QString(),
             QStringLiteral(R"("text":"t","sourcePaletteID":"{0E1D2C3B-4A59-6877-8695-A4B3C2D1E0F0}")"))},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(SwatchDrag::fromJSON(c.json)) << c.why;

    // A broken JSON form is not rescued by the text beside it.
    QMimeData data;
    // "red" alone would read as a colour, so the refusal can only come from the JSON, which has
    // neither entries nor text.
    data.setData(QString::fromLatin1(SwatchDrag::mimeType), "{}");
    data.setText(QStringLiteral("red"));
    EXPECT_FALSE(SwatchDrag::fromMimeData(data));
}

TEST(SwatchDragTest, DroppedTextBecomesEveryColourThatParses) {
    // Commas, semicolons and newlines separate, and pieces that are empty or no colour are
    // skipped: the second case leaves #0D75EE, blue and lime, hence 3.
    const struct {
        const char* text;
        int count; // -1: refused
    } cases[] = {
        {"red", 1},
        {" #0D75EE , nonsense; blue\n\nlime,", 3},
        {"rgb(10, 20, 30)", 1}, // one legacy colour is not split at its commas
        {"  rgb(10, 20, 30)\n", 1},
        {"rgb(10, 20, 30)\nred", 1}, // not one colour: split, and the legacy colour's pieces don't parse
        {",;\n,", -1},
        {"", -1},
        {"hello, world", -1},
    };
    for (const auto& c : cases) {
        const auto drag = SwatchDrag::fromText(QString::fromUtf8(c.text));
        if (c.count < 0) {
            EXPECT_FALSE(drag) << c.text;
            continue;
        }
        ASSERT_TRUE(drag) << c.text;
        EXPECT_EQ(drag->entries.size(), c.count) << c.text;
        // The text is kept as it came, with its separators and the pieces that gave no entry.
        EXPECT_EQ(drag->text, QString::fromUtf8(c.text));
        EXPECT_FALSE(drag->sourcePaletteID);
        for (const auto& entry : drag->entries)
            EXPECT_TRUE(!entry.id && entry.name.isEmpty());
    }
    const auto legacy = SwatchDrag::fromText(QStringLiteral("rgb(10, 20, 30)"));
    EXPECT_EQ(legacy->entries[0].color.hex(), "0a141e");

    // Nothing is set in the drag's own format here, so reading falls back to the text.
    QMimeData plain;
    plain.setText(QStringLiteral("red; blue"));
    const auto fromText = SwatchDrag::fromMimeData(plain);
    ASSERT_TRUE(fromText);
    EXPECT_EQ(fromText->entries.size(), 2);
}

// The fixture supplies the state that render() takes; layout() is called before makeState() and
// works without it.
class SwatchDragPreviewTest : public appstatetest::AppStateTest {};

TEST_F(SwatchDragPreviewTest, OneColourLeansAloneAndNineShowFourTilesAndTheFullCount) {
    const auto one = SwatchDragPreview::layout(1);
    ASSERT_EQ(one.tiles.size(), 1);
    EXPECT_EQ(one.tiles[0].angle, -4);
    EXPECT_FALSE(one.badge);
    // 40 for the tile plus 16 of padding, the same sum as for nine below without the further
    // tiles.
    EXPECT_EQ(one.size, QSizeF(56, 56));

    const auto nine = SwatchDragPreview::layout(9);
    ASSERT_EQ(nine.tiles.size(), 4);
    EXPECT_EQ(nine.tiles[3].angle, 8);
    EXPECT_EQ(nine.tiles[1].rect.left() - nine.tiles[0].rect.left(), 18)
        << "each tile overlaps the last by 22";
    EXPECT_EQ(nine.badge, "9");
    EXPECT_EQ(nine.size, QSizeF(40 + 3 * 18 + 16, 56));

    makeState();
    QPalette palette = QApplication::palette();
    // A fixed highlight makes the badge's colour known whatever the desktop theme.
    palette.setColor(QPalette::Highlight, QColor(0, 0, 255));
    const QImage single =
        SwatchDragPreview::render(*state, {ColorValue::sRGB8(255, 0, 0)}, palette).toImage();
    // (28, 28) is the middle of the 56 by 56 picture, covered by the tile however it leans; (1, 1)
    // lies in the transparent padding.
    EXPECT_EQ(single.pixelColor(28, 28), QColor(255, 0, 0));
    EXPECT_EQ(single.pixelColor(1, 1).alpha(), 0);

    QList<ColorValue> colors;
    for (int i = 0; i < 9; ++i)
        colors.append(ColorValue::sRGB8(0, 200, 0));
    // At a pixel ratio of 2 the 110 by 56 layout becomes 220 by 112 device pixels.
    const QPixmap many = SwatchDragPreview::render(*state, colors, palette, 2);
    EXPECT_EQ(many.size(), QSize(220, 112));
    // The image is sampled in device pixels: x 210, y 14 is 5 from the right edge and 7 from the
    // top in layout units.
    const QImage image = many.toImage();
    // The badge sits in the top-right padding: blue capsule near the corner.
    EXPECT_EQ(image.pixelColor(image.width() - 10, 14), QColor(0, 0, 255));
    single.save(testing::artifactPath("swatch-drag-preview-1.png"));
    image.save(testing::artifactPath("swatch-drag-preview-9.png"));
}

} // namespace
} // namespace tessik
