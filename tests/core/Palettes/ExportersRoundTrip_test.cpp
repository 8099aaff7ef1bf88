// Every output of the export sheet, for the palettes other tools choke on
// (names that differ only in a lone surrogate, U+FFFD or a control character,
// names of 70,000 bytes, and the rest of the hostile set), read back by the
// tools that read it: the program's own importers where it has one (CSS,
// Tailwind, design tokens, its own JSON), an independent strict reader for
// the swatch exchange file and the colour list, Python's strict UTF-8 and
// JSON and jq for every text. Each swatch must come back with its colour and,
// where the file names its entries, a name of its own. The compilers read
// the same palettes in ExportNames_test (one run each).

#include "ExportersFixture.h"
#include "HostilePalettes.h"
#include "Palettes/ColorListWriter.h"
#include "Palettes/Exporters.h"
#include "Palettes/NameBound.h"
#include "Palettes/PaletteJSONImport.h"
#include "Palettes/ValidUnicode.h"
#include "Tokens/TokenImporter.h"
#include "support/HexStepsApart.h"

#include <QJsonArray>
#include <QSet>
#include <bit>
#include <gtest/gtest.h>

namespace tessik {
namespace {

using namespace tessik::testing;
using PaletteExporter::Kind;

std::string clipped(const QString& text) {
    return text.size() <= 300 ? text.toStdString() : (text.left(300) + QStringLiteral(" …")).toStdString();
}

QString bigEndianFloat(double component) {
    const quint32 bits = std::bit_cast<quint32>(float(clamped01(component)));
    return QString::number(bits, 16).rightJustified(8, u'0');
}

bool allDistinct(const QStringList& names) {
    return QSet<QString>(names.begin(), names.end()).size() == names.size();
}

// What one output gave back: the colours in file order and the names.
struct Back {
    QStringList hexes;
    QStringList names;
};

// The colours sent, in the order of the tree (the order every output keeps).
// The palette as a reader keeps it from a file of valid text: names and
// notes cut, and names the cut makes equal told apart.
Palette asRead(Palette p) {
    p.name = ValidUnicode::text(p.name);
    for (qsizetype i = 0; i < p.swatches.size(); ++i) {
        Swatch& swatch = p.swatches.mutableAt(i);
        swatch.name = ValidUnicode::text(swatch.name);
        swatch.note = ValidUnicode::text(swatch.note);
    }
    for (Palette& child : p.children)
        child = asRead(child);
    return p;
}

QStringList hexesOf(const Palette& p) {
    QStringList out;
    for (const Swatch& s : p.allSwatches())
        out.append(s.color.hex());
    return out;
}

Back fromTokens(const QList<DesignToken>& tokens) {
    Back back;
    for (const DesignToken& t : tokens) {
        back.hexes.append(t.color.hex());
        back.names.append(t.name);
    }
    return back;
}

QByteArray colorList(const Palette& p) {
    const QList<Swatch> swatches = p.allSwatches();
    QStringList names;
    for (const Swatch& s : swatches)
        names.append(s.displayName());
    const QStringList keys = ColorListWriter::keys(names);
    QList<ColorListWriter::Entry> entries;
    for (qsizetype i = 0; i < swatches.size(); ++i) {
        const RGB c = swatches[i].color.srgb();
        entries.append({keys[i], float(c.r), float(c.g), float(c.b), float(swatches[i].color.alpha)});
    }
    return ColorListWriter::data(p.name, entries);
}

// The independent readers in one Python run (its start is slow here): the
// swatch exchange and colour list readers' output per file, and for a text
// file an empty object when it is strict UTF-8 without a control character
// but tab and line feed (and JSON, for .json). A file a reader refuses gets
// {"error": why}.
QJsonObject readAll(const QStringList& paths) {
    const ProcessResult r = python(
        QStringList{QStringLiteral("-c"),
                    QStringLiteral("import json, subprocess, sys\n"
                                   "readers = {'.ase': sys.argv[1], '.clr': sys.argv[2]}\n"
                                   "out = {}\n"
                                   "for path in sys.argv[3:]:\n"
                                   "    ext = path[path.rfind('.'):]\n"
                                   "    if ext in readers:\n"
                                   "        r = subprocess.run([sys.executable, readers[ext], path],\n"
                                   "                           capture_output=True)\n"
                                   "        out[path] = json.loads(r.stdout) if r.returncode == 0 else "
                                   "{'error': r.stderr.decode(errors='replace')}\n"
                                   "        continue\n"
                                   "    try:\n"
                                   "        text = open(path, encoding='utf-8', errors='strict').read()\n"
                                   "        if any(ord(c) < 0x20 and c not in '\\t\\n' for c in text):\n"
                                   "            raise ValueError('a control character')\n"
                                   "        if ext == '.json':\n"
                                   "            json.loads(text)\n"
                                   "        out[path] = {}\n"
                                   "    except Exception as e:\n"
                                   "        out[path] = {'error': str(e)}\n"
                                   "json.dump(out, sys.stdout)\n"),
                    exportDataDir() + "/read_ase.py", exportDataDir() + "/read_color_list.py"} +
        paths);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out).object();
}

void expectSwatchExchange(const QJsonObject& read, const QList<Swatch>& swatches, const std::string& label) {
    ASSERT_FALSE(read.contains("error")) << label << " " << read.value("error").toString().toStdString();
    QList<QJsonObject> colors;
    for (const QJsonValue b : read.value("blocks").toArray())
        if (b.toObject().value("type") == "color") colors.append(b.toObject());
    ASSERT_EQ(colors.size(), swatches.size()) << label;
    for (qsizetype i = 0; i < colors.size(); ++i) {
        const RGB c = swatches[i].color.srgb();
        const QStringList want = {bigEndianFloat(c.r), bigEndianFloat(c.g), bigEndianFloat(c.b)};
        QStringList values;
        for (const QJsonValue v : colors[i].value("values").toArray())
            values.append(v.toString());
        EXPECT_EQ(values, want) << label << " " << i;
        // The user's name, mended, without control characters and cut to
        // what the count holds.
        const QString name = colors[i].value("name").toString();
        EXPECT_LE(name.size(), 65534) << label << " " << i;
        EXPECT_TRUE(
            ValidUnicode::withoutNameControls(ValidUnicode::text(swatches[i].displayName())).startsWith(name))
            << label << " " << i;
    }
}

void expectColorList(const QJsonObject& read, const QList<Swatch>& swatches, const std::string& label) {
    ASSERT_FALSE(read.contains("error")) << label << " " << read.value("error").toString().toStdString();
    const QJsonArray entries = read.value("entries").toArray();
    ASSERT_EQ(entries.size(), swatches.size()) << label;
    QStringList keys;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries[i].toObject();
        keys.append(entry.value("key").toString());
        const RGB c = swatches[i].color.srgb();
        const QJsonArray components = entry.value("components").toArray();
        ASSERT_EQ(components.size(), 4) << label;
        const float want[] = {float(c.r), float(c.g), float(c.b), float(swatches[i].color.alpha)};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(float(components[k].toDouble()), want[k]) << label << " " << i << " " << k;
    }
    // A colour list keeps one colour per key.
    EXPECT_TRUE(allDistinct(keys)) << label;
}

