// The text scans of a website fetch over raw page and stylesheet text.

#include "Extract/WebsiteScan.h"

#include <gtest/gtest.h>

using namespace tessik;

namespace {

const QUrl base(QStringLiteral("https://example.test/a/b.html"));

QStringList texts(const QList<QUrl>& urls) {
    QStringList out;
    for (const QUrl& url : urls)
        out << url.toString();
    return out;
}

TEST(WebsiteScanTest, StyleBlocksThenStyleAttributesAsRules) {
    const QString page = QStringLiteral(
        "<html><head><STYLE media=screen>p{color:red}\n  a{color:blue}</style></head>"
        "<body><div style='color: red'>x</div><p style=''>y</p><q style='font-family:\"A\"'>z</q>"
        "<!-- <span style=\"color:#123\"></span> --><i data-style='a:b'></i>"
        "<script>x = '<style>b{color:green}</style>'</script></body></html>");
    EXPECT_EQ(WebsiteScan::pageCSS(page).toStdString(), "p{color:red}\n  a{color:blue}\n"
                                                        "b{color:green}\n"
                                                        "x{color: red;}\n"
                                                        "x{;}\n"
                                                        "x{font-family:;}\n"
                                                        "x{color:#123;}\n"
                                                        "x{a:b;}\n");
    EXPECT_TRUE(WebsiteScan::pageCSS(QStringLiteral("<p>plain</p>")).isEmpty());
}

TEST(WebsiteScanTest, WhichLinkTagsAreStylesheets) {
    const struct {
        const char* tag;
        const char* followed; // the resolved address, or nullptr
    } cases[] = {
        {R"(<link rel="stylesheet" href="/site.css">)", "https://example.test/site.css"},
        {R"(<link rel="preload" as="style" href="/early.css">)", "https://example.test/early.css"},
        {R"(<link rel="preload" as="font" href="/font.woff2">)", nullptr},
        // The tag's text names a stylesheet, if only in its address.
        {R"(<link rel='preload' as='script' href='/stylesheet.js'>)", "https://example.test/stylesheet.js"},
        {R"(<link rel="alternate stylesheet" href="/alt.css">)", nullptr},
        {R"(<LINK REL=STYLESHEET HREF="/UPPER.CSS">)", "https://example.test/UPPER.CSS"},
        {R"(<link rel="stylesheet">)", nullptr},
        {R"(<link rel="stylesheet" href="css/site.css">)", "https://example.test/a/css/site.css"},
        {R"(<link rel="stylesheet" href="//cdn.test/x.css?a=1&amp;b=2">)",
         "https://cdn.test/x.css?a=1&amp;b=2"},
        {R"(<link rel="icon" href="/stylesheet.png">)", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const QStringList links = texts(WebsiteScan::stylesheetLinks(QString::fromUtf8(c.tag), base));
        if (c.followed) {
            EXPECT_EQ(links, QStringList{QString::fromUtf8(c.followed)});
        } else {
            EXPECT_TRUE(links.isEmpty()) << links.join(' ').toStdString();
        }
    }
    // Document order, duplicates kept.
    EXPECT_EQ(texts(WebsiteScan::stylesheetLinks(
                  QStringLiteral("<link rel=stylesheet href='/1.css'><link rel=stylesheet href='/2.css'>"
                                 "<link rel=stylesheet href='/1.css'>"),
                  base)),
              (QStringList{"https://example.test/1.css", "https://example.test/2.css",
                           "https://example.test/1.css"}));
}

TEST(WebsiteScanTest, ImportsOfAStylesheet) {
    const QUrl sheet(QStringLiteral("https://example.test/css/main.css"));
    const QString text = QStringLiteral(
        "@import url(\"a.css\");\n@import 'b.css' screen;\n@import url(/c.css);\n@import d.css;\n"
        "@IMPORT \"upper.css\";\n@import\u2003\"wide-space.css\";\nbody{color:red}");
    EXPECT_EQ(texts(WebsiteScan::imports(text, sheet)),
              (QStringList{"https://example.test/css/a.css", "https://example.test/css/b.css",
                           "https://example.test/c.css", "https://example.test/css/d.css",
                           "https://example.test/css/wide-space.css"}));
}

TEST(WebsiteScanTest, DecodingPagesAndStylesheets) {
    const QByteArray latin1 = "<style>p{content:'\xe9'}</style>";
    EXPECT_EQ(WebsiteScan::decodePage(latin1).text, QStringLiteral("<style>p{content:'\u00e9'}</style>"));
    EXPECT_EQ(WebsiteScan::decodePage("caf\xc3\xa9").text, QStringLiteral("caf\u00e9"));
    // A sheet with nothing to say of its encoding is UTF-8, its bad bytes U+FFFD.
    EXPECT_EQ(WebsiteScan::decodeStylesheet(latin1)->text,
              QStringLiteral("<style>p{content:'\ufffd'}</style>"));
    EXPECT_EQ(WebsiteScan::decodeStylesheet("a{color:red}")->text, QStringLiteral("a{color:red}"));
}

} // namespace

namespace {

QByteArray utf16(const QString& text, bool bigEndian) {
    QByteArray bytes;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xff);
        bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1}
                           : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes;
}

} // namespace

