/*
 * Takes a URL's text apart by hand into command, path words and options. The fragment is cut
 * first, then the query, so what remains is scheme, authority and path. Decoding comes last, piece
 * by piece, so an escaped delimiter such as %2F or %26 stays inside its word.
 */
#include "URLCommand.h"

#include <QUrl>

namespace tessik {
namespace {

// Percent-decoding only: a plus sign stays a plus sign.
QString decode(const QString& text) {
    return QUrl::fromPercentEncoding(text.toUtf8());
}

} // namespace

URLCommand URLCommand::parse(const QString& url) {
    URLCommand result;
    QString rest = url;
    const qsizetype fragment = rest.indexOf(QLatin1Char('#'));
    if (fragment >= 0) rest.truncate(fragment);

    QString query;
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        query = rest.mid(question + 1);
        rest.truncate(question);
    }

    // scheme ":" [ "//" authority ] path
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    QString afterScheme = colon >= 0 ? rest.mid(colon + 1) : rest;
    QString path = afterScheme;
    // Without "//" the command stays empty and the rest is all path: "x:a/b" gives the words a and
    // b.
    if (afterScheme.startsWith(QLatin1String("//"))) {
        const QString tail = afterScheme.mid(2);
        const qsizetype slash = tail.indexOf(QLatin1Char('/'));
        QString authority = slash >= 0 ? tail.left(slash) : tail;
        path = slash >= 0 ? tail.mid(slash) : QString();
        const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
        if (at >= 0) authority = authority.mid(at + 1);
        const qsizetype port = authority.lastIndexOf(QLatin1Char(':'));
        // The bracket check keeps an IPv6 host whole: "[::1]" stays, "[::1]:80" loses its port.
        if (port >= 0 && !authority.endsWith(QLatin1Char(']'))) authority.truncate(port);
        result.command = decode(authority);
    }

    for (const QString& segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        result.pathWords.append(decode(segment));

    for (const QString& item : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // The first "=" splits, so "a=b=c" maps a to "b=c".
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0) continue; // a bare name has no value
        result.options.insert(decode(item.left(eq)), decode(item.mid(eq + 1)));
    }
    return result;
}

} // namespace tessik