TEST(ExportersRoundTrip, EverySwatchComesBackFromEveryOutput) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ColorFormat& hex = ColorFormat::hex();
    const QList<Palette> palettes = hostilePalettes();
    QStringList files;              // every file written, for the strict readers
    QStringList jsonFiles;          // and for jq
    QList<QStringList> binaryFiles; // per palette: its .ase and .clr
    int n = 0;
    for (const Palette& p : palettes) {
        const std::string palette = clipped(p.name);
        const QStringList sent = hexesOf(p);
        const QList<Swatch> swatches = p.allSwatches();
        binaryFiles.append(QStringList());

        for (Kind kind : PaletteExporter::allKinds()) {
            const std::string label = palette + " " + PaletteExporter::toRawValue(kind).toStdString();
            const QByteArray bytes = PaletteExporter::export_(p, kind, hex);
            const QString path =
                dir.filePath(QStringLiteral("%1.%2").arg(++n).arg(PaletteExporter::fileExtension(kind)));
            ASSERT_TRUE(writeFile(path, bytes)) << label;
            files.append(path);
            if (kind == Kind::ase) binaryFiles.last().append(path);
            if (path.endsWith(QLatin1String(".json"))) jsonFiles.append(path);
            const QString text = QString::fromUtf8(bytes);

            switch (kind) {
            case Kind::cssVariables:
            case Kind::tailwindV4: {
                const Back back =
                    fromTokens(TokenImporter::importTokens(text, "S", TokenImporter::Kind::auto_));
                ASSERT_EQ(back.hexes.size(), sent.size()) << label;
                // Tailwind's OKLCH may move a channel by one step of 255.
                for (qsizetype i = 0; i < sent.size(); ++i)
                    EXPECT_LE(stepsApart(back.hexes[i], sent[i]), kind == Kind::tailwindV4 ? 1 : 0)
                        << label << " " << i;
                EXPECT_TRUE(allDistinct(back.names)) << label;
                break;
            }
            case Kind::figmaTokens: {
                const Back back = fromTokens(TokenImporter::parseTokensJSON(text, "S"));
                QStringList got = back.hexes, want = sent;
                std::sort(got.begin(), got.end());
                std::sort(want.begin(), want.end());
                EXPECT_EQ(got, want) << label;
                EXPECT_TRUE(allDistinct(back.names)) << label;
                break;
            }
            case Kind::json: {
                const auto own = PaletteJSONImport::read(text, QDateTime::currentDateTimeUtc());
                ASSERT_TRUE(own.palette) << label;
                EXPECT_EQ(hexesOf(*own.palette), sent) << label;
                // The names are the user's own, as valid text, up to the
                // length any name read may have; two the cut makes equal are
                // told apart.
                Palette kept = asRead(p);
                NameBound::bound(kept);
                const QList<Swatch> back = own.palette->allSwatches();
                const QList<Swatch> want = kept.allSwatches();
                for (qsizetype i = 0; i < back.size() && i < want.size(); ++i)
                    EXPECT_TRUE(back[i].name == want[i].name) << label << " " << i;
                break;
            }
            case Kind::plainText: {
                const QStringList lines = text.split(u'\n');
                ASSERT_EQ(lines.size(), sent.size() + 2) << label; // the name first, a line feed last
                for (qsizetype i = 0; i < sent.size(); ++i)
                    EXPECT_TRUE(lines[i + 1].startsWith(u'#' + sent[i], Qt::CaseInsensitive))
                        << label << " " << i;
                break;
            }
            default:
                break; // ASE below; the code kinds' compilers read them in ExportNames_test
            }
        }
        // The outputs that use a copy format, with a template full of controls.
        for (Kind kind : {Kind::cssVariables, Kind::scssVariables, Kind::plainText}) {
            const QString path =
                dir.filePath(QStringLiteral("%1.%2").arg(++n).arg(PaletteExporter::fileExtension(kind)));
            ASSERT_TRUE(writeFile(path, PaletteExporter::export_(p, kind, hostileFormat())));
            files.append(path);
        }
        const QString clr = dir.filePath(QStringLiteral("%1.clr").arg(++n));
        ASSERT_TRUE(writeFile(clr, colorList(p)));
        files.append(clr);
        binaryFiles.last().append(clr);
    }

    const QJsonObject read = readAll(files);
    for (const QString& path : files) {
        if (!path.endsWith(QLatin1String(".ase")) && !path.endsWith(QLatin1String(".clr"))) {
            EXPECT_EQ(read.value(path).toObject(), QJsonObject()) << path.toStdString();
        }
    }
    for (qsizetype i = 0; i < palettes.size(); ++i) {
        const std::string palette = clipped(palettes[i].name);
        expectSwatchExchange(read.value(binaryFiles[i][0]).toObject(), palettes[i].allSwatches(),
                             palette + " ase");
        expectColorList(read.value(binaryFiles[i][1]).toObject(), palettes[i].allSwatches(),
                        palette + " clr");
    }

    const QString jq = QStandardPaths::findExecutable(QStringLiteral("jq"));
    if (jq.isEmpty())
        GTEST_SKIP() << "jq is not installed (scripts/install-deps --tests); the other readers passed";
    for (const QString& path : jsonFiles) {
        QProcess process;
        process.start(jq, {QStringLiteral("empty"), path});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0)
            << path.toStdString() << " " << process.readAllStandardError().toStdString();
    }
}

