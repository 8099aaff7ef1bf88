/*
 * Expands a template in one pass from left to right. The text is split into user-perceived
 * characters, each "{" is paired with the nearest "}" after it, and the inside is split into a
 * token and an optional precision. The token is looked up by exact name, its number is taken from
 * the colour and formatted by one shared rule, and anything unknown goes back to the output
 * unchanged. There is no state between calls apart from the constant tables.
 */
#include "FormatRenderer.h"

#include "Color/NamedColors.h"

#include <QTextBoundaryFinder>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace tessik::FormatRenderer {

namespace {

// Each enumerator needs a row in kTokenNames to be recognised and a case in value() to produce
// text. Names that differ only in case, such as hex and HEX, are separate tokens.
enum class Token {
    hex,
    HEX,
    hex8,
    HEX8,
    ARGB,
    argb,
    r,
    g,
    b,
    rf,
    gf,
    bf,
    a,
    a255,
    apct,
    h,
    s,
    l,
    hsbH,
    hsbS,
    hsbB,
    okL,
    okC,
    okH,
    okA,
    okB,
    labL,
    labA,
    labB,
    lchL,
    lchC,
    lchH,
    p3R,
    p3G,
    p3B,
    p3hex,
    P3HEX,
    c,
    m,
    y,
    k,
    lum,
    name,
};

struct TokenName {
    const char* text;
    Token token;
};

constexpr TokenName kTokenNames[] = {
    {"hex", Token::hex},      {"HEX", Token::HEX},    {"hex8", Token::hex8},  {"HEX8", Token::HEX8},
    {"ARGB", Token::ARGB},    {"argb", Token::argb},  {"r", Token::r},        {"g", Token::g},
    {"b", Token::b},          {"rf", Token::rf},      {"gf", Token::gf},      {"bf", Token::bf},
    {"a", Token::a},          {"a255", Token::a255},  {"apct", Token::apct},  {"h", Token::h},
    {"s", Token::s},          {"l", Token::l},        {"hsb.h", Token::hsbH}, {"hsb.s", Token::hsbS},
    {"hsb.b", Token::hsbB},   {"ok.l", Token::okL},   {"ok.c", Token::okC},   {"ok.h", Token::okH},
    {"ok.a", Token::okA},     {"ok.b", Token::okB},   {"lab.l", Token::labL}, {"lab.a", Token::labA},
    {"lab.b", Token::labB},   {"lch.l", Token::lchL}, {"lch.c", Token::lchC}, {"lch.h", Token::lchH},
    {"p3.r", Token::p3R},     {"p3.g", Token::p3G},   {"p3.b", Token::p3B},   {"p3.hex", Token::p3hex},
    {"P3.HEX", Token::P3HEX}, {"c", Token::c},        {"m", Token::m},        {"y", Token::y},
    {"k", Token::k},          {"lum", Token::lum},    {"name", Token::name},
};

// The whole text must match, case included, so "{ r }" with spaces or "{R}" is unknown and
// render() copies it as typed.
std::optional<Token> lookup(QStringView text) {
    for (const TokenName& t : kTokenNames)
        if (text == QLatin1String(t.text)) return t.token;
    return std::nullopt;
}

// A rounded value as a plain decimal integer. Values beyond 64 bits (only
// from hand-edited colours) keep all their digits; NaN and infinities are
// written as the C library writes them.
QString integerText(double rounded) {
    // The limit lies just under 2^63, about 9.22e18, so the cast cannot overflow. The cast also
    // turns a negative zero into plain 0.
    if (std::isfinite(rounded) && std::abs(rounded) < 9.0e18)
        return QString::number(static_cast<qint64>(rounded));
    // The largest double has 309 digits before the point, so with a sign 400 characters are ample.
    std::array<char, 400> buf;
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), rounded, std::chars_format::fixed, 0);
    return QString::fromLatin1(buf.data(), r.ptr - buf.data());
}

// std::round takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
QString integer(double x) {
    return integerText(std::round(x));
}

} // namespace

