#pragma once

// The text scans of a website fetch (over text TextEncoding has read): the
// CSS a page carries in its own text (style blocks and style attributes), the
// stylesheets it links, and the imports of a stylesheet. Plain functions over
// the raw text: a tag inside a comment or a script counts like any other.
// Each takes time linear in the text, whatever a hostile page holds.
// Thread-safe; the patterns are compiled once and shared.

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace tessik::WebsiteScan {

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
