// The text scans of a website fetch over raw page and stylesheet text.

#include "Extract/WebsiteScan.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <random>

using namespace tessik;

namespace {

// Links are resolved as seen from this page. Its folder is /a/, so "css/site.css" becomes
// /a/css/site.css, while "/site.css" starts at the root of the host.
const QUrl base(QStringLiteral("https://example.test/a/b.html"));

// Keeps order and duplicates, so comparing two such lists checks both, and a failure prints
// readable addresses.
QStringList texts(const QList<QUrl>& urls) {
    QStringList out;
    for (const QUrl& url : urls)
        out << url.toString();
    return out;
}

// Blocks come first, each ended by a line break. Attribute values follow, each wrapped as x{...;}
// so that a bare declaration becomes a rule. The scan reads text and not a document tree: the
// block inside the script string, the attribute inside the HTML comment and the data-style
// attribute all count.
TEST(WebsiteScanTest, StyleBlocksThenStyleAttributesAsRules) {
    const QString page = QStringLiteral(
        "<html><head><STYLE media=screen>p{color:red}\n  a{color:blue}</style></head>"
        "<body><div style='color: red'>x</div><p style=''>y</p><q style='font-family:\"A\"'>z</q>"
        "<!-- <span style=\"color:#123\"></span> --><i data-style='a:b'></i>"
        "<script>x = '<style>b{color:green}</style>'</script></body></html>");
    // An attribute value ends at the first quote of either kind, so style='font-family:"A"' is cut
    // to "font-family:". The empty attribute still gives a rule, x{;}.
    EXPECT_EQ(WebsiteScan::pageCSS(page).toStdString(), "p{color:red}\n  a{color:blue}\n"
                                                        "b{color:green}\n"
                                                        "x{color: red;}\n"
                                                        "x{;}\n"
                                                        "x{font-family:;}\n"
                                                        "x{color:#123;}\n"
                                                        "x{a:b;}\n");
    // A page without styles gives empty text, not a lone line break.
    EXPECT_TRUE(WebsiteScan::pageCSS(QStringLiteral("<p>plain</p>")).isEmpty());
}

// The rel value has to begin with stylesheet or preload, so "alternate stylesheet" and "icon" are
// passed over even where the address contains the word stylesheet. A preload also needs as="style"
// or that word somewhere in its tag. An &amp;amp; in an address is kept as written, not decoded.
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
        // Each tag is scanned as a page of its own, so one row cannot affect the result of
        // another.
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

// The style blocks and link tags as single patterns from "<" found them, over
// random pages of the pieces that open, close and fill them, and of their
// hostile runs: openings without a ">" or a closing.
TEST(WebsiteScanTest, BlocksAndLinksAreFoundAsThePatternsFoundThem) {
    const auto pattern = [](const char* text) {
        return QRegularExpression(QString::fromLatin1(text), QRegularExpression::UseUnicodePropertiesOption |
                                                                 QRegularExpression::CaseInsensitiveOption);
    };
    // The lazy group ends a block at the nearest closing tag, and [^>]* may run over another
    // opening: "<style<style>a{}</style>" gives one block, a{}. Without a ">" or a closing tag
    // there is no match.
    const QRegularExpression style = pattern(R"RE(<style[^>]*>([\s\S]*?)</style>)RE");
    // At least one character must stand between "<link" and "rel=". Since [^>] also takes "<" and
    // line breaks, a tag reaches over further openings up to the first ">".
    const QRegularExpression link = pattern(R"RE(<link[^>]+rel=["']?(?:stylesheet|preload)["']?[^>]*>)RE");
    const QRegularExpression href = pattern(R"RE(href=["']([^"']+)["'])RE");
    const QRegularExpression asStyle = pattern(R"RE(as=["']style["'])RE");
    const QStringList pieces = {"<style",
                                "<STYLE",
                                "</style>",
                                "</Style>",
                                ">",
                                "<",
                                "<link",
                                "<LINK ",
                                " rel=stylesheet",
                                " rel='preload'",
                                " as='style'",
                                " href='/x.css'",
                                " href=\"/y.css\"",
                                "a{}",
                                " ",
                                "\n"};
    // A fixed seed repeats the same pages on each run with the same standard library, so a failure
    // can be reproduced.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<qsizetype> piece(0, pieces.size() - 1);
    // Zero is in the range, so empty pages are tried too.
    std::uniform_int_distribution<int> length(0, 30);
    for (int round = 0; round < 4000; ++round) {
        QString page;
        for (int i = length(random); i > 0; --i)
            page += pieces[piece(random)];
        QString blocks;
        // Matches do not overlap: the search goes on behind the closing tag of the block before.
        for (auto it = style.globalMatch(page); it.hasNext();)
            blocks += it.next().captured(1) + QLatin1Char('\n');
        // (No piece makes a style attribute: the blocks are all there is.)
        ASSERT_EQ(WebsiteScan::pageCSS(page), blocks) << page.toStdString();
        QStringList links;
        for (auto it = link.globalMatch(page); it.hasNext();) {
            const QString tag = it.next().captured(0);
            // The first quoted href of the tag wins when random pieces put several into it. A tag
            // without one adds nothing.
            const auto found = href.match(tag);
            if (found.hasMatch() && (asStyle.match(tag).hasMatch() ||
                                     tag.contains(QLatin1String("stylesheet"), Qt::CaseInsensitive)))
                links << base.resolved(QUrl(found.captured(1))).toString();
        }
        // The assertion ends the test at the first difference and prints the page that caused it.
        ASSERT_EQ(texts(WebsiteScan::stylesheetLinks(page, base)), links) << page.toStdString();
    }
}

} // namespace
