// Our own stylesheet export read back by the stylesheet importer: every swatch
// comes back, whatever the script of its name and however the exporter turns
// names into property names.
#include "Palettes/Exporters.h"
#include "Tokens/TokenImporter.h"

#include <QSet>
#include <gtest/gtest.h>

namespace tessik {
namespace {

// The index moves each channel by its own step, so no two swatches share a colour: 0 gives (10,
// 200, 40) and 17, the last one used here, gives (27, 149, 125). All stay within 0 to 255; green
// would drop below 0 from index 67 on.
Swatch swatch(const QString& name, int i) {
    return Swatch(QUuid::createUuid(), ColorValue::sRGB8(10 + i, 200 - i * 3, 40 + i * 5), name, QString(),
                  QDateTime::currentDateTimeUtc());
}

TEST(CSSExportReimport, NonASCIINamesComeBack) {
    const QStringList ownNames = {"café-crème", "Crème brûlée", "Ñandú", "Straße", "東京",
                                  "Ωmega",      "Plain",        "ἀρχή",  "ça va",  "Ünïcödé 500",
                                  "Ёлка",       "مرحبا",        "한국",  "ﬁne"};
    const QStringList childNames = {"500", "Grün", "ça", "Zoë"};
    QList<Swatch> own;
    // The counter runs on from the palette's own swatches into the child's, so a colour identifies
    // one swatch across both lists.
    int i = 0;
    for (const QString& name : ownNames)
        own.append(swatch(name, i++));
    QList<Swatch> inChild;
    for (const QString& name : childNames)
        inChild.append(swatch(name, i++));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Palette child(QUuid::createUuid(), "Grüne Töne", QString(), inChild, {}, now, now);
    const Palette palette(QUuid::createUuid(), "Café", QString(), own, {child}, now, now);

    const QString css =
        PaletteExporter::text(palette, PaletteExporter::Kind::cssVariables, ColorFormat::hex());
    const QList<DesignToken> tokens = TokenImporter::parseCSS(css, "S");

    // Lists rather than sets, so a lost, doubled or reordered swatch fails the comparison.
    QStringList exported, imported;
    for (const Swatch& s : palette.allSwatches())
        exported.append(s.color.hex());
    QSet<QString> names;
    for (const DesignToken& t : tokens) {
        imported.append(t.color.hex());
        names.insert(t.name);
    }
    EXPECT_EQ(imported, exported) << css.toStdString();
    // Equal colours would not show two swatches exported under one property name; the set drops
    // repeats, so its size would fall below the token count.
    EXPECT_EQ(names.size(), tokens.size()) << "every property keeps a name of its own";
}

} // namespace
} // namespace tessik