// A stylesheet's encoding as a browser finds it: byte order mark, then the
// Content-Type's charset, then an exact @charset rule, then what referred to
// it, else UTF-8; a label no browser knows is passed over.
TEST(WebsiteScanTest, AStylesheetIsDecodedAsABrowserDecodesIt) {
    const QString sheet = QStringLiteral("a{content:'\u00e9';color:#e63946}");
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray contentType;
        QByteArray referrer;
        const char16_t* text; // nullptr: not read
        const char* encoding;
    } cases[] = {
        {"UTF-8 mark over the header", "\xEF\xBB\xBF" + sheet.toUtf8(), "text/css; charset=iso-8859-1",
         "windows-1252", u"a{content:'\u00e9';color:#e63946}", "UTF-8"},
        {"UTF-16LE mark", "\xFF\xFE" + utf16(sheet, false), "text/css; charset=utf-8", "",
         u"a{content:'\u00e9';color:#e63946}", "UTF-16LE"},
        {"UTF-16BE mark", "\xFE\xFF" + utf16(sheet, true), "", "", u"a{content:'\u00e9';color:#e63946}",
         "UTF-16BE"},
        {"only the first mark goes",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "a{}",
         "", "", u"\ufeffa{}", "UTF-8"},
        {"UTF-16 by header", utf16(sheet, false), "text/css; charset=utf-16", "",
         u"a{content:'\u00e9';color:#e63946}", "UTF-16LE"},
        {"windows-1252 by header", "q{content:'\x93\x80\x94 caf\xe9'}", "text/css; charset=windows-1252", "",
         u"q{content:'\u201c\u20ac\u201d caf\u00e9'}", "windows-1252"},
        {"Latin-1 is windows-1252", "q{content:'\x80\x81'}", "text/css;CHARSET=\"Latin1\"", "",
         u"q{content:'\u20ac\u0081'}", "windows-1252"},
        {"header over @charset", "@charset \"iso-8859-1\";q{content:'\xc3\xa9'}", "text/css; charset=utf-8",
         "", u"@charset \"iso-8859-1\";q{content:'\u00e9'}", "UTF-8"},
        {"@charset", "@charset \"ISO-8859-1\";\n/* caf\xe9 \xa9 2009 */ a{color:#e63946}", "text/css", "",
         u"@charset \"ISO-8859-1\";\n/* caf\u00e9 \u00a9 2009 */ a{color:#e63946}", "windows-1252"},
        {"@charset naming UTF-16 means UTF-8", "@charset \"utf-16\";q{content:'\xc3\xa9'}", "",
         "windows-1252", u"@charset \"utf-16\";q{content:'\u00e9'}", "UTF-8"},
        {"an @charset in other words is no rule", "@CHARSET \"latin1\";q{content:'\xe9'}", "", "",
         u"@CHARSET \"latin1\";q{content:'\ufffd'}", "UTF-8"},
        {"single quotes neither", "@charset 'latin1';q{content:'\xe9'}", "", "",
         u"@charset 'latin1';q{content:'\ufffd'}", "UTF-8"},
        {"@charset over the referrer", "@charset \"koi8-r\";q{content:'\xc1'}", "", "windows-1252",
         u"@charset \"koi8-r\";q{content:'\u0430'}", "KOI8-R"},
        {"the referrer's", "/* caf\xe9 */a{color:#e63946}", "text/css", "windows-1252",
         u"/* caf\u00e9 */a{color:#e63946}", "windows-1252"},
        {"UTF-8 by default, a bad byte as U+FFFD", "a{color:#e63946}/*\xff*/b{color:#1d3557}\xc3", "", "",
         u"a{color:#e63946}/*\ufffd*/b{color:#1d3557}\ufffd", "UTF-8"},
        {"an unknown header label passes to @charset", "@charset \"latin1\";q{content:'\xe9'}",
         "text/css; charset=klingon", "", u"@charset \"latin1\";q{content:'\u00e9'}", "windows-1252"},
        {"an unknown @charset passes to the referrer", "@charset \"klingon\";q{content:'\xe9'}", "",
         "windows-1252", u"@charset \"klingon\";q{content:'\u00e9'}", "windows-1252"},
        {"a multi-byte legacy encoding", "q{content:\"\x95\x5c\"}", "text/css; charset=shift_jis", "",
         u"q{content:\"\u8868\"}", "Shift_JIS"},
        {"a NUL in UTF-8", QByteArray("a{color:#e63946}\0", 17), "", "", nullptr, ""},
        {"a NUL in windows-1252", QByteArray("a{color:#e63946}\0", 17), "text/css; charset=windows-1252", "",
         nullptr, ""},
        {"compressed bytes", QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48\xcd", 13), "", "",
         nullptr, ""},
        {"an encoding no browser decodes", "a{color:#e63946}", "text/css; charset=iso-2022-kr", "", nullptr,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = WebsiteScan::decodeStylesheet(c.bytes, c.contentType, c.referrer);
        if (!c.text) {
            EXPECT_FALSE(decoded) << decoded->text.toStdString();
            continue;
        }
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->text, QStringView(c.text).toString());
        EXPECT_EQ(decoded->encoding, QByteArray(c.encoding));
    }
}

