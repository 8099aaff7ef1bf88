#include "Tokens/TokenImporter.h"

#include "Color/CSSColorParser.h"
#include "Palettes/NameBound.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>

namespace tessik {
namespace {

using TokenImporter::Kind;

QString fixture(const char* name) {
    QFile f(QStringLiteral(TESSIK_TEST_DATA_DIR "/tokens/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// "name=rrggbb" per token, the readable form of a result.
QStringList summary(const QList<DesignToken>& tokens) {
    QStringList out;
    for (const DesignToken& t : tokens)
        out.append(t.name + u'=' + t.color.hex());
    return out;
}

TEST(TokenImporter, KindRawValues) {
    EXPECT_EQ(TokenImporter::toRawValue(Kind::auto_), "auto");
    EXPECT_EQ(TokenImporter::kindFromRawValue("tokensJSON"), Kind::tokensJSON);
    EXPECT_EQ(TokenImporter::kindFromRawValue("css"), Kind::css);
    EXPECT_FALSE(TokenImporter::kindFromRawValue("JSON"));
    EXPECT_EQ(TokenImporter::allKinds(), (std::array<Kind, 3>{Kind::auto_, Kind::css, Kind::tokensJSON}));
}

TEST(TokenImporter, StylesheetDeclarations) {
    const QList<DesignToken> tokens = TokenImporter::importTokens(fixture("cascade.css"), "Web", Kind::auto_);
    // In text order. A comment counts; the first declaration of --a that parses
    // wins, while var(--a) takes the last declared value; a var() chain is
    // followed once; a fallback names nothing; a declaration without ";" is
    // not found.
    EXPECT_EQ(summary(tokens),
              (QStringList{"--commented=00ff00", "--a=ff0000", "--b=0000ff", "--chain-2=ffffff",
                           "--chain-3=ffffff", "--spaced=123456", "--media=008000"}));
    for (const DesignToken& t : tokens)
        EXPECT_EQ(t.set, "Web");
}

TEST(TokenImporter, StylesheetEdgeCases) {
    const std::pair<const char*, QStringList> cases[] = {
        {"--a: #fff", {}},                 // no ";"
        {"--a: ;", {}},                    // nothing to parse
        {"--a:\n  #abc;", {"--a=aabbcc"}}, // line breaks before the value
        {"--x: var(  --y  );--y: #010203;", {"--x=010203", "--y=010203"}},
        {"---a: #fff;", {"---a=ffffff"}}, // the name may begin with "-"
        {"--a: #f00; --a: nonsense; --a: #0f0;", {"--a=ff0000"}},
        {"--a: var(--a);", {}},                                    // a reference to itself stays text
        {"--é: #fff; --ok: #000;", {"--é=ffffff", "--ok=000000"}}, // any script
        {"--café-crème: #fff; --東京: #000;", {"--café-crème=ffffff", "--東京=000000"}},
        {"--caf\\e9-cr\\E8me: #fff;", {"--café-crème=ffffff"}}, // escapes are decoded
        {"--caf\\0000e9 x: #fff;", {"--caféx=ffffff"}},         // a space ends a hex escape
        {"--a\\:b: #fff; --c\\ d: #000;", {"--a:b=ffffff", "--c d=000000"}},
        {"--x: var(--caf\\e9);--café: #010203;", {"--x=010203", "--café=010203"}},
        {"--\\31 00: #fff;", {"--100=ffffff"}},
        {"--a\\\n: #fff;", {}},                           // no escape across a line break
        {"--\U0001F3A8: #fff;", {"--\U0001F3A8=ffffff"}}, // beyond the BMP
        {"--a\u00a0: #fff;", {"--a=ffffff"}},             // Unicode white space
        {"a { --x: #fff }", {}},
    };
    for (const auto& [css, expected] : cases)
        EXPECT_EQ(summary(TokenImporter::parseCSS(QString::fromUtf8(css), "S")), expected) << css;
}

// The declaration scanner stands in for the pattern
// --(NAME)\s*:\s*([^;{}]+);  with NAME the characters and escapes CSS takes
// for a name — this reads random text both ways.
QString unescapedWithThePattern(QString name) {
    static const QRegularExpression escape(
        QStringLiteral("\\\\(?:([0-9A-Fa-f]{1,6})(?:\r\n|[ \t\n\r\f])?|([^\n\r\f]))"));
    QString out;
    qsizetype at = 0;
    for (auto it = escape.globalMatch(name); it.hasNext();) {
        const auto m = it.next();
        out += name.mid(at, m.capturedStart() - at);
        if (m.capturedLength(1) > 0) {
            char32_t code = m.captured(1).toUInt(nullptr, 16);
            if (code == 0 || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) code = 0xfffd;
            out += QString::fromUcs4(&code, 1);
        } else {
            out += m.captured(2);
        }
        at = m.capturedEnd();
    }
    return out + name.mid(at);
}

QList<DesignToken> parseCSSWithThePattern(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("--((?:[A-Za-z0-9_-]|[^\\x00-\\x7F\\s]|\\\\[0-9A-Fa-f]{1,6}(?:\r\n|[ \t\n\r\f])?|"
                       "\\\\[^\n\r\f0-9A-Fa-f])+)\\s*:\\s*([^;{}]+);"),
        QRegularExpression::UseUnicodePropertiesOption);
    QList<std::pair<QString, QString>> declarations;
    QHash<QString, QString> table;
    auto trim = [](QString s) {
        while (!s.isEmpty() && (s.front() == u' ' || s.front() == u'\t'))
            s.remove(0, 1);
        while (!s.isEmpty() && (s.back() == u' ' || s.back() == u'\t'))
            s.chop(1);
        return s;
    };
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        declarations.append({unescapedWithThePattern(m.captured(1)), trim(m.captured(2))});
        table.insert(declarations.back().first, declarations.back().second);
    }
    QList<DesignToken> tokens;
    QSet<QString> seen;
    for (auto [name, value] : declarations) {
        if (value.startsWith("var(")) {
            const QString inner = trim(value.mid(4, value.size() - 5));
            if (inner.startsWith("--") && table.contains(unescapedWithThePattern(inner.mid(2))))
                value = table.value(unescapedWithThePattern(inner.mid(2)));
        }
        const auto color = CSSColorParser::parse(value);
        if (!color || seen.contains(name)) continue;
        seen.insert(name);
        tokens.append(DesignToken("--" + name, *color, "S"));
    }
    return tokens;
}

TEST(TokenImporter, ScannerAgreesWithThePatternOnRandomText) {
    // Noise, and pieces of declarations that the noise may cut or join.
    const QStringList pieces = {"--",
                                "-",
                                "a",
                                "Z9",
                                "_",
                                ":",
                                ";",
                                "{",
                                "}",
                                " ",
                                "\t",
                                "\n",
                                "#fff",
                                "red",
                                "#0a0b0c",
                                "var(",
                                ")",
                                "--a",
                                "/*",
                                "*/",
                                "\u00a0",
                                "\u2028",
                                "\u0085",
                                "é",
                                ",",
                                "rgb(1 2 3)",
                                "\r\n",
                                "--a: #fff;",
                                "--b:red;",
                                "--a : var(--b);",
                                "--c:\n #0a0b0c;",
                                "--d: var(--a, red);",
                                "--b: \u00a0blue\t;",
                                "---e:var(--c);",
                                "\\",
                                "\\e9",
                                "\\31 ",
                                "ü",
                                "--ç: #fff;",
                                "--f\\:g:red;",
                                "\r"};
    QRandomGenerator rng(20250131);
    int withTokens = 0;
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int n = int(rng.bounded(1, 40));
        for (int i = 0; i < n; ++i)
            text += pieces[rng.bounded(pieces.size())];
        const QStringList found = summary(TokenImporter::parseCSS(text, "S"));
        ASSERT_EQ(found, summary(parseCSSWithThePattern(text))) << text.toStdString();
        withTokens += found.isEmpty() ? 0 : 1;
    }
    EXPECT_GT(withTokens, 100); // the comparison is not vacuous
}

TEST(TokenImporter, DesignTokenDocument) {
    const QList<DesignToken> tokens =
        TokenImporter::importTokens(fixture("w3c.tokens.json"), "DS", Kind::auto_);
    // Groups in key order; "$" keys skipped; a dimension is no colour while
    // COLOR is; a token without a type is kept when it resolves; four
    // references resolve, a fifth, a cycle and an unknown name do not; a
    // colour-space object makes its token a group with nothing in it.
    EXPECT_EQ(summary(tokens),
              (QStringList{"color.brand.500=3b82f6", "color.brand.600=3b82f6", "color.brand.loud=ff0000",
                           "color.chain.c1=112233", "color.chain.c2=112233", "color.chain.c3=112233",
                           "color.chain.c4=112233", "color.chain.c5=112233", "color.plain=0a141e"}));
}

TEST(TokenImporter, DesignToolVariables) {
    const QList<DesignToken> tokens =
        TokenImporter::importTokens(fixture("variables.json"), "Figma", Kind::auto_);
    EXPECT_EQ(summary(tokens), (QStringList{"Brand/500=ff8000", "Brand/600=ff8000", "Text/Primary=222222"}));

    const auto palette =
        TokenImporter::palette(fixture("variables.json"), "Figma", QString("/tmp/v.json"), Kind::auto_);
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->sourcePath, QString("/tmp/v.json"));
    ASSERT_EQ(palette->children.size(), 2);
    EXPECT_EQ(palette->children[0].name, "Brand");
    EXPECT_EQ(palette->children[0].swatches[0].name, "Brand/500");
    EXPECT_EQ(palette->children[1].name, "Text");
}

TEST(TokenImporter, ChoosingTheReader) {
    const QString json = "\n  \t {\"color\": {\"brand\": {\"$value\": \"#3b82f6\", \"$type\": \"color\"}}}";
    EXPECT_EQ(summary(TokenImporter::importTokens(json, "S", Kind::auto_)),
              QStringList{"color.brand=3b82f6"});
    const auto p = TokenImporter::palette(json, "Brand", std::nullopt, Kind::auto_);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, "Brand");
    EXPECT_TRUE(p->children.isEmpty());
    ASSERT_EQ(p->swatches.size(), 1);
    EXPECT_EQ(p->swatches[0].name, "color.brand");