// This list only describes tokens; recognition uses kTokenNames. A new token that should be both
// rendered and listed needs a row in each.
const std::vector<TokenInfo>& tokens() {
    static const std::vector<TokenInfo> list = [] {
        static constexpr std::pair<const char*, const char*> rows[] = {
            {"hex", "rrggbb lowercase"},
            {"HEX", "RRGGBB uppercase"},
            {"hex8", "rrggbbaa"},
            {"ARGB", "AARRGGBB"},
            {"r", "red 0-255"},
            {"g", "green 0-255"},
            {"b", "blue 0-255"},
            {"rf", "red 0-1"},
            {"gf", "green 0-1"},
            {"bf", "blue 0-1"},
            {"a", "alpha 0-1"},
            {"a255", "alpha 0-255"},
            {"apct", "alpha 0-100"},
            {"h", "HSL hue 0-360"},
            {"s", "HSL saturation 0-100"},
            {"l", "HSL lightness 0-100"},
            {"hsb.h", "HSB hue"},
            {"hsb.s", "HSB saturation 0-100"},
            {"hsb.b", "HSB brightness 0-100"},
            {"ok.l", "OKLCH lightness 0-1"},
            {"ok.c", "OKLCH chroma"},
            {"ok.h", "OKLCH hue"},
            {"ok.a", "OKLab a"},
            {"ok.b", "OKLab b"},
            {"lab.l", "Lab L"},
            {"lab.a", "Lab a"},
            {"lab.b", "Lab b"},
            {"lch.l", "LCH L"},
            {"lch.c", "LCH chroma"},
            {"lch.h", "LCH hue"},
            {"p3.r", "Display P3 red 0-1"},
            {"p3.g", "Display P3 green 0-1"},
            {"p3.b", "Display P3 blue 0-1"},
            {"p3.hex", "rrggbb in Display P3, lowercase"},
            {"P3.HEX", "RRGGBB in Display P3, uppercase"},
            {"c", "cyan 0-100"},
            {"m", "magenta 0-100"},
            {"y", "yellow 0-100"},
            {"k", "key 0-100"},
            {"lum", "relative luminance 0-1"},
            {"name", "nearest CSS color name"},
        };
        std::vector<TokenInfo> v;
        for (const auto& [token, description] : rows)
            v.push_back({QLatin1String(token), QLatin1String(description)});
        return v;
    }();
    return list;
}

// Sign and digits are checked by hand before from_chars sees them, so spaces, a lone sign and
// empty text all give nothing. In render() that means the token's default precision is used.
std::optional<qint64> parsePrecision(QStringView text) {
    QVarLengthArray<char, 32> bytes;
    for (QChar c : text) {
        // Checked before the narrowing cast, which would otherwise turn U+0130 into 0x30, the
        // digit "0".
        if (c.unicode() > 0x7f) return std::nullopt;
        bytes.push_back(static_cast<char>(c.unicode()));
    }
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    const char* digits = p;
    if (digits != end && (*digits == '+' || *digits == '-')) ++digits;
    // Also covers empty input, so *p below is read only when there is a character.
    if (digits == end) return std::nullopt;
    for (const char* q = digits; q != end; ++q)
        if (*q < '0' || *q > '9') return std::nullopt;
    // from_chars takes a "-" but not a "+"; starting at the minus keeps -2^63 readable.
    if (*p == '+') ++p;
    qint64 value = 0;
    const auto r = std::from_chars(p, end, value, 10);
    // A number beyond 64 bits is reported through ec: "9223372036854775808" gives nothing, not a
    // wrapped or clamped value.
    if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
    return value;
}

