// The text scans of a website fetch over raw page and stylesheet text.

#include "Extract/WebsiteScan.h"

#include <gtest/gtest.h>

using namespace tessik;

namespace {

const QUrl base(QStringLiteral("https://example.test/a/b.html"));

QStringList texts(const QList<QUrl>& urls) {
    QStringList out;
    for (const QUrl& url : urls) out << url.toString();
    return out;
}

TEST(WebsiteScanTest, StyleBlocksThenStyleAttributesAsRules) {
    const QString page = QStringLiteral(
        "<html><head><STYLE media=screen>p{color:red}\n  a{color:blue}</style></head>"
        "<body><div style='color: red'>x</div><p style=''>y</p><q style='font-family:\"A\"'>z</q>"
        "<!-- <span style=\"color:#123\"></span> --><i data-style='a:b'></i>"
        "<script>x = '<style>b{color:green}</style>'</script></body></html>");
    EXPECT_EQ(WebsiteScan::pageCSS(page).toStdString(),
              "p{color:red}\n  a{color:blue}\n"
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
        {R"(<link rel="stylesheet" href="//cdn.test/x.css?a=1&amp;b=2">)", "https://cdn.test/x.css?a=1&amp;b=2"},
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
              (QStringList{"https://example.test/1.css", "https://example.test/2.css", "https://example.test/1.css"}));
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
    ASSERT_TRUE(WebsiteScan::decodePage(latin1));
    EXPECT_EQ(*WebsiteScan::decodePage(latin1), QStringLiteral("<style>p{content:'\u00e9'}</style>"));
    EXPECT_EQ(*WebsiteScan::decodePage("caf\xc3\xa9"), QStringLiteral("caf\u00e9"));
    EXPECT_FALSE(WebsiteScan::decodeStylesheet(latin1));
    EXPECT_EQ(*WebsiteScan::decodeStylesheet("a{color:red}"), QStringLiteral("a{color:red}"));
}

} // namespace
