#pragma once

// The text scans of a website fetch: a page's and a stylesheet's bytes read
// as text in the encoding a browser would find, the CSS a page carries in its
// own text (style blocks and style attributes), the stylesheets it links, and
// the imports of a stylesheet. Plain functions over the raw text: a tag
// inside a comment or a script counts like any other. Thread-safe; the
// patterns are compiled once and shared.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace tessik::WebsiteScan {

// Text and the encoding it was read in (the name TextEncoding gives).
struct Decoded {
    QString text;
    QByteArray encoding;
};

// The page's text, as a browser finds its encoding: a byte order mark, else
// the charset of its Content-Type (`contentType`, the header's value), else
// a charset its first 1024 bytes declare in a meta tag, else UTF-8 when it
// reads as such, else windows-1252 (which reads any bytes).
Decoded decodePage(const QByteArray& bytes, QByteArrayView contentType = {});

// A stylesheet's text, as a browser finds its encoding: a byte order mark,
// else the charset of its Content-Type, else an @charset rule as its very
// first bytes (one naming UTF-16 means UTF-8), else the encoding of what
// referred to it (`referrerEncoding`: the page for a link, the importing
// sheet for an import), else UTF-8. A label no browser knows counts as none.
// Malformed bytes become U+FFFD. Nullopt for bytes no encoding reads: a NUL
// in any but UTF-16 (compressed bytes hold them), or an encoding browsers
// refuse to decode.
std::optional<Decoded> decodeStylesheet(const QByteArray& bytes, QByteArrayView contentType = {},
                                        const QByteArray& referrerEncoding = {});

// The content of every style block, each followed by a line feed, then every
// style attribute's value as a rule of a made-up selector: "x{" value ";}"
// and a line feed.
QString pageCSS(const QString& page);

// The absolute addresses of the page's stylesheet links, in document order,
// duplicates kept, resolved against `base`.
QList<QUrl> stylesheetLinks(const QString& page, const QUrl& base);

// The targets of the stylesheet's import rules, in order, resolved against
// the stylesheet's own address.
QList<QUrl> imports(const QString& stylesheet, const QUrl& stylesheetAddress);

// `reference` resolved against `base`, or nullopt when it is not an address.
std::optional<QUrl> resolve(const QString& reference, const QUrl& base);

// The text two addresses are compared by.
QString addressText(const QUrl& url);

} // namespace tessik::WebsiteScan