    // Text starting with "[" is JSON only, even when it is not JSON.
    EXPECT_TRUE(TokenImporter::importTokens("[ --a: #fff;", "S", Kind::auto_).isEmpty());
    EXPECT_EQ(TokenImporter::importTokens("[ --a: #fff;", "S", Kind::css).size(), 1);
    EXPECT_TRUE(TokenImporter::importTokens(":root { --a: #fff; }", "S", Kind::tokensJSON).isEmpty());
    EXPECT_TRUE(TokenImporter::importTokens("\"#fff\"", "S", Kind::tokensJSON).isEmpty());
    EXPECT_FALSE(TokenImporter::palette("body { color: red }", "S", std::nullopt, Kind::auto_));
}

TEST(TokenImporter, ColourObjects) {
    struct Case {
        const char* json;
        std::array<int, 3> bytes;
        double alpha;
    };
    const Case cases[] = {
        {R"({"r": 255, "g": 128, "b": 0})", {255, 128, 0}, 1},
        {R"({"r": 1, "g": 0.5, "b": 0, "a": 0.5})", {255, 128, 0}, 0.5},
        {R"({"r": 0.2, "g": 0.4, "b": 0.6, "a": 128})", {51, 102, 153}, 128.0 / 255.0},
        {R"({"r": 0.2, "g": 0.4, "b": 0.6, "a": -3})", {51, 102, 153}, 0},
    };
    for (const Case& c : cases) {
        const QString doc = QString(R"({"x": {"$value": %1}})").arg(QString::fromUtf8(c.json));
        const QList<DesignToken> tokens = TokenImporter::parseTokensJSON(doc, "S");
        ASSERT_EQ(tokens.size(), 1) << c.json;
        EXPECT_EQ(tokens[0].color.rgb8(), c.bytes) << c.json;
        EXPECT_DOUBLE_EQ(tokens[0].color.alpha, c.alpha) << c.json;
        EXPECT_EQ(tokens[0].color.source, ColorProfile::sRGB);
    }
    // A negative component keeps its sign through the curve.
    const auto negative =
        TokenImporter::parseTokensJSON(R"({"x": {"$value": {"r": -0.5, "g": 0, "b": 0}}})", "S");
    ASSERT_EQ(negative.size(), 1);
    EXPECT_LT(negative[0].color.lr, -0.2);
    EXPECT_NEAR(negative[0].color.lr, -0.21404114048223255, 1e-12);
}

TEST(TokenImporter, NamesRepeatedAndReferencedByObject) {
    const QString doc = R"([
        {"name": "dup", "value": "not a colour"},
        {"name": "dup", "value": "#ff0000"},
        {"name": "ref", "value": "{dup}"},
        {"name": "alias", "value": {"name": "dup2"}},
        {"name": "dup2", "value": "#00ff00"},
        {"name": "missing", "value": {"name": "nowhere"}},
        {"name": "float", "type": "FLOAT", "value": "#0000ff"},
        {"name": "untyped", "value": "#0000ff", "type": 7}
    ])";
    // The first entry of a name that resolves becomes the token; references go
    // to the first entry of the name.
    EXPECT_EQ(summary(TokenImporter::parseTokensJSON(doc, "S")),
              (QStringList{"dup=ff0000", "alias=00ff00", "dup2=00ff00", "untyped=0000ff"}));
}

TEST(TokenImporter, TokensToAPalette) {
    auto tokens = [](const QStringList& names) {
        QList<DesignToken> list;
        for (const QString& n : names)
            list.append(DesignToken(n, ColorValue::sRGB8(1, 2, 3), "S"));
        return list;
    };
    auto shape = [](const Palette& p) {
        QStringList out;
        for (const Swatch& s : p.swatches)
            out.append(s.name);
        for (const Palette& c : p.children) {
            QStringList names;
            for (const Swatch& s : c.swatches)
                names.append(s.name);
            out.append(c.name + ": " + names.join(u','));
        }
        return out;
    };
    const QUuid id = QUuid::createUuid();
    const std::pair<QStringList, QStringList> cases[] = {
        {{"--a", "x.y", "x.z"}, {"--a", "x: x.y,x.z"}},
        {{"a.b.c", "a.b.d"}, {"a.b.c", "a.b.d"}},
        {{"color.brand.500", "color.neutral.100", "color.brand.600"},
         {"color / brand: color.brand.500,color.brand.600", "color / neutral: color.neutral.100"}},
        {{"Brand/500", "solo", "/lead", "a..b"}, {"solo", "/lead", "Brand: Brand/500", "a: a..b"}},
        {{}, {}},
    };
    for (const auto& [names, expected] : cases) {
        const Palette p = TokenImporter::palette(tokens(names), "Set", QString("/x.css"), id);
        EXPECT_EQ(shape(p), expected) << names.join(u' ').toStdString();
        EXPECT_EQ(p.id, id);
        EXPECT_EQ(p.sourcePath, QString("/x.css"));
        for (const Palette& c : p.children) {
            EXPECT_FALSE(c.sourcePath.has_value());
            EXPECT_TRUE(c.children.isEmpty());
        }
    }
}