// Names that differ only where they were broken come back apart in every
// output that names its entries, and the mended names are what the files
// hold: the colour list keeps one colour per key.
TEST(ExportersRoundTrip, NamesDifferingOnlyInBrokenHalvesStayApart) {
    const QString mark = QString(QChar(QChar::ReplacementCharacter));
    const Palette p = tree("P", {"Ink" + unit(0xd800), "Ink" + unit(0xdc00), "Ink" + mark});
    const auto names = [&](Kind kind, const QString& start, const QString& end) {
        QStringList out;
        for (const QString& line : PaletteExporter::text(p, kind, ColorFormat::hex()).split(u'\n'))
            if (line.startsWith(start))
                out.append(line.mid(start.size(), line.indexOf(end, start.size()) - start.size()));
        return out;
    };
    EXPECT_EQ(names(Kind::cssVariables, "  --", ":"), (QStringList{"ink", "ink-2", "ink-3"}));
    EXPECT_EQ(names(Kind::composeKotlin, "val ", " "), (QStringList{"Ink", "Ink_2", "Ink_3"}));

    QStringList displayNames;
    for (const Swatch& s : p.allSwatches())
        displayNames.append(s.displayName());
    EXPECT_EQ(ColorListWriter::keys(displayNames),
              (QStringList{"Ink" + mark, "Ink" + mark + " 2", "Ink" + mark + " 3"}));
    // A key already taken by a mended name is counted past.
    EXPECT_EQ(ColorListWriter::keys({"Ink" + mark + " 2", "Ink" + unit(0xd800), "Ink" + unit(0xdc00)}),
              (QStringList{"Ink" + mark + " 2", "Ink" + mark, "Ink" + mark + " 3"}));
}

