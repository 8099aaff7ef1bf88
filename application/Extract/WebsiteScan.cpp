#include "WebsiteScan.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace tessik::WebsiteScan {
namespace {

// The patterns as the fetch has always used them. `\s` is Unicode white
// space; `[\s\S]*?` matches across lines, shortest first. Only the import
// pattern is case-sensitive: an upper-case @IMPORT is not followed.
struct Patterns {
    static QRegularExpression make(const char* pattern, bool caseInsensitive) {
        QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
        if (caseInsensitive) options |= QRegularExpression::CaseInsensitiveOption;
        QRegularExpression expression(QString::fromLatin1(pattern), options);
        expression.optimize();
        return expression;
    }

    const QRegularExpression link = make(R"RE(<link[^>]+rel=["']?(?:stylesheet|preload)["']?[^>]*>)RE", true);
    const QRegularExpression href = make(R"RE(href=["']([^"']+)["'])RE", true);
    const QRegularExpression asStyle = make(R"RE(as=["']style["'])RE", true);
    const QRegularExpression style = make(R"RE(<style[^>]*>([\s\S]*?)</style>)RE", true);
    const QRegularExpression inlineStyle = make(R"RE(style=["']([^"']*)["'])RE", true);
    const QRegularExpression import = make(R"RE(@import\s+(?:url\()?["']?([^"')\s;]+))RE", false);
};

const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

} // namespace

std::optional<QString> decodePage(const QByteArray& bytes) {
    if (auto text = decodeStylesheet(bytes)) return text;
    return QString::fromLatin1(bytes);
}

std::optional<QString> decodeStylesheet(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

QString pageCSS(const QString& page) {
    const Patterns& re = patterns();
    QString css;
    for (auto it = re.style.globalMatch(page); it.hasNext();) {
        css += it.next().capturedView(1);
        css += QLatin1Char('\n');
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
    for (auto it = re.link.globalMatch(page); it.hasNext();) {
        const QString tag = it.next().captured(0);
        if (!re.asStyle.match(tag).hasMatch() && !tag.contains(QLatin1String("stylesheet"), Qt::CaseInsensitive))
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

QString addressText(const QUrl& url) { return QString::fromLatin1(url.toEncoded()); }

} // namespace tessik::WebsiteScan