TEST(TokenImporter, StylesheetValuesNeedTheHashForHexadecimal) {
    // CSS has no bare hexadecimal: a font weight or a hue is no colour there.
    const QString css = QStringLiteral(":root { --font-weight: 400; --scheme-h: 221; --z: 0xff0000; "
                                       "--ink: #123; --accent: abcdef; --red: red; }");
    EXPECT_EQ(summary(TokenImporter::importTokens(css, "S", Kind::css)),
              QStringList({"--ink=112233", "--red=ff0000"}));
    // Token JSON values are stylesheet values too: a weight of 700 is no #770000.
    const std::pair<const char*, QStringList> json[] = {
        {R"({"value": "700"})", {}},
        {R"({"weight": {"$value": "700", "$type": "fontWeight"}, "w": {"$value": "400"}})", {}},
        {R"({"a": {"$value": "abcdef"}})", {}},
        {R"({"a": {"$value": "0xff0000"}})", {}},
        {R"({"a": {"value": "123"}})", {}},
        {R"({"a": {"$value": "#abcdef"}})", {"a=abcdef"}},
        {R"({"a": {"$value": "#abc;"}})", {"a=aabbcc"}},
        {R"({"a": {"$value": "Red"}})", {"a=ff0000"}},
        {R"x({"a": {"$value": "rgb(0 0 255)"}})x", {"a=0000ff"}},
        {R"({"a": "#010203", "b": {"$value": "{a}"}})", {"a=010203", "b=010203"}},
        {R"([{"name": "Brand/500", "type": "COLOR", "value": "ff8000"}])", {}},
        {R"([{"name": "Brand/500", "type": "COLOR", "value": "#ff8000"}])", {"Brand/500=ff8000"}},
    };
    for (const auto& [text, expected] : json)
        EXPECT_EQ(summary(TokenImporter::importTokens(QString::fromUtf8(text), "S", Kind::auto_)), expected)
            << text;
}

TEST(TokenImporter, HugeColourComponentsAreNoColour) {
    const QString json = QStringLiteral(
        R"({"huge": {"$value": {"r": 1e300, "g": 0, "b": 0}}, "alpha": {"$value": {"r": 1, "g": 1, "b": 1, "a": 1e300}},
            "fine": {"$value": {"r": 255, "g": 0, "b": 0}}})");
    const QList<DesignToken> tokens = TokenImporter::importTokens(json, "S", Kind::tokensJSON);
    // The alpha is clamped into 0 ... 1 and stays a colour; the component overflows and does not.
    EXPECT_EQ(summary(tokens), QStringList({"alpha=ffffff", "fine=ff0000"}));
    for (const DesignToken& t : tokens)
        EXPECT_TRUE(std::isfinite(t.color.lr) && std::isfinite(t.color.alpha));
}

TEST(TokenImporter, GroupsDeeperThanThePaletteDepthAreLeftOutAndNoted) {
    // 200 levels of long keys with a colour at every level.
    const QString key(1000, u'k');
    QString json = QStringLiteral("\"#ff0000\"");
    for (int level = 200; level >= 1; --level)
        json = QStringLiteral("{\"c\": \"#00ff00\", \"%1%2\": %3}").arg(key).arg(level).arg(json);
    TokenImporter::Notes notes;
    const QList<DesignToken> tokens = TokenImporter::importTokens(json, "S", Kind::auto_, &notes);
    ASSERT_EQ(notes.leftOutDeeperThan, maximumPaletteDepth);
    // The document's own colour and one per group down to the deepest level
    // a palette may have: the document itself is no level.
    ASSERT_EQ(tokens.size(), maximumPaletteDepth + 1);
    qsizetype longest = 0;
    for (const DesignToken& t : tokens)
        longest = std::max(longest, t.name.size());
    EXPECT_LT(longest, maximumPaletteDepth * (key.size() + 5));

    TokenImporter::Notes shallow;
    TokenImporter::importTokens(R"({"a": {"b": "#fff"}})", "S", Kind::auto_, &shallow);
    EXPECT_FALSE(shallow.leftOutDeeperThan);
}

// Style Dictionary writes references to a token's value ("{a.b.value}"); a
// design tool aliases a variable by its id. What still leads nowhere is
// counted by why, once per name left out, for the import's message.
TEST(TokenImporter, ReferencesToValuesAndAliasesAreFollowedAndMissesCounted) {
    const QString styleDictionary = R"({"color": {
        "base": {"red": {"value": "#ff0000"}, "blue": {"$value": "#0000ff"}},
        "text": {"value": "{color.base.red.value}"},
        "link": {"$value": "{color.base.blue.$value}"},
        "size": {"value": "{size.base.value}"},
        "gone": {"value": "{color.base.green.value}"},
        "loop": {"value": "{color.loop.value}"},
        "again": {"value": "{color.gone}"}
    }, "size": {"base": {"value": "16px"}}})";
    TokenImporter::Notes notes;
    EXPECT_EQ(summary(TokenImporter::parseTokensJSON(styleDictionary, "S", &notes)),
              (QStringList{"color.base.blue=0000ff", "color.base.red=ff0000", "color.link=0000ff",
                           "color.text=ff0000"}));
    // gone, loop and again, which refers to gone; a reference to a token that
    // is no colour (a size) is not one left out.
    EXPECT_EQ(notes.unresolvedReferences, 3);
    EXPECT_EQ(notes.unknownAliases, 0);

    const QString figma = R"({"variables": [
        {"id": "VariableID:1:1", "name": "Brand/500", "resolvedType": "COLOR",
         "valuesByMode": {"1:0": {"r": 1, "g": 0.5, "b": 0, "a": 1}}},
        {"id": "VariableID:1:2", "name": "Brand/600", "resolvedType": "COLOR",
         "valuesByMode": {"1:0": {"type": "VARIABLE_ALIAS", "id": "VariableID:1:1"}}},
        {"id": "VariableID:1:3", "name": "Brand/700", "resolvedType": "COLOR",
         "valuesByMode": {"1:0": {"type": "VARIABLE_ALIAS", "id": "VariableID:9:9"}}},
        {"id": "VariableID:1:4", "name": "Brand/800", "resolvedType": "COLOR",
         "valuesByMode": {"1:0": {"type": "VARIABLE_ALIAS", "name": "Other/1"}}},
        {"name": "Brand/900", "resolvedType": "COLOR", "value": {"name": "Nowhere"}},
        {"name": "Brand/700", "resolvedType": "COLOR", "value": "#123456"}
    ]})";
    TokenImporter::Notes figmaNotes;
    EXPECT_EQ(summary(TokenImporter::parseTokensJSON(figma, "S", &figmaNotes)),
              (QStringList{"Brand/500=ff8000", "Brand/600=ff8000", "Brand/700=123456"}));
    // Brand/700 came later under the same name, so only Brand/800 is an
    // unknown alias; Brand/900's reference by name is an unresolved one.
    EXPECT_EQ(figmaNotes.unknownAliases, 1);
    EXPECT_EQ(figmaNotes.unresolvedReferences, 1);
}

