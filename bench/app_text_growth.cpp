// How the time of every reader of outside text grows with what arrived: the
// website fetch's decoding and scans (TextEncoding, WebsiteScan, the whole
// StylesheetCrawl over an in-memory HTTP client), the colour census with
// its var() resolution and the ranking of what it counted, the
// custom-property scan, the token importer (CSS
// and JSON), the palette readers (PaletteFileReader, JSONCoding with
// Palette::fromJSON, PaletteJSONImport) and the CSS colour parser. Each
// entry runs over a table of input shapes, plain and hostile, at doubling
// sizes from 16 KiB to 1 MiB, and Google Benchmark fits the order of growth
// (the _BigO and _RMS rows): every one should come out N (or N lgN); a
// shape that reads its text again for each piece of it comes out N^2. The
// ctest check text_growth (judge_text_growth.py) fails on such a row by a
// rule of its own that one disturbed size does not sway.
//
// Run by hand, a part at a time if need be:
//   build/bench/bench_app_text_growth --benchmark_filter='^Census/'
// A quadratic shape at 1 MiB takes minutes; TESSIK_TEXT_GROWTH_MAX_KIB
// lowers the largest size (e.g. 256).

#include "Color/CSSColorParser.h"
#include "Extract/StylesheetCrawl.h"
#include "Extract/WebsiteScan.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/PaletteFileReader.h"
#include "Palettes/PaletteJSONImport.h"
#include "Tokens/CSSColorCensus.h"
#include "Tokens/CustomPropertyScan.h"
#include "Tokens/TextEncoding.h"
#include "Tokens/TokenImporter.h"

#include "support/BenchCoreApplication.h"

#include <QEventLoop>
#include <QHash>
#include <QMetaObject>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <malloc.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tessik;

