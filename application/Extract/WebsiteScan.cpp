#include "WebsiteScan.h"

#include "Extract/TextEncoding.h"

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
    // A meta tag's charset, as its own attribute or inside http-equiv's content.
    const QRegularExpression metaCharset =
        make(R"RE(<meta\s[^>]*?charset\s*=\s*["']?\s*([^\s"';>/]+))RE", true);
};

const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

} // namespace

namespace {

std::optional<QByteArray> labelled(QByteArrayView contentType) {
    const QByteArray charset = TextEncoding::charsetParameter(contentType);
    if (charset.isEmpty()) return std::nullopt;
    return TextEncoding::forLabel(charset);
}

// The label of an @charset rule that is the sheet's very first bytes, in
// the one form that counts: `@charset "label";`.
std::optional<QByteArray> charsetRule(QByteArrayView bytes) {
    static constexpr QByteArrayView opening("@charset \"");
    if (!bytes.startsWith(opening)) return std::nullopt;
    const QByteArrayView rest =
        bytes.sliced(opening.size()).first(qMin<qsizetype>(bytes.size(), 1024) - opening.size());
    const qsizetype quote = rest.indexOf('"');
    if (quote < 0 || !rest.sliced(quote).startsWith("\";")) return std::nullopt;
    return rest.first(quote).toByteArray();
}

} // namespace

Decoded decodePage(const QByteArray& bytes, QByteArrayView contentType) {
    if (const auto mark = TextEncoding::byteOrderMark(bytes))
        return {*TextEncoding::decode(QByteArrayView(bytes).sliced(mark->length), mark->encoding),
                mark->encoding};
    std::optional<QByteArray> encoding = labelled(contentType);
    if (!encoding) {
        const QString start = QString::fromLatin1(bytes.left(1024));
        const QRegularExpressionMatch meta = patterns().metaCharset.match(start);
        if (meta.hasMatch()) {
            encoding = TextEncoding::forLabel(meta.captured(1).toLatin1());
            // A page cannot say from inside that it is UTF-16: it reads as ASCII.
            if (encoding && TextEncoding::isUTF16(*encoding)) encoding = QByteArray("UTF-8");
            if (encoding == "x-user-defined") encoding = QByteArray("windows-1252");
        }
    }
    if (encoding) {
        // A page in an encoding no browser decodes shows nothing.
        return {TextEncoding::decode(bytes, *encoding).value_or(QString()), *encoding};
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return {std::move(text), "UTF-8"};
    return {*TextEncoding::decode(bytes, "windows-1252"), "windows-1252"};
}

std::optional<Decoded> decodeStylesheet(const QByteArray& bytes, QByteArrayView contentType,
                                        const QByteArray& referrerEncoding) {
    QByteArrayView body = bytes;
    std::optional<QByteArray> encoding;
    if (const auto mark = TextEncoding::byteOrderMark(body)) {
        encoding = mark->encoding;
        body = body.sliced(mark->length);
    }
    if (!encoding) encoding = labelled(contentType);
    if (!encoding) {
        if (const auto label = charsetRule(body)) {
            encoding = TextEncoding::forLabel(*label);
            // A sheet that can say so in ASCII is not UTF-16.
            if (encoding && TextEncoding::isUTF16(*encoding)) encoding = QByteArray("UTF-8");
        }
    }
    if (!encoding && !referrerEncoding.isEmpty()) encoding = referrerEncoding;
    if (!encoding) encoding = QByteArray("UTF-8");
    // No stylesheet in a byte-wide encoding holds a NUL: such bytes are
    // compressed or no text at all.
    if (!TextEncoding::isUTF16(*encoding) && body.contains('\0')) return std::nullopt;
    auto text = TextEncoding::decode(body, *encoding);
    if (!text) return std::nullopt;
    return Decoded{std::move(*text), *encoding};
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