// A user's format template with a NUL, other controls, DEL, C1 and a line break:
// the colour text keeps to the rule of names in every output that uses the
// format (U+FFFD, a space for a line break; U+FFFE stays), and the Sass
// file writes its U+FFFD as the substitute picture, which Dart Sass takes.
TEST(ExportersRoundTrip, TemplateTextKeepsToTheRuleOfNames) {
    const QString template_ =
        QStringLiteral("#{hex}") + QChar(0) + "\x01\t\x7f\u0090\ufffe" + unit(0xdc00) + "\r\nend";
    const ColorFormat format(QStringLiteral("custom-nul"), QStringLiteral("NUL"), template_, QString(),
                             false);
    const Palette p = tree("P", {"Ink"});
    const QString hex = p.swatches.at(0).color.hex();
    const QString value = u'#' + hex + QString::fromUtf8("\uFFFD\uFFFD\t\uFFFD\uFFFD\uFFFE\uFFFD  end");
    QString sassValue = value;
    sassValue.replace(QChar(QChar::ReplacementCharacter), QChar(0x241A));
    const struct {
        Kind kind;
        QString line;
    } cases[] = {
        {Kind::cssVariables, "  --ink: " + value + ";"},
        {Kind::scssVariables, "$ink: " + sassValue + ";"},
        {Kind::plainText, value + "  Ink"},
    };
    for (const auto& c : cases) {
        const QStringList lines = PaletteExporter::text(p, c.kind, format).split(u'\n');
        EXPECT_TRUE(lines.contains(c.line)) << PaletteExporter::toRawValue(c.kind).toStdString() << "\n"
                                            << lines.join(u'\n').toStdString();
    }
    EXPECT_FALSE(
        PaletteExporter::text(p, Kind::scssVariables, format).contains(QChar(QChar::ReplacementCharacter)));
}

} // namespace
} // namespace tessik