// A design tool writes a value per mode. The parsed object sorts its keys as
// text ("10:0" Dark before "9:0" Light), so the mode read is the collection's
// default when the file names it (by the variable's collection id, or around
// the variable), else the first the file writes; the others are named.
TEST(TokenImporter, VariablesWithModesComeInTheirDefaultModeAndTheOthersAreNamed) {
    const std::tuple<QString, QStringList, QString> cases[] = {
        {fixture("modes.json"),
         {"Surface/Background=ffffff", "Surface/Text=000000"},
         "Only the mode Light was read; the modes Dim and Dark were left out."},
        {fixture("modes-first.json"),
         {"Brand/Primary=0000ff", "Brand/Accent=ff0000"},
         "Only the mode Light was read; the mode Dark was left out."},
        // A collection around its variables; modes without names go by id.
        {R"({"collections": [{"defaultModeId": "10:0", "variables": [
             {"name": "A", "resolvedType": "COLOR", "valuesByMode": {"9:0": "#ffffff", "10:0": "#000000"}}]}]})",
         {"A=000000"},
         "Only the mode 10:0 was read; the mode 9:0 was left out."},
        // The file's order is found under keys that need escaping on the way.
        {R"({"meta": {"variables": {"a/b~c\u00e9 \"q\"": {"name": "B", "resolvedType": "COLOR",
             "valuesByMode": {"2:0": "#00ff00", "10:0": "#0000ff", "1:0": "#ff0000"}}}}})",
         {"B=00ff00"},
         "Only the mode 2:0 was read; the modes 10:0 and 1:0 were left out."},
        {R"({"variables": [{"name": "C", "resolvedType": "COLOR", "valuesByMode": {"1:0": "#123456"}}]})",
         {"C=123456"},
         ""},
    };
    for (const auto& [json, expected, note] : cases) {
        TokenImporter::Notes notes;
        EXPECT_EQ(summary(TokenImporter::importTokens(json, "S", Kind::auto_, &notes)), expected)
            << json.toStdString();
        EXPECT_EQ(TokenImporter::describe(notes).toStdString(), note.toStdString());
    }
}

// Collections of a design tool's variables may share names (a Light and a
// Dark collection each with bg): every variable comes in, those of the
// collections that share names under their collection's name, so that each
// collection is a group. An alias by id leads to that id's variable, one by
// collection and name to that collection's variable; only a name repeated
// inside one collection is left out, and the note says so.
TEST(TokenImporter, CollectionsThatShareNamesKeepTheirVariablesApart) {
    const std::tuple<QString, QStringList, QString> cases[] = {
        // Collections by id, as the design tool's own export writes them.
        {fixture("collections.json"),
         {"Light/bg=fafafa", "Light/fg=000000", "Dark/bg=0b0b0b", "Dark/fg=ffffff", "surface=0b0b0b"},
         ""},
        // Collections around their variables; the alias by id reaches past
        // a variable of the same name in the collection that comes first.
        {R"({"collections": [
             {"name": "Light", "variables": [
               {"id": "L", "name": "bg", "resolvedType": "COLOR", "value": "#fafafa"}]},
             {"name": "Dark", "variables": [
               {"id": "D", "name": "bg", "resolvedType": "COLOR", "value": "#0b0b0b"},
               {"name": "surface", "resolvedType": "COLOR", "value": {"type": "VARIABLE_ALIAS", "id": "D"}}]}]})",
         {"Light/bg=fafafa", "Dark/bg=0b0b0b", "Dark/surface=0b0b0b"},
         ""},
        // Modes that list their variables, aliases by collection and name.
        {R"({"collections": [
             {"name": "Light", "modes": [{"name": "Mode 1", "variables": [
               {"name": "bg", "type": "color", "value": "#fafafa"}]}]},
             {"name": "Dark", "modes": [{"name": "Mode 1", "variables": [
               {"name": "surface", "type": "color", "value": {"collection": "Dark", "name": "bg"}},
               {"name": "bg", "type": "color", "value": "#0b0b0b"}]}]}]})",
         {"Light/bg=fafafa", "Dark/surface=0b0b0b", "Dark/bg=0b0b0b"},
         ""},
        // Collections of one name are told apart by number; an alias to a
        // variable that holds no colour is no colour and no miss.
        {R"({"collections": [
             {"name": "Theme", "variables": [{"name": "bg", "resolvedType": "COLOR", "value": "#ffffff"},
               {"id": "F", "name": "gap", "resolvedType": "FLOAT", "value": 4},
               {"name": "odd", "resolvedType": "COLOR", "value": {"type": "VARIABLE_ALIAS", "id": "F"}}]},
             {"name": "Theme", "variables": [{"name": "bg", "resolvedType": "COLOR", "value": "#000000"}]}]})",
         {"Theme/bg=ffffff", "Theme 2/bg=000000"},
         ""},
        // Inside one collection the first of a name wins, and the note says
        // what was left out.
        {R"({"variables": [{"name": "bg", "resolvedType": "COLOR", "value": "#ffffff"},
                            {"name": "bg", "resolvedType": "COLOR", "value": "#000000"},
                            {"name": "bg", "resolvedType": "COLOR", "value": "no colour"}]})",
         {"bg=ffffff"},
         "1 token was left out: 1 variable named like an earlier one of its collection."},
    };
    for (const auto& [json, expected, note] : cases) {
        TokenImporter::Notes notes;
        EXPECT_EQ(
            summary(TokenImporter::importTokens(json, "S", Kind::auto_, &notes)).join(u' ').toStdString(),
            expected.join(u' ').toStdString())
            << json.toStdString();
        EXPECT_EQ(TokenImporter::describe(notes).toStdString(), note.toStdString()) << json.toStdString();
    }
    // Each collection becomes a group of the palette.
    const auto palette =
        TokenImporter::palette(fixture("collections.json"), "Figma", std::nullopt, Kind::auto_);
    ASSERT_TRUE(palette);
    ASSERT_EQ(palette->children.size(), 2);
    EXPECT_EQ(palette->children[0].name, "Light");
    EXPECT_EQ(palette->children[1].name, "Dark");
    ASSERT_EQ(palette->swatches.size(), 1);
    EXPECT_EQ(palette->swatches[0].name, "surface");
}