// With a default of 3 and no precision, 0.5 is written "0.500" and trimmed to "0.5"; with an
// explicit 3 it stays "0.500".
QString num(double x, std::optional<qint64> precision, int defaultPrecision) {
    // The cap comes before the cast to int and bounds the text: sign, 309 digits, point and 100
    // decimals make 411 characters, within the 512 of the buffer. Negative precisions pass through
    // and take the integer branch.
    const qint64 digits = std::min(precision.value_or(defaultPrecision), maxPrecision);
    QString text;
    if (digits < 1) {
        text = integer(x);
    } else {
        // Fixed notation correctly rounded, as printf("%.*f") writes it in the C locale.
        std::array<char, 512> buf;
        const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed,
                                     static_cast<int>(digits));
        text = QString::fromLatin1(buf.data(), r.ptr - buf.data());
        // Zeros go first and then a bare point: "1.250" becomes "1.25" and "2.000" becomes "2".
        if (!precision && text.contains(u'.')) {
            qsizetype n = text.size();
            while (n > 0 && text[n - 1] == u'0')
                --n;
            if (n > 0 && text[n - 1] == u'.') --n;
            text.truncate(n);
        }
    }
    // A tiny negative such as -0.0004 with the default of 3 is written "-0.000" and trimmed to
    // "-0", so the sign is dropped here, after trimming.
    if (text == QLatin1String("-0")) return QStringLiteral("0");
    return text;
}

// The last argument of each num() call is that token's default precision. Fractions shown as
// percentages are multiplied by 100 before rounding, so a saturation of 0.256 gives "26".
std::optional<QString> value(QStringView tokenText, const ColorValue& color, std::optional<qint64> p) {
    const auto token = lookup(tokenText);
    if (!token) return std::nullopt;
    switch (*token) {
    case Token::hex:
        return color.hex();
    case Token::HEX:
        return color.hex().toUpper();
    case Token::hex8:
        return color.hex8();
    case Token::HEX8:
        return color.hex8().toUpper();
    case Token::ARGB:
        return color.argbHex().toUpper();
    case Token::argb:
        return color.argbHex();
    case Token::r:
        return QString::number(color.rgb8()[0]);
    case Token::g:
        return QString::number(color.rgb8()[1]);
    case Token::b:
        return QString::number(color.rgb8()[2]);
    case Token::rf:
        return num(color.srgbClipped().r, p, 3);
    case Token::gf:
        return num(color.srgbClipped().g, p, 3);
    case Token::bf:
        return num(color.srgbClipped().b, p, 3);
    case Token::a:
        return num(color.alpha, p, 2);
    case Token::a255:
        // Goes straight to integer(), so the precision has no effect: an alpha of 0.5 gives 127.5
        // and then "128".
        return integer(color.alpha * 255);
    case Token::apct:
        return num(color.alpha * 100, p, 0);
    case Token::h:
        return num(color.hsl().h, p, 0);
    case Token::s:
        return num(color.hsl().s * 100, p, 0);
    case Token::l:
        return num(color.hsl().l * 100, p, 0);
    case Token::hsbH:
        return num(color.hsb().h, p, 0);
    case Token::hsbS:
        return num(color.hsb().s * 100, p, 0);
    case Token::hsbB:
        return num(color.hsb().b * 100, p, 0);
    case Token::okL:
        return num(color.oklch().l, p, 3);
    case Token::okC:
        return num(color.oklch().c, p, 4);
    case Token::okH:
        return num(color.oklch().h, p, 1);
    case Token::okA:
        return num(color.oklab().a, p, 4);
    case Token::okB:
        return num(color.oklab().b, p, 4);
    case Token::labL:
        return num(color.lab().l, p, 2);
    case Token::labA:
        return num(color.lab().a, p, 2);
    case Token::labB:
        return num(color.lab().b, p, 2);
    case Token::lchL:
        return num(color.lch().l, p, 2);
    case Token::lchC:
        return num(color.lch().c, p, 2);
    case Token::lchH:
        return num(color.lch().h, p, 1);
    case Token::p3R:
        return num(color.displayP3().r, p, 4);
    case Token::p3G:
        return num(color.displayP3().g, p, 4);
    case Token::p3B:
        return num(color.displayP3().b, p, 4);
    case Token::p3hex:
        return color.hexP3();
    case Token::P3HEX:
        return color.hexP3().toUpper();
    case Token::c:
        return num(color.cmyk().c * 100, p, 0);
    case Token::m:
        return num(color.cmyk().m * 100, p, 0);
    case Token::y:
        return num(color.cmyk().y * 100, p, 0);
    case Token::k:
        return num(color.cmyk().k * 100, p, 0);
    case Token::lum:
        return num(color.relativeLuminance(), p, 4);
    case Token::name:
        return NamedColors::nearest(color).name;
    }
    // The switch has no default, which lets a compiler warn about an enumerator without a case;
    // this return covers the path after it.
    return std::nullopt;
}