namespace {

constexpr qsizetype smallest = 16 * 1024;

qsizetype largest() {
    static const qsizetype size = [] {
        const char* kib = std::getenv("TESSIK_TEXT_GROWTH_MAX_KIB");
        const qsizetype asked = kib ? qsizetype(std::atoll(kib)) * 1024 : 0;
        return asked >= smallest ? asked : qsizetype(1024 * 1024);
    }();
    return size;
}

// How long each size runs at least, in seconds: TESSIK_TEXT_GROWTH_MIN_TIME,
// or a tenth of a second. The growth check lowers it, each iteration being the
// least of several calls already.
double minimumTime() {
    static const double seconds = [] {
        const char* given = std::getenv("TESSIK_TEXT_GROWTH_MIN_TIME");
        const double asked = given ? std::atof(given) : 0;
        return asked > 0 ? asked : 0.1;
    }();
    return seconds;
}

// `piece` again and again, cut at `size` characters.
QString repeated(const QString& piece, qsizetype size) {
    return piece.repeated(size / piece.size() + 1).left(size);
}

// `make(i)` for i = 0, 1, 2, … until the text has `size` characters.
QString numbered(qsizetype size, const std::function<QString(int)>& make, const QString& head = {},
                 const QString& tail = {}) {
    QString text = head;
    text.reserve(size + 256);
    for (int i = 0; text.size() + tail.size() < size; ++i)
        text += make(i);
    return text + tail;
}

QString hex6(int i) {
    return QStringLiteral("%1").arg((i * 2654435761u) % 0xffffff, 6, 16, QLatin1Char('0'));
}

// Half of the text as one run of `c` (a long value, key or string).
QString half(qsizetype size, QChar c = u'a') {
    return QString(size / 2, c);
}

struct Shape {
    const char* name;
    std::function<QString(qsizetype)> make;
};

// ---- Stylesheets ---------------------------------------------------------

QString plainStylesheet(qsizetype size) {
    return numbered(size, [](int i) {
        return QStringLiteral(
                   ".block-%1 {\n  /* shade %1 */\n  --brand-%1: #%2;\n  --alias-%1: var(--brand-%1);\n"
                   "  color: var(--alias-%1);\n  border: 1px solid rgb(%3 %4 %5 / 0.5);\n}\n")
            .arg(i)
            .arg(hex6(i))
            .arg(i % 256)
            .arg((i * 7) % 256)
            .arg((i * 13) % 256);
    });
}

const std::vector<Shape>& cssShapes() {
    static const std::vector<Shape> shapes = {
        {"plain", plainStylesheet},
        // One name declared again and again; its last value is long and no colour.
        {"redeclared_long_last",
         [](qsizetype n) {
             return repeated(QStringLiteral("--x: a;\n"), n / 2) + QStringLiteral("--x: ") + half(n) +
                    QStringLiteral(";\ncolor: var(--x);\n");
         }},
        // Many properties referring to one long value that is no colour.
        {"var_to_long_value",
         [](qsizetype n) {
             return numbered(
                 n, [](int i) { return QStringLiteral("--a%1: var(--x);\n").arg(i); },
                 QStringLiteral("--x: ") + half(n) + QStringLiteral(";\n"));
         }},
        // A chain of references, each to the one before, and a use of each.
        {"var_chain",
         [](qsizetype n) {
             return numbered(
                 n,
                 [](int i) {
                     return QStringLiteral("--a%1: var(--a%2);\n.u%1{color:var(--a%1)}\n").arg(i + 1).arg(i);
                 },
                 QStringLiteral("--a0: #102030;\n"));
         }},
        // var() nested in the fallbacks of var(), as deep as the text goes.
        {"var_nested",
         [](qsizetype n) {
             const qsizetype depth = (n - 32) / 16;
             return QStringLiteral("--a: ") + repeated(QStringLiteral("var(--b, "), depth * 9) +
                    QStringLiteral("#fff") + QString(depth, u')') + QStringLiteral(";\nx{color:var(--a)}");
         }},
        {"open_comments", [](qsizetype n) { return repeated(QStringLiteral("/* #fff --a: red; "), n); }},
        {"comment_ends_only", [](qsizetype n) { return repeated(QStringLiteral("*/ #fff /"), n); }},
        {"open_strings", [](qsizetype n) { return repeated(QStringLiteral("a{content:\"#fff '"), n); }},
        {"deep_braces",
         [](qsizetype n) {
             return QString(n / 2 - 8, u'{') + QStringLiteral("color:#fff;") + QString(n / 2 - 8, u'}');
         }},
        {"braces_runs", [](qsizetype n) { return repeated(QStringLiteral("a{b{c{--d:#fff}"), n); }},
        // Many distinct properties and colours, each used.
        {"distinct",
         [](qsizetype n) {
             return numbered(n, [](int i) {
                 return QStringLiteral("--p%1: #%2;\n.c%1{color:var(--p%1);background:rgb(%3 %4 %5)}\n")
                     .arg(i)
                     .arg(hex6(i))
                     .arg(i % 256)
                     .arg((i / 256) % 256)
                     .arg((i / 65536) % 256);
             });
         }},
        {"imports",
         [](qsizetype n) {
             return numbered(n, [](int i) { return QStringLiteral("@import url(\"/s%1.css\");\n").arg(i); });
         }},
        {"open_urls", [](qsizetype n) { return repeated(QStringLiteral("@import url(a/"), n); }},
        {"import_spaces",
         [](qsizetype n) { return repeated(QStringLiteral("@import") + QString(60, u' ') + u';', n); }},
        {"hyphens", [](qsizetype n) { return QString(n, u'-'); }},
        {"unterminated_declarations", [](qsizetype n) { return repeated(QStringLiteral("--a:"), n); }},
        {"open_functions", [](qsizetype n) { return repeated(QStringLiteral("rgb(var(hsl(#fff "), n); }},
        {"nested_functions", [](qsizetype n) { return repeated(QStringLiteral("rgb((1)(2)"), n); }},
        {"one_long_function",
         [](qsizetype n) {
             return QStringLiteral("a{color:rgb(") + QString(n - 20, u'1') + QStringLiteral(" 0 0)}");
         }},
        {"var_spaces",
         [](qsizetype n) { return repeated(QStringLiteral("var(") + QString(60, u' ') + u'x', n); }},
        // Colours out of the sRGB gamut, each of another 8-bit form and far
        // from the others: ranking keeps every one of them.
        {"far_colours",
         [](qsizetype n) {
             return numbered(n, [](int i) {
                 return QStringLiteral("a{color:rgb(%1 %2 %3)}")
                     .arg(300 + 60 * i)
                     .arg(i % 256)
                     .arg(i / 256 % 256);
             });
         }},
        {"selector_spaces",
         [](qsizetype n) { return repeated(QStringLiteral("#fff") + QString(60, u' '), n); }},
    };
    return shapes;
}

// ---- Pages ------------------------------------------------------------------

const std::vector<Shape>& pageShapes() {
    static const std::vector<Shape> shapes = {
        {"plain",
         [](qsizetype n) {
             return numbered(
                 n,
                 [](int i) {
                     return QStringLiteral(
                                "<div class=\"item\" style=\"color:#%1;padding:4px\"><p>Item %2</p></div>\n"
                                "<link rel=\"stylesheet\" "
                                "href=\"/s%2.css\">\n<style>.x%2{color:red}</style>\n")
                         .arg(hex6(i))
                         .arg(i);
                 },
                 QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>\n"));
         }},
        {"link_openings", [](qsizetype n) { return repeated(QStringLiteral("<link "), n); }},
        {"style_openings", [](qsizetype n) { return repeated(QStringLiteral("<style>"), n); }},
        {"style_tags_open", [](qsizetype n) { return repeated(QStringLiteral("<style "), n); }},
        {"style_attributes_open", [](qsizetype n) { return repeated(QStringLiteral("style=\"a"), n); }},
        {"one_long_tag",
         [](qsizetype n) {
             return QStringLiteral("<link rel=stylesheet ") +
                    repeated(QStringLiteral("href=\"a rel='x "), n - 40) + u'>';
         }},
        {"many_links",
         [](qsizetype n) {
             return numbered(n, [](int i) {
                 return QStringLiteral("<link rel=\"preload\" as=\"style\" href=\"/s%1.css\">\n").arg(i);
             });
         }},
        {"meta_runs", [](qsizetype n) { return repeated(QStringLiteral("<meta charset="), n); }},
        {"comment_and_script",
         [](qsizetype n) {
             return repeated(
                 QStringLiteral("<!-- <style>a{color:#fff}</style> --><script>\"<link rel=stylesheet "
                                "href='/a.css'>\"</script>"),
                 n);
         }},
    };
    return shapes;
}

// ---- Bytes in other encodings ----------------------------------------------

struct ByteShape {
    const char* name;
    QByteArray contentType;
    std::function<QByteArray(qsizetype)> make;
};

const std::vector<ByteShape>& byteShapes() {
    static const std::vector<ByteShape> shapes = {
        {"utf8", "text/css", [](qsizetype n) { return plainStylesheet(n).toUtf8(); }},
        {"utf8_accents", "",
         [](qsizetype n) { return repeated(QStringLiteral("a{content:\"é€\u4e2d\"}"), n / 2).toUtf8(); }},
        {"invalid_utf8", "", [](qsizetype n) { return QByteArray(n, '\xff'); }},
        {"utf16_lone_surrogates", "text/css; charset=utf-16",
         [](qsizetype n) {
             QByteArray bytes;
             for (qsizetype i = 0; bytes.size() < n; ++i)
                 bytes += i % 2 ? QByteArray("\x00\xd8", 2) : QByteArray("a\x00", 2);
             return bytes;
         }},
        {"windows1252", "text/css; charset=latin1", [](qsizetype n) { return QByteArray(n, '\x93'); }},
        {"shift_jis", "text/css; charset=shift_jis",
         [](qsizetype n) { return repeated(QStringLiteral("a{content:\"x\"}\x82\xa0"), n).toLatin1(); }},
        {"charset_rule_long", "",
         [](qsizetype n) { return QByteArray("@charset \"") + QByteArray(n - 20, 'a') + "\";a{}"; }},
        {"meta_long", "",
         [](qsizetype n) { return QByteArray("<meta charset=") + QByteArray(n - 20, 'a') + ">"; }},
    };
    return shapes;
}

// ---- Design-token JSON ------------------------------------------------------

QString plainTokens(qsizetype size) {
    return numbered(
        size,
        [](int i) {
            return QStringLiteral("%1\"g%2\": {\"$type\": \"color\", \"500\": {\"$value\": \"#%3\"}, "
                                  "\"600\": {\"$value\": \"{color.g%2.500}\"}, "
                                  "\"obj\": {\"$value\": {\"r\": %4, \"g\": 128, \"b\": 64, \"a\": 0.5}}, "
                                  "\"size\": {\"$value\": \"4px\", \"$type\": \"dimension\"}}")
                .arg(i ? QStringLiteral(",") : QString())
                .arg(i)
                .arg(hex6(i))
                .arg(i % 256);
        },
        QStringLiteral("{\"color\": {"), QStringLiteral("}}"));
}

// Siblings, each `depth` groups deep with a token at the bottom.
QString nestedTokens(qsizetype size, int depth) {
    const QString open = repeated(QStringLiteral("{\"a\":"), 5 * depth);
    const QString close(depth, u'}');
    return numbered(
        size,
        [&](int i) {
            return QStringLiteral("%1\"s%2\":").arg(i ? QStringLiteral(",") : QString()).arg(i) + open +
                   QStringLiteral("{\"$value\":\"#%1\"}").arg(hex6(i)) + close;
        },
        QStringLiteral("{"), QStringLiteral("}"));
}

// A design tool's variables, each with a value per mode, under `key`.
QString variablesUnder(qsizetype size, const QString& key) {
    return numbered(
        size,
        [](int i) {
            return QStringLiteral("%1{\"name\":\"v%2\",\"type\":\"COLOR\",\"valuesByMode\":"
                                  "{\"1:0\":{\"r\":1,\"g\":0,\"b\":0},\"1:1\":\"#%3\"}}")
                .arg(i ? QStringLiteral(",") : QString())
                .arg(i)
                .arg(hex6(i));
        },
        QStringLiteral("{\"") + key +
            QStringLiteral("\":{\"name\":\"C\",\"modes\":[{\"modeId\":\"1:0\",\"name\":"
                           "\"Light\"}],\"variables\":["),
        QStringLiteral("]}}"));
}

const std::vector<Shape>& tokenJSONShapes() {
    static const std::vector<Shape> shapes = {
        {"plain", plainTokens},
        {"deep_groups", [](qsizetype n) { return nestedTokens(n, 60); }},
        {"too_deep_groups", [](qsizetype n) { return nestedTokens(n, 200); }},
        {"deep_arrays",
         [](qsizetype n) {
             const QString one = QString(500, u'[') + QStringLiteral("\"#fff\"") + QString(500, u']');
             return numbered(
                 n, [&](int i) { return (i ? QStringLiteral(",") : QString()) + one; }, QStringLiteral("["),
                 QStringLiteral("]"));
         }},
        {"long_string",
         [](qsizetype n) {
             return QStringLiteral("{\"a\":{\"$value\":\"") + half(n) + QStringLiteral("\"}}");
         }},
        {"many_keys",
         [](qsizetype n) {
             return numbered(
                 n,
                 [](int i) {
                     return QStringLiteral("%1\"k%2\":\"#%3\"")
                         .arg(i ? QStringLiteral(",") : QString())
                         .arg(i)
                         .arg(hex6(i));
                 },
                 QStringLiteral("{"), QStringLiteral("}"));
         }},
        {"duplicate_keys",
         [](qsizetype n) {
             return numbered(
                 n, [](int) { return QStringLiteral("\"a\":\"#fff\","); }, QStringLiteral("{"),
                 QStringLiteral("\"b\":\"#000\"}"));
         }},
        // References to one long value that is no colour.
        {"references_to_long_value",
         [](qsizetype n) {
             return numbered(
                 n, [](int i) { return QStringLiteral(",\"r%1\":\"{x}\"").arg(i); },
                 QStringLiteral("{\"x\":\"") + half(n) + u'"', QStringLiteral("}"));
         }},
        {"reference_chains",
         [](qsizetype n) {
             return numbered(
                 n, [](int i) { return QStringLiteral(",\"r%1\":\"{r%2}\"").arg(i + 1).arg(i); },
                 QStringLiteral("{\"r0\":\"#abcdef\""), QStringLiteral("}"));
         }},
        {"variables", [](qsizetype n) { return variablesUnder(n, QStringLiteral("collection")); }},
        // The same variables under a key as long as the rest of the file.
        {"variables_under_long_key", [](qsizetype n) { return variablesUnder(n, half(n)); }},
        // Tokens under a group whose name is as long as the rest of the file:
        // each token's name is that path, cut at the bound on names (whole,
        // the names would grow with the square of the file: 30 GB at 1 MiB).
        {"tokens_under_long_key",
         [](qsizetype n) {
             return numbered(
                 n,
                 [](int i) {
                     return QStringLiteral("%1\"t%2\":\"#%3\"")
                         .arg(i ? QStringLiteral(",") : QString())
                         .arg(i)
                         .arg(hex6(i));
                 },
                 QStringLiteral("{\"") + half(n) + QStringLiteral("\":{"), QStringLiteral("}}"));
         }},
        // Two collections named each with a quarter of the file, holding
        // variables of the same names: each is named under its collection.
        {"variables_in_long_named_collections",
         [](qsizetype n) {
             const QString variables = numbered(n / 4, [](int i) {
                 return QStringLiteral("%1{\"name\":\"v%2\",\"type\":\"COLOR\",\"value\":\"#%3\"}")
                     .arg(i ? QStringLiteral(",") : QString())
                     .arg(i)
                     .arg(hex6(i));
             });
             const auto collection = [&](QChar c) {
                 return QStringLiteral("{\"name\":\"") + QString(n / 4, c) +
                        QStringLiteral("\",\"variables\":[") + variables + QStringLiteral("]}");
             };
             return QStringLiteral("{\"collections\":[") + collection(u'a') + u',' + collection(u'b') +
                    QStringLiteral("]}");
         }},
        {"variables_by_id",
         [](qsizetype n) {
             return numbered(
                 n,
                 [](int i) {
                     return QStringLiteral(
                                "%1\"v%2\":{\"id\":\"v%2\",\"name\":\"c/v%2\",\"resolvedType\":\"COLOR\","
                                "\"variableCollectionId\":\"c1\",\"valuesByMode\":{\"m1\":\"#%3\"}}")
                         .arg(i ? QStringLiteral(",") : QString())
                         .arg(i)
                         .arg(hex6(i));
                 },
                 QStringLiteral("{\"meta\":{\"variableCollections\":{\"c1\":{\"id\":\"c1\",\"name\":\"C\","
                                "\"defaultModeId\":\"m1\",\"modes\":[{\"modeId\":\"m1\",\"name\":\"M\"}]}},"
                                "\"variables\":{"),
                 QStringLiteral("}}}"));
         }},
        {"aliases_by_name",
         [](qsizetype n) {
             return numbered(
                 n,
                 [](int i) {
                     return QStringLiteral(",{\"name\":\"a%1\",\"type\":\"COLOR\",\"value\":{\"type\":"
                                           "\"VARIABLE_ALIAS\",\"name\":\"a%2\"}}")
                         .arg(i + 1)
                         .arg(i);
                 },
                 QStringLiteral("{\"variables\":[{\"name\":\"a0\",\"type\":\"COLOR\",\"value\":\"#123456\"}"),
                 QStringLiteral("]}"));
         }},
    };
    return shapes;
}

// ---- Palette files ----------------------------------------------------------

QString swatchJSON(int i, const QString& name, const QString& note = {}) {
    return QStringLiteral("{\"color\":{\"alpha\":1,\"lb\":0.%1,\"lg\":0.5,\"lr\":0.25,\"source\":\"sRGB\"},"
                          "\"createdAt\":\"2025-01-31T09:30:00Z\",\"id\":\"6B1C5F0E-3D2A-4E6B-9C1F-%2\","
                          "\"name\":\"%3\",\"note\":\"%4\"}")
        .arg(i % 1000, 3, 10, QLatin1Char('0'))
        .arg(i % 1000000000000, 12, 10, QLatin1Char('0'))
        .arg(name, note);
}

QString paletteHead(const QString& name = QStringLiteral("P")) {
    return QStringLiteral(
               "{\"createdAt\":\"2025-01-31T09:30:00Z\",\"id\":\"6B1C5F0E-3D2A-4E6B-9C1F-2A7D8E9F0A1B\","
               "\"name\":\"%1\",\"note\":\"\",\"updatedAt\":\"2025-01-31T09:30:00Z\",")
        .arg(name);
}

QString paletteWithSwatches(qsizetype size, const std::function<QString(int)>& swatch) {
    return numbered(
        size, [&](int i) { return (i ? QStringLiteral(",") : QString()) + swatch(i); },
        paletteHead() + QStringLiteral("\"children\":[],\"swatches\":["), QStringLiteral("]}"));
}

const std::vector<Shape>& paletteShapes() {
    static const std::vector<Shape> shapes = {
        {"plain",
         [](qsizetype n) {
             return paletteWithSwatches(
                 n, [](int i) { return swatchJSON(i, QStringLiteral("Swatch %1").arg(i)); });
         }},
        {"long_names",
         [](qsizetype n) {
             return paletteWithSwatches(n, [](int i) { return swatchJSON(i, QString(3000, u'n')); });
         }},
        {"long_note",
         [](qsizetype n) {
             return paletteHead() + QStringLiteral("\"children\":[],\"swatches\":[") +
                    swatchJSON(0, {}, half(n)) + QStringLiteral("]}");
         }},
        {"escaped_strings",
         [](qsizetype n) {
             return paletteWithSwatches(
                 n, [](int i) { return swatchJSON(i, QStringLiteral("\\u00e9\\n").repeated(30 + i % 7)); });
         }},
        // Sub-palettes whose names differ only past the length a name keeps.
        {"children_cut_alike",
         [](qsizetype n) {
             const QString common(NameBound::maximumLength, u'c');
             return numbered(
                 n,
                 [&](int i) {
                     return (i ? QStringLiteral(",") : QString()) + paletteHead(common + QString::number(i)) +
                            QStringLiteral("\"children\":[],\"swatches\":[]}");
                 },
                 paletteHead() + QStringLiteral("\"swatches\":[],\"children\":["), QStringLiteral("]}"));
         }},
        // Chains of sub-palettes as deep as a palette may go, side by side.
        {"deep_children",
         [](qsizetype n) {
             QString chain;
             for (int level = 2; level < maximumPaletteDepth; ++level)
                 chain += paletteHead(QStringLiteral("L%1").arg(level)) +
                          QStringLiteral("\"swatches\":[],\"children\":[");
             chain += paletteHead(QStringLiteral("L")) + QStringLiteral("\"swatches\":[],\"children\":[]}");
             for (int level = 2; level < maximumPaletteDepth; ++level)
                 chain += QStringLiteral("]}");
             return numbered(
                 n, [&](int i) { return (i ? QStringLiteral(",") : QString()) + chain; },
                 paletteHead() + QStringLiteral("\"swatches\":[],\"children\":["), QStringLiteral("]}"));
         }},
        // An unknown member nested deeper than the quick reader reads.
        {"deep_unknown_value",
         [](qsizetype n) {
             const QString one = QString(300, u'[') + QString(300, u']') + u',';
             return numbered(
                 n, [&](int) { return one; },
                 paletteHead() + QStringLiteral("\"children\":[],\"swatches\":[],\"x\":["),
                 QStringLiteral("0]}"));
         }},
        {"many_unknown_keys",
         [](qsizetype n) {
             return numbered(
                 n, [](int i) { return QStringLiteral("\"k%1\":%1,").arg(i); },
                 paletteHead() + QStringLiteral("\"children\":[],"), QStringLiteral("\"swatches\":[]}"));
         }},
        {"long_unknown_string",
         [](qsizetype n) {
             return paletteHead() + QStringLiteral("\"children\":[],\"swatches\":[],\"x\":\"") + half(n) +
                    QStringLiteral("\"}");
         }},
        // A repeated key: the quick reader leaves the file to the document reader.
        {"repeated_keys",
         [](qsizetype n) {
             return paletteWithSwatches(n, [](int i) {
                 return swatchJSON(i, QStringLiteral("S"))
                     .replace(QStringLiteral("\"name\":\"S\""),
                              QStringLiteral("\"name\":\"S\",\"name\":\"T\""));
             });
         }},
    };
    return shapes;
}

// ---- Colour texts -----------------------------------------------------------

const std::vector<Shape>& colourTextShapes() {
    static const std::vector<Shape> shapes = {
        {"long_hex", [](qsizetype n) { return u'#' + QString(n - 1, u'f'); }},
        {"long_number",
         [](qsizetype n) {
             return QStringLiteral("rgb(") + QString(n - 10, u'1') + QStringLiteral(" 0 0)");
         }},
        {"long_fraction",
         [](qsizetype n) {
             return QStringLiteral("rgb(0.") + QString(n - 12, u'0') + QStringLiteral("1 0 0)");
         }},
        {"long_exponent",
         [](qsizetype n) {
             return QStringLiteral("lab(1e") + QString(n - 12, u'9') + QStringLiteral(" 0 0)");
         }},
        {"long_hex_number",
         [](qsizetype n) {
             return QStringLiteral("color(srgb 0x") + QString(n - 20, u'f') + QStringLiteral(" 0 0)");
         }},
        {"many_separators",
         [](qsizetype n) {
             return QStringLiteral("rgb(1") + repeated(QStringLiteral(" ,"), n - 10) + QStringLiteral("2 3)");
         }},
        {"many_slashes",
         [](qsizetype n) { return QStringLiteral("hsl(1 2 3 ") + QString(n - 12, u'/') + u')'; }},
        {"long_name", [](qsizetype n) { return QString(n, u'a'); }},
        {"spaces_around",
         [](qsizetype n) { return QString(n / 2, u' ') + QStringLiteral("red") + QString(n / 2, u' '); }},
        {"open_parentheses", [](qsizetype n) { return QStringLiteral("rgb") + QString(n - 4, u'(') + u')'; }},
    };
    return shapes;
}

// ---- An HTTP client answering from memory -----------------------------------

class MemoryHTTP final : public HTTPClient {
public:
    explicit MemoryHTTP(std::shared_ptr<const QHash<QString, QByteArray>> bodies)
        : m_bodies(std::move(bodies)) {}

    void send(const Request& request, Completion done) override {
        Answer answer;
        answer.url = request.url;
        const auto found = m_bodies->constFind(request.url.path());
        if (found == m_bodies->constEnd()) {
            answer.failure = Failure::error;
            answer.status = 404;
            answer.statusError = true;
        } else {
            answer.status = 200;
            answer.body = *found;
            answer.contentType =
                request.url.path().endsWith(QLatin1String(".css")) ? "text/css" : "text/html";
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done = std::move(done), answer] { done(answer); },
            Qt::QueuedConnection);
    }
    std::unique_ptr<HTTPClient> session() override { return std::make_unique<MemoryHTTP>(m_bodies); }

private:
    std::shared_ptr<const QHash<QString, QByteArray>> m_bodies;
};

// The crawl of a page and the sheets it leads to, as the program runs it.
qsizetype crawl(const QHash<QString, QByteArray>& site) {
    bench::coreApplication("bench_app_text_growth");
    MemoryHTTP http(std::make_shared<const QHash<QString, QByteArray>>(site));
    std::optional<StylesheetCrawl::Outcome> outcome;
    QEventLoop loop;
    StylesheetCrawl crawl(http, {}, {}, [&](StylesheetCrawl::Outcome result) {
        outcome = std::move(result);
        loop.quit();
    });
    crawl.start(QUrl(QStringLiteral("https://example.test/")));
    loop.exec();
    const auto* gathered = std::get_if<StylesheetCrawl::Gathered>(&*outcome);
    return gathered ? gathered->css.size() : -1;
}

// ---- Registration -----------------------------------------------------------

// The swatches of a palette and of its sub-palettes.
qsizetype swatches(const std::optional<Palette>& palette) {
    if (!palette) return 0;
    qsizetype count = palette->swatches.size();
    for (const Palette& child : palette->children)
        count += swatches(child);
    return count;
}

// Seconds of this thread's CPU time, or of the whole process's for work that
// runs on other threads too (the crawl's scans run on the extraction pool).
// CPU time, not the wall clock: on a busy machine a crawl's wall time rose and
// fell by several times from one size to the next (the pool's threads waiting
// for a core), which read as growth of N^2 and N^3 where there was none.
double now(bool process) {
    timespec t{};
    clock_gettime(process ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

constexpr int callsPerIteration = 3;

template <typename Input, typename Make, typename Run>
void add(const std::string& entry, const char* shape, Make make, Run run, bool process = false) {
    auto* b = benchmark::RegisterBenchmark(
        (entry + "/" + shape).c_str(), [make, run, process](benchmark::State& state) {
            const Input input = make(qsizetype(state.range(0)));
            // Once untimed: a first call at a size touches memory the program
            // has not used yet, which alone took a few times as long as the
            // calls after it.
            benchmark::DoNotOptimize(run(input));
            double out = 0;
            for (auto _ : state) {
                state.PauseTiming();
                double least = std::numeric_limits<double>::infinity();
                for (int call = 0; call < callsPerIteration; ++call) {
                    const double start = now(process);
                    const auto result = run(input);
                    least = std::min(least, now(process) - start);
                    benchmark::DoNotOptimize(result);
                    out = double(result);
                }
                state.ResumeTiming();
                for (const double until = now(false) + least; now(false) < until;) {
                }
                state.SetIterationTime(least);
            }
            // What the entry made of the input (colours, tokens, bytes, …), to
            // see that a shape is read as meant.
            state.counters["out"] = out;
            state.SetComplexityN(state.range(0));
            state.SetBytesProcessed(state.iterations() * state.range(0));
        });
    b->RangeMultiplier(2)
        ->Range(smallest, largest())
        ->Complexity()
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(minimumTime());
}

[[maybe_unused]] const int registered = [] {
    // Memory freed stays with the program, as in the program, which runs for
    // long: with glibc's thresholds moving as large blocks come and go, each
    // call at some sizes had its memory mapped and faulted in anew, and the
    // time of a size depended on the sizes run before it (a decoding of
    // 256 KiB took 0.6 ms after the smaller sizes and 8 ms when run first).
    mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);

    for (const Shape& s : cssShapes()) {
        add<QString>("Census", s.name, s.make,
                     [](const QString& css) { return CSSColorCensus::census(css).size(); });
        add<QString>("TokenImportCSS", s.name, s.make, [](const QString& css) {
            return swatches(
                TokenImporter::palette(css, QStringLiteral("P"), std::nullopt, TokenImporter::Kind::css));
        });
        add<std::vector<CSSColorCensus::Entry>>(
            "Rank", s.name, [make = s.make](qsizetype n) { return CSSColorCensus::census(make(n)); },
            [](const std::vector<CSSColorCensus::Entry>& entries) {
                return CSSColorCensus::rank(entries, 8, true, true).size();
            });
        add<QString>("CustomPropertyScan", s.name, s.make,
                     [](const QString& css) { return CustomPropertyScan::declarations(css).size(); });
        add<QByteArray>(
            "DecodeStylesheet", s.name, [make = s.make](qsizetype n) { return make(n).toUtf8(); },
            [](const QByteArray& bytes) {
                return TextEncoding::decodeStylesheet(bytes, "text/css")->text.size();
            });
        add<QString>("Imports", s.name, s.make, [](const QString& css) {
            return WebsiteScan::imports(css, QUrl(QStringLiteral("https://example.test/a/s.css"))).size();
        });
        add<QHash<QString, QByteArray>>(
            "CrawlSheet", s.name,
            [make = s.make](qsizetype n) {
                return QHash<QString, QByteArray>{
                    {QStringLiteral("/"), "<link rel=\"stylesheet\" href=\"/s.css\">"},
                    {QStringLiteral("/s.css"), make(n).toUtf8()}};
            },
            crawl, true);
    }
    for (const Shape& s : pageShapes()) {
        add<QByteArray>(
            "DecodePage", s.name, [make = s.make](qsizetype n) { return make(n).toUtf8(); },
            [](const QByteArray& bytes) { return TextEncoding::decodePage(bytes).text.size(); });
        add<QString>("PageCSS", s.name, s.make,
                     [](const QString& page) { return WebsiteScan::pageCSS(page).size(); });
        add<QString>("StylesheetLinks", s.name, s.make, [](const QString& page) {
            return WebsiteScan::stylesheetLinks(page, QUrl(QStringLiteral("https://example.test/a/"))).size();
        });
        add<QHash<QString, QByteArray>>(
            "CrawlPage", s.name,
            [make = s.make](qsizetype n) {
                return QHash<QString, QByteArray>{{QStringLiteral("/"), make(n).toUtf8()}};
            },
            crawl, true);
    }
    for (const ByteShape& s : byteShapes()) {
        add<QByteArray>("DecodeBytes", s.name, s.make, [type = s.contentType](const QByteArray& bytes) {
            const auto sheet = TextEncoding::decodeStylesheet(bytes, type);
            return (sheet ? sheet->text.size() : 0) + TextEncoding::decodePage(bytes, type).text.size();
        });
    }
    for (const Shape& s : tokenJSONShapes()) {
        add<QString>("TokenImportJSON", s.name, s.make, [](const QString& json) {
            TokenImporter::Notes notes;
            return swatches(TokenImporter::palette(json, QStringLiteral("P"), std::nullopt,
                                                   TokenImporter::Kind::auto_, &notes));
        });
    }
    for (const Shape& s : paletteShapes()) {
        const auto bytes = [make = s.make](qsizetype n) { return make(n).toUtf8(); };
        add<QByteArray>("PaletteFileReader", s.name, bytes, [](const QByteArray& file) {
            // Unsure of a file, the store reads it with the document reader.
            if (auto palette = PaletteFileReader::read(file)) return palette->swatches.size();
            const auto document = JSONCoding::decode(file);
            const auto palette = document ? Palette::fromJSON(*document) : std::nullopt;
            return palette ? palette->swatches.size() : qsizetype(-1);
        });
        add<QByteArray>("JSONCodingDocument", s.name, bytes, [](const QByteArray& file) {
            const auto document = JSONCoding::decode(file);
            const auto palette = document ? Palette::fromJSON(*document) : std::nullopt;
            return palette ? palette->swatches.size() : qsizetype(-1);
        });
        add<QString>("PaletteJSONImport", s.name, s.make, [](const QString& text) {
            return PaletteJSONImport::read(text, QDateTime::currentDateTimeUtc()).palette.has_value();
        });
    }
    for (const Shape& s : colourTextShapes()) {
        add<QString>("ColourParser", s.name, s.make, [](const QString& text) {
            return CSSColorParser::parse(text).has_value() +
                   CSSColorParser::parseStylesheetValue(text).has_value();
        });
    }
    return 0;
}();

} // namespace