// A name made to tell variables or collections apart is made last and takes
// no name the file gives: a variable or collection named so keeps its name,
// and the made one is numbered, past the names other variables come in by
// under their collections too. Only a name repeated inside one collection
// is left out; in every form the file may take (collections by id, modes
// that list their variables, collections around their variables, variables
// outside any collection).
TEST(TokenImporter, MadeNamesTakeNoNameTheFileGives) {
    const std::tuple<const char*, QString, QStringList, QString> cases[] = {
        {"collections by id; Dark's repeated bg is the only one left out",
         R"({"meta": {"variableCollections": {
               "C1": {"id": "C1", "name": "Dark", "modes": [{"modeId": "1:0", "name": "Mode 1"}]},
               "C2": {"id": "C2", "name": "Light", "modes": [{"modeId": "2:0", "name": "Mode 1"}]},
               "C3": {"id": "C3", "name": "Semantic", "modes": [{"modeId": "3:0", "name": "Mode 1"}]}},
             "variables": {
               "V1": {"id": "V1", "name": "bg", "resolvedType": "COLOR", "variableCollectionId": "C1",
                      "valuesByMode": {"1:0": "#000000"}},
               "V2": {"id": "V2", "name": "bg", "resolvedType": "COLOR", "variableCollectionId": "C2",
                      "valuesByMode": {"2:0": "#ffffff"}},
               "V3": {"id": "V3", "name": "Dark/bg", "resolvedType": "COLOR", "variableCollectionId": "C3",
                      "valuesByMode": {"3:0": "#ff0000"}},
               "V4": {"id": "V4", "name": "bg", "resolvedType": "COLOR", "variableCollectionId": "C1",
                      "valuesByMode": {"1:0": "#111111"}}}}})",
         {"Dark/bg 2=000000", "Light/bg=ffffff", "Dark/bg=ff0000"},
         "1 token was left out: 1 variable named like an earlier one of its collection."},
        {"modes that list their variables; the one named Dark/bg comes first, an alias by that name reaches "
         "it",
         R"({"collections": [
             {"name": "Semantic", "modes": [{"name": "Mode 1", "variables": [
               {"name": "Dark/bg", "type": "color", "value": "#ff0000"},
               {"name": "link", "type": "color", "value": {"type": "VARIABLE_ALIAS", "name": "Dark/bg"}}]}]},
             {"name": "Dark", "modes": [{"name": "Mode 1", "variables": [
               {"name": "bg", "type": "color", "value": "#000000"}]}]},
             {"name": "Light", "modes": [{"name": "Mode 1", "variables": [
               {"name": "bg", "type": "color", "value": "#ffffff"}]}]}]})",
         {"Dark/bg=ff0000", "link=ff0000", "Dark/bg 2=000000", "Light/bg=ffffff"},
         ""},
        {"a variable outside any collection",
         R"({"variables": [{"name": "Dark/bg", "resolvedType": "COLOR", "value": "#ff0000"}],
             "collections": [
               {"name": "Dark", "variables": [{"name": "bg", "resolvedType": "COLOR", "value": "#000000"}]},
               {"name": "Light", "variables": [{"name": "bg", "resolvedType": "COLOR", "value": "#ffffff"}]}]})",
         {"Dark/bg 2=000000", "Light/bg=ffffff", "Dark/bg=ff0000"},
         ""},
        // Dark's bg is numbered past "Dark/bg", which the file gives, and past
        // "Dark/bg 2", the name Dark's own "bg 2" comes in by after it.
        {"a numbered made name leaves a later one its name; the given name first",
         R"({"collections": [
             {"name": "Semantic", "variables": [{"name": "Dark/bg", "resolvedType": "COLOR", "value": "#ff0000"}]},
             {"name": "Dark", "variables": [{"name": "bg", "resolvedType": "COLOR", "value": "#000001"},
                                            {"name": "bg 2", "resolvedType": "COLOR", "value": "#000002"}]},
             {"name": "Light", "variables": [{"name": "bg", "resolvedType": "COLOR", "value": "#ffffff"}]}]})",
         {"Dark/bg=ff0000", "Dark/bg 3=000001", "Dark/bg 2=000002", "Light/bg=ffffff"},
         ""},
        {"a numbered made name leaves later ones their names; the given name last",
         R"({"collections": [
             {"name": "Dark", "variables": [{"name": "bg", "resolvedType": "COLOR", "value": "#000001"},
                                            {"name": "bg 3", "resolvedType": "COLOR", "value": "#000003"},
                                            {"name": "bg 2", "resolvedType": "COLOR", "value": "#000002"}]},
             {"name": "Light", "variables": [{"name": "bg", "resolvedType": "COLOR", "value": "#ffffff"}]}],
             "variables": [{"name": "Dark/bg", "resolvedType": "COLOR", "value": "#ff0000"}]})",
         {"Dark/bg 4=000001", "Dark/bg 3=000003", "Dark/bg 2=000002", "Light/bg=ffffff", "Dark/bg=ff0000"},
         ""},
        {"two made names alike",
         R"({"collections": [
             {"name": "A", "variables": [{"name": "b/c", "resolvedType": "COLOR", "value": "#000001"}]},
             {"name": "A/b", "variables": [{"name": "c", "resolvedType": "COLOR", "value": "#000002"}]},
             {"name": "X", "variables": [{"name": "b/c", "resolvedType": "COLOR", "value": "#000003"},
                                         {"name": "c", "resolvedType": "COLOR", "value": "#000004"}]}]})",
         {"A/b/c=000001", "A/b/c 2=000002", "X/b/c=000003", "X/c=000004"},
         ""},
        {"a collection keeps its own name",
         R"({"collections": [
             {"name": "Theme", "variables": [{"name": "bg", "resolvedType": "COLOR", "value": "#000001"}]},
             {"name": "Theme", "variables": [{"name": "bg", "resolvedType": "COLOR", "value": "#000002"}]},
             {"name": "Theme 2", "variables": [{"name": "bg", "resolvedType": "COLOR", "value": "#000003"}]}]})",
         {"Theme/bg=000001", "Theme 3/bg=000002", "Theme 2/bg=000003"},
         ""},
        {"a collection keeps its own name, collections by id",
         R"({"meta": {"variableCollections": {
               "C1": {"id": "C1", "name": "Theme", "modes": [{"modeId": "1:0", "name": "Mode 1"}]},
               "C2": {"id": "C2", "name": "Theme", "modes": [{"modeId": "2:0", "name": "Mode 1"}]},
               "C3": {"id": "C3", "name": "Theme 2", "modes": [{"modeId": "3:0", "name": "Mode 1"}]}},
             "variables": {
               "V1": {"name": "bg", "resolvedType": "COLOR", "variableCollectionId": "C3", "value": "#000003"},
               "V2": {"name": "bg", "resolvedType": "COLOR", "variableCollectionId": "C2", "value": "#000002"},
               "V3": {"name": "bg", "resolvedType": "COLOR", "variableCollectionId": "C1", "value": "#000001"}}}})",
         {"Theme 2/bg=000003", "Theme 3/bg=000002", "Theme/bg=000001"},
         ""},
        {"an unnamed collection beside one named Collection",
         R"({"variables": [{"name": "bg", "resolvedType": "COLOR", "value": "#000001"}],
             "collections": [{"name": "Collection",
               "variables": [{"name": "bg", "resolvedType": "COLOR", "value": "#000002"}]}]})",
         {"Collection/bg=000002", "Collection 2/bg=000001"},
         ""},
    };
    for (const auto& [what, json, expected, note] : cases) {
        TokenImporter::Notes notes;
        EXPECT_EQ(
            summary(TokenImporter::importTokens(json, "S", Kind::auto_, &notes)).join(u' ').toStdString(),
            expected.join(u' ').toStdString())
            << what;
        EXPECT_EQ(TokenImporter::describe(notes).toStdString(), note.toStdString()) << what;
    }
    // The palette's groups are the collections, under the names they came in by.
    const auto palette = TokenImporter::palette(std::get<1>(cases[6]), "P", std::nullopt, Kind::auto_);
    ASSERT_TRUE(palette);
    QStringList groups;
    for (const Palette& child : palette->children)
        groups.append(child.name);
    EXPECT_EQ(groups.join(u'|').toStdString(), "Theme|Theme 3|Theme 2");
}

