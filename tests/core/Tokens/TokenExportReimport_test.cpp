// Our own exports read back by our own importers: a palette whose groups and
// swatches are named like the keys design-tool exports wrap their variables
// in ("meta", "variables", "modes", "collections") comes back whole, every
// swatch with its colour.
#include "Palettes/Exporters.h"
#include "Palettes/PaletteJSONImport.h"
#include "Tokens/TokenImporter.h"
#include "support/HexStepsApart.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace tessik {
namespace {

using namespace tessik::testing;
using PaletteExporter::Kind;

Palette tree(const QString& name, const QStringList& swatches, const QList<Palette>& children = {}) {
    static int n = 0;
    QList<Swatch> list;
    for (const QString& s : swatches) {
        ++n;
        list.append(Swatch(QUuid::createUuid(), ColorValue::sRGB8(n * 37 % 256, n * 91 % 256, n * 53 % 256),
                           s, QString(), QDateTime::currentDateTimeUtc()));
    }
    return Palette(QUuid::createUuid(), name, QString(), list, children, QDateTime::currentDateTimeUtc(),
                   QDateTime::currentDateTimeUtc());
}

QStringList sortedHexes(QStringList hexes) {
    std::sort(hexes.begin(), hexes.end());
    return hexes;
}

TEST(TokenExportReimport, GroupsNamedLikeWrapperKeysComeBackWhole) {
    const QStringList wrappers = {"meta", "variables", "modes", "collections"};
    QList<Palette> children;
    for (const QString& w : wrappers)
        children.append(tree(w, {"Red", "meta", "modes"}, {tree(w, {"Red", "variables"})}));
    Palette palette = tree("Brand", {"Red", "meta", "Variables", "collections"}, children);
    palette.swatches.mutableAt(0).color = ColorValue::sRGB8(255, 0, 0);
    // A top-level palette named like one of them too.
    const Palette namedMeta = tree("meta", {"Red", "modes"}, {tree("variables", {"Red"})});

    for (const Palette& p : {palette, namedMeta}) {
        QStringList sent;
        for (const Swatch& s : p.allSwatches())
            sent.append(s.color.hex());

        // The kinds our importers read. The stylesheets keep the swatches'
        // order; Tailwind's OKLCH may move a channel by one step of 255.
        for (const Kind kind : {Kind::cssVariables, Kind::tailwindV4, Kind::figmaTokens}) {
            const std::string label =
                p.name.toStdString() + " " + PaletteExporter::toRawValue(kind).toStdString();
            const QString text = PaletteExporter::text(p, kind, ColorFormat::hex());
            const QList<DesignToken> tokens =
                TokenImporter::importTokens(text, "S", TokenImporter::Kind::auto_);
            QStringList back;
            QSet<QString> names;
            for (const DesignToken& t : tokens) {
                back.append(t.color.hex());
                names.insert(t.name);
            }
            EXPECT_EQ(names.size(), tokens.size()) << label;
            ASSERT_EQ(back.size(), sent.size()) << label << "\n" << text.toStdString();
            if (kind == Kind::figmaTokens) {
                EXPECT_EQ(sortedHexes(back).join(u' '), sortedHexes(sent).join(u' ')) << label;
                continue;
            }
            for (qsizetype i = 0; i < sent.size(); ++i)
                EXPECT_LE(stepsApart(back[i], sent[i]), kind == Kind::tailwindV4 ? 1 : 0)
                    << label << " " << back[i].toStdString() << " " << sent[i].toStdString();
        }
        const auto own = PaletteJSONImport::read(PaletteExporter::text(p, Kind::json, ColorFormat::hex()),
                                                 QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(own.palette) << p.name.toStdString();
        QStringList back;
        for (const Swatch& s : own.palette->allSwatches())
            back.append(s.color.hex());
        EXPECT_EQ(back, sent) << p.name.toStdString();
    }

    // The wrapper names stay groups of the path, marked as reserved words are.
    const QString tokens = PaletteExporter::text(palette, Kind::figmaTokens, ColorFormat::hex());
    QHash<QString, QString> read;
    for (const DesignToken& t : TokenImporter::parseTokensJSON(tokens, "S"))
        read.insert(t.name, t.color.hex());
    // A sub-palette named like a swatch beside it is kept beside it ("-2").
    for (const char* name : {"Brand.red", "Brand.meta_", "Brand.meta_-2.red", "Brand.meta_-2.meta_-2.red",
                             "Brand.modes_.modes_", "Brand.collections_-2.collections_.variables_"})
        EXPECT_TRUE(read.contains(QString::fromLatin1(name)))
            << name << "\n"
            << QStringList(read.keys()).join(u' ').toStdString();
    EXPECT_EQ(read.value("Brand.red"), "ff0000");
}

// The export wraps the tree in the palette's name and each colour in a token
// object; neither is a level of the palette. So a palette as deep as the
// library allows comes back whole: every swatch, named down its whole path,
// in a group that names the palettes above it, and nothing noted.
TEST(TokenExportReimport, APaletteAsDeepAsTheLibraryAllowsComesBackWhole) {
    for (const int depth : {maximumPaletteDepth - 1, maximumPaletteDepth, maximumPaletteDepth + 1}) {
        Palette deepest = tree(QStringLiteral("L%1").arg(depth), {QStringLiteral("s%1").arg(depth)});
        for (int level = depth - 1; level >= 1; --level)
            deepest = tree(QStringLiteral("L%1").arg(level), {QStringLiteral("s%1").arg(level)}, {deepest});
        ASSERT_EQ(deepest.levels(), depth);

        const QString text = PaletteExporter::text(deepest, Kind::figmaTokens, ColorFormat::hex());
        TokenImporter::Notes notes;
        const auto back =
            TokenImporter::palette(text, "Deep", QString("/x.json"), TokenImporter::Kind::auto_, &notes);
        ASSERT_TRUE(back) << depth;

        // What the file holds, level by level: L1.L2.s2 in the group L1 / L2.
        QHash<QString, std::pair<QString, QString>> sent; // swatch name -> group, colour
        QStringList above;
        const Palette* palette = &deepest;
        for (int level = 1; level <= depth; ++level) {
            above.append(palette->name);
            sent.insert(above.join(u'.') + u'.' + palette->swatches[0].name,
                        {above.join(QStringLiteral(" / ")), palette->swatches[0].color.hex()});
            palette = palette->children.isEmpty() ? nullptr : &palette->children[0];
        }
        QHash<QString, std::pair<QString, QString>> read;
        for (const Palette& group : back->children)
            for (const Swatch& s : group.swatches)
                read.insert(s.name, {group.name, s.color.hex()});
        EXPECT_TRUE(back->swatches.isEmpty()) << depth;

        // One level more than a palette may have: only that level is left
        // out, and said.
        if (depth > maximumPaletteDepth)
            sent.remove(above.join(u'.') + u'.' + QStringLiteral("s%1").arg(depth));
        QStringList wrong;
        for (auto it = sent.cbegin(); it != sent.cend(); ++it)
            if (read.value(it.key()) != it.value()) wrong.append(it.key().section(u'.', -1));
        EXPECT_TRUE(wrong.isEmpty()) << depth
                                     << " levels, not back as sent: " << wrong.join(u' ').toStdString();
        EXPECT_EQ(read.size(), sent.size()) << depth;
        EXPECT_EQ(TokenImporter::describe(notes).toStdString(),
                  depth > maximumPaletteDepth ? "Groups nested deeper than 64 levels were left out." : "");
    }
}

} // namespace
} // namespace tessik