// A page's encoding as a browser finds it: byte order mark, then the
// Content-Type's charset, then a meta tag among its first 1024 bytes, else
// UTF-8 when it reads as such, else windows-1252; its stylesheets take it.
TEST(WebsiteScanTest, APageIsDecodedAsABrowserDecodesIt) {
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray contentType;
        const char16_t* text;
        const char* encoding;
    } cases[] = {
        {"UTF-16LE mark", "\xFF\xFE" + utf16(QStringLiteral("<p>\u00e9</p>"), false),
         "text/html; charset=utf-8", u"<p>\u00e9</p>", "UTF-16LE"},
        {"header", "<p>\xe9</p>", "text/html; charset=ISO-8859-1", u"<p>\u00e9</p>", "windows-1252"},
        {"meta charset", "<meta charset=\"windows-1252\"><p>\x80</p>", "text/html",
         u"<meta charset=\"windows-1252\"><p>\u20ac</p>", "windows-1252"},
        {"meta http-equiv", "<META HTTP-EQUIV=Content-Type CONTENT='text/html; charset=koi8-r'>\xc1", "",
         u"<META HTTP-EQUIV=Content-Type CONTENT='text/html; charset=koi8-r'>\u0430", "KOI8-R"},
        {"meta naming UTF-16 means UTF-8", "<meta charset=utf-16><p>\xc3\xa9</p>", "",
         u"<meta charset=utf-16><p>\u00e9</p>", "UTF-8"},
        {"UTF-8 that reads", "<p>\xc3\xa9</p>", "", u"<p>\u00e9</p>", "UTF-8"},
        {"else windows-1252", "<p>\xe9\x80</p>", "text/html", u"<p>\u00e9\u20ac</p>", "windows-1252"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WebsiteScan::Decoded page = WebsiteScan::decodePage(c.bytes, c.contentType);
        EXPECT_EQ(page.text, QStringView(c.text).toString());
        EXPECT_EQ(page.encoding, QByteArray(c.encoding));
    }
}