// A design tool's REST export keeps its variables in an object by id, which
// a JSON parser sorts as text ("n01", "n10", "n11", "n02"). They come in as
// their collection lists them ("variableIds"), from where the first of them
// stands in the file, and otherwise in the file's order; the first of a
// repeated name is the first in that order.
TEST(TokenImporter, VariablesByIdComeInTheirCollectionsOrder) {
    const auto rest = [](const QString& collections, const QStringList& variables) {
        QStringList members;
        for (const QString& v : variables) {
            const QStringList f = v.split(u' '); // id, collection, name, hex
            members.append(QStringLiteral(R"("%1": {"id": "%1", "name": "%3", "resolvedType": "COLOR",
                "variableCollectionId": "%2", "valuesByMode": {"m%2": "#%4"}})")
                               .arg(f[0], f[1], f[2], f[3]));
        }
        return QStringLiteral(R"({"status": 200, "meta": {"variableCollections": {%1}, "variables": {%2}}})")
            .arg(collections, members.join(u','));
    };
    const QString listed = R"("A": {"id": "A", "name": "Theme", "defaultModeId": "mA",
        "modes": [{"modeId": "mA", "name": "Light"}], "variableIds": ["n02", "n01", "n12", "n10", "n11"]})";
    const QString unlisted =
        R"("A": {"id": "A", "name": "Theme", "modes": [{"modeId": "mA", "name": "Light"}]})";
    const std::tuple<const char*, QString, QStringList> cases[] = {
        {"in the collection's order",
         rest(listed, {"n01 A c/n01 000001", "n10 A c/n10 000010", "n11 A c/n11 000011", "n12 A c/n12 000012",
                       "n02 A c/n02 000002"}),
         {"c/n02=000002", "c/n01=000001", "c/n12=000012", "c/n10=000010", "c/n11=000011"}},
        {"in the file's order where the collection lists none",
         rest(unlisted,
              {"n12 A c/n12 000012", "n02 A c/n02 000002", "n10 A c/n10 000010", "n01 A c/n01 000001"}),
         {"c/n12=000012", "c/n02=000002", "c/n10=000010", "c/n01=000001"}},
        {"a listed collection from its first variable in the file, the others where they stand",
         rest(R"("A": {"id": "A", "name": "Theme", "modes": [], "variableIds": ["a2", "a1", "b1", "gone"]},
                 "B": {"id": "B", "name": "Brand", "modes": []})",
              {"b2 B brand/b2 0000b2", "a1 A theme/a1 0000a1", "b1 B brand/b1 0000b1", "a3 A theme/a3 0000a3",
               "a2 A theme/a2 0000a2"}),
         {"brand/b2=0000b2", "theme/a2=0000a2", "theme/a1=0000a1", "brand/b1=0000b1", "theme/a3=0000a3"}},
        {"the first of a repeated name in the collection's order is the one read",
         rest(R"("A": {"id": "A", "name": "Theme", "modes": [], "variableIds": ["z", "a"]})",
              {"a A bg 0000aa", "z A bg 0000ff"}),
         {"bg=0000ff"}},
    };
    for (const auto& [what, json, expected] : cases)
        EXPECT_EQ(summary(TokenImporter::importTokens(json, "S", Kind::auto_)).join(u' ').toStdString(),
                  expected.join(u' ').toStdString())
            << what << "\n"
            << json.toStdString();

    // The palette's groups and swatches follow that order.
    const auto palette = TokenImporter::palette(std::get<1>(cases[2]), "P", std::nullopt, Kind::auto_);
    ASSERT_TRUE(palette);
    ASSERT_EQ(palette->children.size(), 2);
    EXPECT_EQ(palette->children[0].name, "brand");
    QStringList theme;
    for (const Swatch& swatch : palette->children[1].swatches)
        theme.append(swatch.name);
    EXPECT_EQ(theme.join(u' ').toStdString(), "theme/a2 theme/a1 theme/a3");
}

// Collections may reuse mode ids ("1:0", "1:1"): a mode's name is the one its
// own collection lists, never another collection's, and a collection that
// names no modes goes by the ids.
TEST(TokenImporter, ModesAreNamedByTheirOwnCollection) {
    const std::tuple<const char*, QString, QStringList, QString> cases[] = {
        {"collections around their variables",
         R"({"collections": [
             {"name": "Theme", "defaultModeId": "1:0",
              "modes": [{"modeId": "1:0", "name": "Light"}, {"modeId": "1:1", "name": "Dark"}],
              "variables": [{"name": "bg", "resolvedType": "COLOR",
                             "valuesByMode": {"1:0": "#ffffff", "1:1": "#000000"}}]},
             {"name": "Brand", "defaultModeId": "1:1",
              "modes": [{"modeId": "1:0", "name": "Day"}, {"modeId": "1:1", "name": "Night"}],
              "variables": [{"name": "accent", "resolvedType": "COLOR",
                             "valuesByMode": {"1:0": "#ff0000", "1:1": "#00ff00"}}]}]})",
         {"bg=ffffff", "accent=00ff00"},
         "In Theme only the mode Light was read; the mode Dark was left out. "
         "In Brand only the mode Night was read; the mode Day was left out."},
        {"collections by id",
         R"({"meta": {"variableCollections": {
               "C1": {"id": "C1", "name": "Theme", "defaultModeId": "1:0",
                      "modes": [{"modeId": "1:0", "name": "Light"}, {"modeId": "1:1", "name": "Dark"}]},
               "C2": {"id": "C2", "name": "Brand", "defaultModeId": "1:1",
                      "modes": [{"modeId": "1:0", "name": "Day"}, {"modeId": "1:1", "name": "Night"}]}},
             "variables": {
               "V1": {"id": "V1", "name": "bg", "resolvedType": "COLOR", "variableCollectionId": "C1",
                      "valuesByMode": {"1:0": "#ffffff", "1:1": "#000000"}},
               "V2": {"id": "V2", "name": "accent", "resolvedType": "COLOR", "variableCollectionId": "C2",
                      "valuesByMode": {"1:0": "#ff0000", "1:1": "#00ff00"}}}}})",
         {"bg=ffffff", "accent=00ff00"},
         "In Theme only the mode Light was read; the mode Dark was left out. "
         "In Brand only the mode Night was read; the mode Day was left out."},
        {"a collection that names no modes",
         R"({"collections": [
             {"name": "Theme", "modes": [{"modeId": "1:0", "name": "Light"}, {"modeId": "1:1", "name": "Dark"}],
              "variables": [{"name": "bg", "resolvedType": "COLOR",
                             "valuesByMode": {"1:0": "#ffffff", "1:1": "#000000"}}]},
             {"name": "Brand", "variables": [{"name": "accent", "resolvedType": "COLOR",
                             "valuesByMode": {"1:0": "#ff0000", "1:1": "#00ff00"}}]}]})",
         {"bg=ffffff", "accent=ff0000"},
         "In Theme only the mode Light was read; the mode Dark was left out. "
         "In Brand only the mode 1:0 was read; the mode 1:1 was left out."},
    };
    for (const auto& [what, json, expected, note] : cases) {
        TokenImporter::Notes notes;
        EXPECT_EQ(summary(TokenImporter::importTokens(json, "S", Kind::auto_, &notes)), expected) << what;
        EXPECT_EQ(TokenImporter::describe(notes).toStdString(), note.toStdString()) << what;
    }
}

