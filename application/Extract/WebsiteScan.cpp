#include "WebsiteScan.h"

#include <QRegularExpression>

namespace tessik::WebsiteScan {
namespace {

// The patterns as the fetch has always used them. `\s` is Unicode white
// space. Only the import pattern is case-sensitive: an upper-case @IMPORT is
// not followed. A style block and a link tag are found a piece at a time
// (their opening, the first ">" after it, what they must hold), in one pass
// over the page, not with one pattern from "<" to the end: such a pattern
// searches the rest of the page again from every opening that has no end,
// which on a page of openings alone takes time growing with the square of
// its size. (Each search of its own would check the text after it anew too:
// one pass over the matches checks it once.)
struct Patterns {
    static QRegularExpression make(const char* pattern, bool caseInsensitive) {
        QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
        if (caseInsensitive) options |= QRegularExpression::CaseInsensitiveOption;
        QRegularExpression expression(QString::fromLatin1(pattern), options);
        expression.optimize();
        return expression;
    }

    const QRegularExpression linkOpening = make(R"RE(<link)RE", true);
    const QRegularExpression stylesheetRel = make(R"RE(rel=["']?(?:stylesheet|preload))RE", true);
    const QRegularExpression href = make(R"RE(href=["']([^"']+)["'])RE", true);
    const QRegularExpression asStyle = make(R"RE(as=["']style["'])RE", true);
    // An opening (first group) or a closing (second group) of a style block.
    const QRegularExpression styleTag = make(R"RE((<style)|(</style>))RE", true);
    const QRegularExpression inlineStyle = make(R"RE(style=["']([^"']*)["'])RE", true);
    const QRegularExpression import = make(R"RE(@import\s+(?:url\()?["']?([^"')\s;]+))RE", false);
};

const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

} // namespace

QString pageCSS(const QString& page) {
    const Patterns& re = patterns();
    QString css;
    // A block is "<style", anything up to the first ">", its content, and the
    // first "</style>" after that. One pass over the openings and closings in
    // the order of the page; with no ">" ahead, no later opening has one either.
    qsizetype contentStart = -1; // of the block open, if one is
    qsizetype searched = 0;      // where no opening can start a block any more
    for (auto it = re.styleTag.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch tag = it.next();
        if (tag.capturedStart(0) < searched) continue;
        if (contentStart < 0) {
            if (tag.capturedLength(1) == 0) continue; // a closing with no block open
            const qsizetype end = page.indexOf(QLatin1Char('>'), tag.capturedEnd(0));
            if (end < 0) break;
            contentStart = searched = end + 1;
        } else if (tag.capturedLength(2) > 0) {
            css += QStringView(page).mid(contentStart, tag.capturedStart(0) - contentStart);
            css += QLatin1Char('\n');
            contentStart = -1;
            searched = tag.capturedEnd(0);
        }
    }
    for (auto it = re.inlineStyle.globalMatch(page); it.hasNext();) {
        css += QLatin1String("x{");
        css += it.next().capturedView(1);
        css += QLatin1String(";}\n");
    }
    return css;
}

QList<QUrl> stylesheetLinks(const QString& page, const QUrl& base) {
    const Patterns& re = patterns();
    QList<QUrl> links;
    // A tag is "<link", at least one character, up to the first ">"; it is a
    // stylesheet's when a rel of stylesheet or preload follows that first
    // character. An opening inside a tag ends at the same ">" and holds no
    // more than the tag: the search goes on past it.
    qsizetype searched = 0;
    for (auto it = re.linkOpening.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch opening = it.next();
        if (opening.capturedStart(0) < searched) continue;
        const qsizetype opened = opening.capturedEnd(0);
        const qsizetype end = page.indexOf(QLatin1Char('>'), opened);
        if (end < 0) break;
        searched = end;
        if (end == opened ||
            !re.stylesheetRel.match(QStringView(page).mid(opened + 1, end - opened - 1)).hasMatch())
            continue;
        const QString tag = page.mid(opening.capturedStart(0), end + 1 - opening.capturedStart(0));
        if (!re.asStyle.match(tag).hasMatch() &&
            !tag.contains(QLatin1String("stylesheet"), Qt::CaseInsensitive))
            continue;
        const QRegularExpressionMatch href = re.href.match(tag);
        if (!href.hasMatch()) continue;
        if (auto url = resolve(href.captured(1), base)) links << *url;
    }
    return links;
}

QList<QUrl> imports(const QString& stylesheet, const QUrl& stylesheetAddress) {
    QList<QUrl> targets;
    for (auto it = patterns().import.globalMatch(stylesheet); it.hasNext();)
        if (auto url = resolve(it.next().captured(1), stylesheetAddress)) targets << *url;
    return targets;
}

std::optional<QUrl> resolve(const QString& reference, const QUrl& base) {
    const QUrl relative(reference, QUrl::TolerantMode);
    if (!relative.isValid()) return std::nullopt;
    const QUrl absolute = base.resolved(relative);
    if (!absolute.isValid() || absolute.isRelative()) return std::nullopt;
    return absolute;
}

QString addressText(const QUrl& url) {
    return QString::fromLatin1(url.toEncoded());
}

} // namespace tessik::WebsiteScan