QString render(const QString& templateText, const ColorValue& color) {
    if (templateText.isEmpty()) return {};

    // Walk user-perceived characters: a brace or colon carrying a combining
    // mark is an ordinary character, not syntax.
    QVarLengthArray<qsizetype, 128> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, templateText);
    // toNextBoundary() returns -1 when there is no further boundary, which ends the loop.
    for (qsizetype pos = 0; pos >= 0 && pos < templateText.size(); pos = finder.toNextBoundary())
        starts.push_back(pos);
    const qsizetype count = starts.size();
    // An extra entry for the end of the text, so that starts[i + 1] is valid for the last
    // character as well. It is not included in count.
    starts.push_back(templateText.size());

    const QStringView text = templateText;
    const auto charAt = [&](qsizetype i) { return text.mid(starts[i], starts[i + 1] - starts[i]); };
    // True only for a character of exactly one UTF-16 unit. The index must be below count, because
    // starts[i + 1] is read.
    const auto is = [&](qsizetype i, char16_t c) {
        return starts[i + 1] - starts[i] == 1 && text[starts[i]] == c;
    };
    const auto span = [&](qsizetype from, qsizetype to) {
        return text.mid(starts[from], starts[to] - starts[from]);
    };

    // The first "}" at or after each character, found in one backward pass so
    // that a template of many unclosed "{" stays linear.
    QVarLengthArray<qsizetype, 128> nextClose(count + 1);
    // A "{" that is the last character looks up index count, so this slot must exist and say that
    // nothing closes it.
    nextClose[count] = -1;
    for (qsizetype i = count - 1; i >= 0; --i)
        nextClose[i] = is(i, u'}') ? i : nextClose[i + 1];

    QString out;
    out.reserve(templateText.size() + 32);
    qsizetype i = 0;
    while (i < count) {
        if (!is(i, u'{')) {
            out += charAt(i);
            ++i;
            continue;
        }
        // The nearest "}" wins and braces do not nest: in "{{r}" the inside is "{r", an unknown
        // token, so all four characters are copied.
        const qsizetype close = nextClose[i + 1];
        // Only the brace is consumed, so the text after it still goes through the loop.
        if (close < 0) {
            out += u'{';
            ++i;
            continue;
        }
        const qsizetype innerStart = i + 1;
        qsizetype tokenStart = innerStart;
        // Leading colons are skipped, so "{:r}" works like "{r}". With nothing but colons, or
        // nothing at all, there is no token and the braces are copied with their contents.
        while (tokenStart < close && is(tokenStart, u':'))
            ++tokenStart;
        std::optional<QString> replacement;
        if (tokenStart < close) {
            qsizetype tokenEnd = tokenStart;
            while (tokenEnd < close && !is(tokenEnd, u':'))
                ++tokenEnd;
            std::optional<qint64> precision;
            // In "{a:2}" the token ends at 2 and the close is at 4, so the span is "2". In "{a:}"
            // it would be empty and is not parsed. "{a:2:3}" passes "2:3", which is refused, so
            // the default applies.
            if (tokenEnd + 1 < close) precision = parsePrecision(span(tokenEnd + 1, close));
            replacement = value(span(tokenStart, tokenEnd), color, precision);
        }
        if (replacement) {
            out += *replacement;
        } else {
            // The whole inside is written back, with its colons and precision, so an unknown
            // placeholder reads exactly as typed.
            out += u'{';
            out += span(innerStart, close);
            out += u'}';
        }
        // Continues after the closing brace in the template, so inserted text is never scanned for
        // placeholders itself.
        i = close + 1;
    }
    return out;
}

} // namespace tessik::FormatRenderer