// The note names what each collection left out, also when two collections
// read modes of the same names or one collection's modes share a name.
TEST(TokenImporter, TheModesNoteNamesWhatEachCollectionLeftOut) {
    const std::pair<QString, QString> cases[] = {
        {R"({"collections": [
             {"name": "Theme", "defaultModeId": "1:0",
              "modes": [{"modeId": "1:0", "name": "Light"}, {"modeId": "1:1", "name": "Dark"}],
              "variables": [{"name": "bg", "resolvedType": "COLOR",
                             "valuesByMode": {"1:0": "#ffffff", "1:1": "#000000"}}]},
             {"name": "Brand", "defaultModeId": "2:1",
              "modes": [{"modeId": "2:0", "name": "Light"}, {"modeId": "2:1", "name": "Dark"}],
              "variables": [{"name": "accent", "resolvedType": "COLOR",
                             "valuesByMode": {"2:0": "#ff0000", "2:1": "#00ff00"}}]}]})",
         "In Theme only the mode Light was read; the mode Dark was left out. "
         "In Brand only the mode Dark was read; the mode Light was left out."},
        {R"({"collections": [{"name": "Theme",
              "modes": [{"modeId": "1:0", "name": "Default"}, {"modeId": "1:1", "name": "Default"}],
              "variables": [{"name": "bg", "resolvedType": "COLOR",
                             "valuesByMode": {"1:0": "#ffffff", "1:1": "#000000"}}]}]})",
         "Only the mode Default (1:0) was read; the mode Default (1:1) was left out."},
        // Modes that list their variables: the first is read.
        {R"({"collections": [{"name": "Colors", "modes": [
              {"name": "Light", "variables": [{"name": "bg", "type": "color", "value": "#ffffff"}]},
              {"name": "Dark", "variables": [{"name": "bg", "type": "color", "value": "#000000"}]},
              {"name": "Dark", "variables": [{"name": "bg", "type": "color", "value": "#111111"}]}]}]})",
         "Only the mode Light was read; the modes Dark (2) and Dark (3) were left out."},
    };
    for (const auto& [json, note] : cases) {
        TokenImporter::Notes notes;
        const QList<DesignToken> tokens = TokenImporter::importTokens(json, "S", Kind::auto_, &notes);
        EXPECT_FALSE(tokens.isEmpty());
        EXPECT_EQ(TokenImporter::describe(notes).toStdString(), note.toStdString()) << json.toStdString();
    }
    TokenImporter::Notes notes;
    EXPECT_EQ(summary(TokenImporter::importTokens(cases[2].first, "S", Kind::auto_, &notes)),
              QStringList{"bg=ffffff"});
}

// The current W3C format writes a colour as {"colorSpace", "components", …}.
// Such a value is not read; the note says so, also for the tokens that refer
// to one, rather than calling their reference unresolved.
TEST(TokenImporter, ColourSpaceObjectsAreNotReadAndTheNoteSaysSo) {
    TokenImporter::Notes notes;
    EXPECT_TRUE(
        TokenImporter::importTokens(fixture("colour-space.tokens.json"), "S", Kind::auto_, &notes).isEmpty());
    EXPECT_EQ(notes.colourSpaceObjects, 2); // not the one typed as a dimension
    EXPECT_EQ(notes.referencesToColourSpace, 1);
    EXPECT_EQ(notes.unresolvedReferences, 0);
    EXPECT_EQ(
        TokenImporter::describe(notes).toStdString(),
        "3 tokens were left out: 2 written as color-space objects, which are not read, 1 with a reference to "
        "one of them.");

    const QString mixed = R"({"a": {"$value": {"colorSpace": "srgb", "components": [1, 0, 0]}},
        "b": {"$value": "#ff0000"}, "c": {"value": "{a.value}"}, "d": {"value": "{nowhere}"}})";
    TokenImporter::Notes mixedNotes;
    EXPECT_EQ(summary(TokenImporter::importTokens(mixed, "S", Kind::auto_, &mixedNotes)),
              QStringList{"b=ff0000"});
    EXPECT_EQ(
        TokenImporter::describe(mixedNotes).toStdString(),
        "3 tokens were left out: 1 written as a color-space object, which is not read, 1 with a reference to "
        "it, 1 with an unresolved reference.");

    // Nothing of such a token comes in, whichever key holds its value and
    // whatever else the object holds (its "hex" is no token of its own).
    for (const char* key : {"$value", "value"}) {
        const QString json =
            QStringLiteral(R"({"brand": {"%1": {"colorSpace": "srgb", "components": [1, 0, 0],
            "alpha": 1, "hex": "#ff0000"}}, "ink": {"%1": "#000000"}})")
                .arg(QLatin1String(key));
        TokenImporter::Notes notes;
        EXPECT_EQ(summary(TokenImporter::importTokens(json, "S", Kind::auto_, &notes)),
                  QStringList{"ink=000000"})
            << key;
        EXPECT_EQ(TokenImporter::describe(notes).toStdString(),
                  "1 token was left out: 1 written as a color-space object, which is not read.")
            << key;
    }
}

TEST(TokenImporter, NotesAreDescribedForTheUser) {
    TokenImporter::Notes notes;
    EXPECT_EQ(TokenImporter::describe(notes), "");
    notes.unresolvedReferences = 1;
    EXPECT_EQ(TokenImporter::describe(notes), "1 token was left out: 1 with an unresolved reference.");
    notes.unresolvedReferences = 2;
    notes.unknownAliases = 1;
    EXPECT_EQ(
        TokenImporter::describe(notes),
        "3 tokens were left out: 2 with unresolved references, 1 with an alias to an unknown variable.");
    notes = {};
    notes.unknownAliases = 2;
    notes.leftOutDeeperThan = 64;
    EXPECT_EQ(TokenImporter::describe(notes),
              "Groups nested deeper than 64 levels were left out. 2 tokens were "
              "left out: 2 with aliases to unknown variables.");
}

TEST(TokenImporter, NestingThatAddsNoNamesIsNoLevel) {
    // As deep as the JSON parser goes, in arrays and in design-tool wrappers
    // around a token: the names stay short, so the token is read.
    const int deepest = 1020;
    const QString arrays = QString(deepest, u'[') +
                           R"({"a": "#ffffff", "v": {"valuesByMode": {"2:0": "#000000"}, "name": "v"}})" +
                           QString(deepest, u']');
    QString wrappers = R"({"a": "#ffffff", "v": {"valuesByMode": {"2:0": "#000000"}, "name": "v"}})";
    for (int i = 0; i < deepest; ++i)
        wrappers = QStringLiteral("{\"meta\": %1}").arg(wrappers);
    for (const QString& json : {arrays, wrappers}) {
        TokenImporter::Notes notes;
        EXPECT_EQ(summary(TokenImporter::importTokens(json, "S", Kind::auto_, &notes)),
                  (QStringList{"a=ffffff", "v=000000"}));
        EXPECT_EQ(TokenImporter::describe(notes), "");
    }
}

// A token's name is the path of group names down to it, and what the library
// keeps of a name is bounded: a name longer than that is cut as every name
// that enters is, and tokens the cut makes alike are numbered, so none is
// lost. References still go by the whole name the file writes, and names
// within the bound come in as they are.
TEST(TokenImporter, LongNamesAreCutAndNumberedAndReferencesGoByTheWholeName) {
    const qsizetype bound = NameBound::maximumLength;
    const QString g(2000, u'g');
    // "g×2000" for a run of one character longer than 8: a readable result.
    const auto readable = [](const QList<DesignToken>& tokens) {
        QStringList out;
        static const QRegularExpression run(QStringLiteral("(.)\\1{8,}"));
        for (QString line : summary(tokens)) {
            QString shown;
            qsizetype at = 0;
            for (auto it = run.globalMatch(line); it.hasNext();) {
                const auto m = it.next();
                shown += line.mid(at, m.capturedStart() - at) + m.captured(1) + u'x' +
                         QString::number(m.capturedLength());
                at = m.capturedEnd();
            }
            out.append(shown + line.mid(at));
        }
        return out;
    };
    const struct {
        const char* what;
        QString json;
        QStringList tokens;
        int unresolved = 0;
    } cases[] = {
        {"tokens under a long group: cut alike, numbered in order",
         QStringLiteral(R"({"%1": {"a": "#ff0000", "b": "#00ff00", "c": "#0000ff"}})").arg(g),
         {"gx1024=ff0000", "gx1022 2=00ff00", "gx1022 3=0000ff"}},
        {"a reference into the long group by its whole path; none by the cut name",
         QStringLiteral(R"({"%1": {"a": "#ff0000", "b": "#00ff00"}, "r": "{%1.b}", "s": "{%2}",
                            "t": {"$value": "{%1.a}"}})")
             .arg(g, g.left(bound)),
         {"gx1024=ff0000", "gx1022 2=00ff00", "r=00ff00", "t=ff0000"},
         1},
        {"a chain of long groups; a value that repeats a whole name is the same token",
         QStringLiteral(R"({"%1": {"%2": {"x": "#ff0000", "y": ["#00ff00", "#0000ff"]}}})")
             .arg(QString(700, u'a'), QString(700, u'b')),
         {"ax700.bx323=ff0000", "ax700.bx321 2=00ff00"}},
        {"joined alike whatever the groups: one name, the first in the walk",
         QStringLiteral(R"({"%1.x": {"y": "#ff0000"}, "%1": {"x.y": "#00ff00"}, "a.b": {"c": "#0000ff"},
                            "a": {"b.c": "#ffffff"}, "r": "{%1.x.y}"})")
             .arg(g),
         {"a.b.c=ffffff", "gx1024=00ff00", "r=00ff00"}},
        {"up to the bound whole; past it cut, and numbered when it meets a whole name",
         QStringLiteral(R"({"%1": {"a": "#ff0000", "bb": "#00ff00", "b": "#0000ff"}})")
             .arg(QString(bound - 2, u'g')),
         {"gx1022.a=ff0000", "gx1022.b=0000ff", "gx1022 2=00ff00"}},
        {"variables named under long collection names; a reference by collection and name",
         QStringLiteral(R"({"collections": [
            {"name": "%1", "variables": [{"name": "bg", "type": "COLOR", "value": "#ff0000"},
                                         {"name": "fg", "type": "COLOR", "value": "#00ff00"}]},
            {"name": "%2", "variables": [{"name": "bg", "type": "COLOR", "value": "#0000ff"},
                                         {"name": "ref", "type": "COLOR",
                                          "value": {"collection": "%1", "name": "fg"}}]}]})")
             .arg(g, QString(2000, u'h')),
         {"gx1024=ff0000", "gx1022 2=00ff00", "hx1024=0000ff", "hx1022 2=00ff00"}},
        {"short names as they are, line breaks and all",
         QStringLiteral(R"({"color": {"brand": {"500": "#ff0000"}}, "a\nb": "#00ff00"})"),
         {"a\nb=00ff00", "color.brand.500=ff0000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TokenImporter::Notes notes;
        const QList<DesignToken> tokens = TokenImporter::parseTokensJSON(c.json, "S", &notes);
        EXPECT_EQ(readable(tokens), c.tokens);
        EXPECT_EQ(notes.unresolvedReferences, c.unresolved);
        for (const DesignToken& token : tokens)
            EXPECT_LE(token.name.size(), bound);
        // The palette holds every token, and the library's bound finds
        // nothing more to cut or number.
        Palette palette = TokenImporter::palette(tokens, "S", std::nullopt, QUuid::createUuid());
        EXPECT_EQ(NameBound::bound(palette).names, 0u);
        qsizetype swatches = palette.swatches.size();
        for (const Palette& child : palette.children)
            swatches += child.swatches.size();
        EXPECT_EQ(swatches, tokens.size());
    }
}

// Groups whose path is longer than a name is kept stay sub-palettes: the cut
// token names no longer show their groups, the tokens do. Groups that agree
// as far as a name is kept stay apart, numbered; a design tool's variable
// names its groups with "/".
TEST(TokenImporter, GroupsKeepTheirNestingWhateverTheirLength) {
    const QString g(1100, u'g');
    const QString json =
        QStringLiteral(R"({"%1": {"inner": {"a": "#ff0000", "b": "#00ff00"}, "other": {"c": "#0000ff"}},
                                            "short": {"d": "#ffffff"}})")
            .arg(g);
    const QList<DesignToken> tokens = TokenImporter::parseTokensJSON(json, "S", nullptr);
    Palette palette = TokenImporter::palette(tokens, "S", std::nullopt, QUuid::createUuid());
    EXPECT_TRUE(palette.swatches.isEmpty());
    ASSERT_EQ(palette.children.size(), 3);
    EXPECT_EQ(palette.children[0].swatches.size(), 2);
    EXPECT_EQ(palette.children[1].swatches.size(), 1);
    EXPECT_TRUE(palette.children[0].name.startsWith(QString(1000, u'g')));
    EXPECT_NE(palette.children[0].name, palette.children[1].name);
    EXPECT_EQ(palette.children[2].name, "short");
    EXPECT_EQ(NameBound::bound(palette).names, 0u);

    const QString variables = QStringLiteral(R"({"variables": [
        {"name": "%1/x", "type": "COLOR", "value": "#ff0000"},
        {"name": "%1/y", "type": "COLOR", "value": "#00ff00"},
        {"name": "Short/z", "type": "COLOR", "value": "#0000ff"}]})")
                                  .arg(g);
    const Palette fromVariables = TokenImporter::palette(
        TokenImporter::parseTokensJSON(variables, "S", nullptr), "S", std::nullopt, QUuid::createUuid());
    EXPECT_TRUE(fromVariables.swatches.isEmpty());
    ASSERT_EQ(fromVariables.children.size(), 2);
    EXPECT_EQ(fromVariables.children[0].swatches.size(), 2);
    EXPECT_EQ(fromVariables.children[1].name, "Short");
}

} // namespace
} // namespace tessik
