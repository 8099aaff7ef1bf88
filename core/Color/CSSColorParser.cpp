/*
 * Reads colour text by trying one notation after another and returns nothing when none fits. Both
 * public entry points go through parseText, which trims and lower-cases the input, then tries "#"
 * hexadecimal, names, functions and, for typed text only, bare hexadecimal digits. Functions are
 * cut into pieces, the alpha is taken off, and the remaining components are read by number() or
 * angle(), which both rest on plainNumber(). Later steps compare against lower-case names and rely
 * on that first normalisation. No state is kept between calls.
 */
#include "CSSColorParser.h"

#include "NamedColors.h"

#include <QVarLengthArray>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace tessik::CSSColorParser {

namespace {

using Pieces = QVarLengthArray<QStringView, 8>;

bool isSpaceOrTab(QChar c) {
    return c == u' ' || c == u'\t';
}

QStringView trimSpacesAndTabs(QStringView s) {
    while (!s.isEmpty() && isSpaceOrTab(s.front()))
        s = s.mid(1);
    while (!s.isEmpty() && isSpaceOrTab(s.back()))
        s.chop(1);
    return s;
}

// Spaces and commas both separate, in any mix and number; tabs do not.
Pieces splitPieces(QStringView s) {
    Pieces out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= s.size(); ++i) {
        // The extra turn at i == s.size() closes the last piece. Empty stretches between
        // separators are dropped, so "255, 0,,0" gives three pieces.
        if (i == s.size() || s[i] == u' ' || s[i] == u',') {
            if (i > start) out.push_back(s.mid(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// True for empty text as well, so callers check for emptiness or length themselves.
bool allHexDigits(QStringView s) {
    for (QChar c : s)
        if (hexDigit(c) < 0) return false;
    return true;
}

// Digits with at most one point (at least one digit), then optionally the
// exponent letter, an optional sign and at least one decimal digit. Checked
// first because the standard library's hexadecimal reader takes malformed
// exponents such as "1p+-5".
bool wellFormed(std::string_view s, bool hex) {
    std::size_t i = 0;
    bool digits = false, point = false;
    // In hexadecimal "e" counts as a digit, which is why only "p" can start the exponent there.
    // "12.5e+3" stops this loop at "e"; a second point also stops it and then fails the exponent
    // letter test.
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '.' && !point) {
            point = true;
        } else if (hex ? hexDigit(QChar(c)) >= 0 : (c >= '0' && c <= '9')) {
            digits = true;
        } else {
            break;
        }
    }
    if (!digits) return false;
    if (i == s.size()) return true;
    const char e = s[i];
    if (hex ? (e != 'p' && e != 'P') : (e != 'e' && e != 'E')) return false;
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// from_chars reports a value beyond the double range without telling which
// end; the position of the first significant digit and the exponent do.
bool overflows(std::string_view s, bool hex) {
    // Estimates the power of the first significant digit and adds the written exponent; only the
    // sign of the sum matters. It is meant for text from_chars has already called out of range,
    // where the sum is far from zero, and it relies on wellFormed() having accepted the text.
    long long magnitude = 0;
    bool seenPoint = false, found = false;
    long long intDigits = 0, fracZeros = 0, intLeading = 0;
    std::size_t i = 0;
    const char expChar = hex ? 'p' : 'e';
    for (; i < s.size() && s[i] != expChar && s[i] != (hex ? 'P' : 'E'); ++i) {
        const char c = s[i];
        if (c == '.') {
            seenPoint = true;
            continue;
        }
        const bool zero = c == '0';
        if (!seenPoint) {
            if (!found && zero)
                ++intLeading;
            else
                found = true;
            ++intDigits;
        } else if (!found) {
            if (zero)
                ++fracZeros;
            else
                found = true;
        }
    }
    // Nothing but zeros is zero whatever the exponent, so it cannot overflow.
    if (!found) return false;
    const long long significantIntDigits = intDigits - intLeading;
    // "250" gives 2 and "0.001" gives -3, the decimal powers of their first significant digits. A
    // hexadecimal digit is worth four binary places and the "p" exponent is a power of two, hence
    // the factor 4 below.
    magnitude = significantIntDigits > 0 ? significantIntDigits - 1 : -(fracZeros + 1);
    if (hex) magnitude *= 4;
    long long exponent = 0;
    if (i < s.size()) {
        ++i;
        bool negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
        // Saturates: the exponent may have any number of digits.
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            exponent = std::min(exponent * 10 + (s[i] - '0'), 1'000'000'000LL);
        if (negative) exponent = -exponent;
    }
    // "1e999" gives 0 + 999, an overflow; "1e-999" gives -999, an underflow that plainNumber turns
    // into 0.
    return magnitude + exponent > 0;
}

bool finite(const ColorValue& c) {
    return std::isfinite(c.lr) && std::isfinite(c.lg) && std::isfinite(c.lb) && std::isfinite(c.alpha);
}

std::optional<ColorValue> checked(const ColorValue& c) {
    // Infinite or NaN components could never be saved or shown; such text holds no colour.
    if (!finite(c)) return std::nullopt;
    return c;
}

// Reads each piece with `read`, refusing pieces that are not finite numbers.
template <typename Read> bool readAll(const Pieces& pieces, qsizetype from, double (&out)[3], Read read) {
    for (int i = 0; i < 3; ++i) {
        // The component index goes along with the piece so that one reader can treat components
        // differently, such as a hue in third place.
        const auto v = read(i, pieces[from + i]);
        if (!v || !std::isfinite(*v)) return false;
        out[i] = *v;
    }
    return true;
}

// `from` skips a leading function name when the text had no parentheses. Percentages are turned
// into fractions while reading; the unitless values wait, because whether they are bytes or
// fractions depends on all three together.
std::optional<ColorValue> rgb(const Pieces& pieces, qsizetype from, double alpha) {
    if (pieces.size() - from != 3) return std::nullopt;
    double v[3];
    bool percent[3];
    bool anyPoint = false;
    for (int i = 0; i < 3; ++i) {
        QStringView piece = pieces[from + i];
        anyPoint = anyPoint || piece.contains(u'.');
        percent[i] = piece.endsWith(u'%');
        const auto n = plainNumber(percent[i] ? piece.chopped(1) : piece);
        if (!n || !std::isfinite(*n)) return std::nullopt;
        v[i] = percent[i] ? *n / 100 : *n;
    }
    // rgb(0.2, 0.5, 1.0) is pasted from code as fractions; rgb(1, 0, 0) is bytes.
    const bool fractions = v[0] <= 1 && v[1] <= 1 && v[2] <= 1 && anyPoint;
    // rgb(0.2, 0.5, 1.0) is kept as it is, while rgb(1, 0, 0) has no point and becomes 1/255, 0,
    // 0. One value above 1 is enough to make the unitless ones bytes.
    if (!fractions)
        for (int i = 0; i < 3; ++i)
            if (!percent[i]) v[i] /= 255;
    return checked(ColorValue::sRGB(v[0], v[1], v[2], alpha));
}

// Saturation and lightness of hsl(), whiteness and blackness of hwb(), as
// fractions. CSS writes them on a 0-100 scale, with or without "%"
// (hsl(120 30 50)); code pastes them as fractions (hsl(120, 0.3, 0.5)). Read
// like rgb(): unitless values that are all at most 1 with a point among them
// are fractions, any other unitless value is on the 0-100 scale. Percentages
// are fractions either way.
bool readFractionPair(const Pieces& pieces, double& first, double& second) {
    // The caller must have checked that there are three pieces: the hue at 0 and the pair at 1 and
    // 2.
    double v[2];
    bool unitless[2];
    bool allSmall = true, anyPoint = false;
    for (int i = 0; i < 2; ++i) {
        const QStringView piece = trimSpacesAndTabs(pieces[1 + i]);
        const auto n = number(piece, 1);
        if (!n || !std::isfinite(*n)) return false;
        v[i] = *n;
        // "none" is already 0 and a percentage already a fraction, so neither takes part in the
        // choice of scale nor is divided again. In "0.5 50%" the lone unitless 0.5 has a point and
        // stays 0.5.
        unitless[i] = !piece.endsWith(u'%') && piece != u"none";
        if (unitless[i]) {
            allSmall = allSmall && *n <= 1;
            anyPoint = anyPoint || piece.contains(u'.');
        }
    }
    const bool fractions = allSmall && anyPoint;
    for (int i = 0; i < 2; ++i)
        if (unitless[i] && !fractions) v[i] /= 100;
    first = v[0];
    second = v[1];
    return true;
}

// A hue and two components read by readFractionPair.
bool readHueAndFractions(const Pieces& pieces, double (&out)[3]) {
    if (pieces.size() != 3) return false;
    const auto hue = angle(pieces[0]);
    if (!hue || !std::isfinite(*hue)) return false;
    out[0] = *hue;
    return readFractionPair(pieces, out[1], out[2]);
}

// Mixes the pure hue with white and black: with w = 0.2 and k = 0.3 the scale is 0.5, so a full
// channel lands on 0.7 (1 - k) and an empty one on 0.2 (w).
std::optional<ColorValue> hwb(double hue, double w, double k, double alpha) {
    RGB e;
    // From a sum of 1 on no hue is left, and a scale of zero or less would invert the channels.
    // The ratio gives the grey: 0.6 and 0.6 give 0.5.
    if (w + k >= 1) {
        const double grey = w / (w + k);
        e = {grey, grey, grey};
    } else {
        const RGB pure = ColorMath::hslToRGB({hue, 1, 0.5});
        const double scale = 1 - w - k;
        e = {pure.r * scale + w, pure.g * scale + w, pure.b * scale + w};
    }
    return checked(ColorValue::sRGB(e.r, e.g, e.b, alpha));
}

// The first piece names the colour space, so four pieces are needed and the components start at
// index 1. An unknown space yields no colour.
std::optional<ColorValue> colorFunction(const Pieces& pieces, double alpha) {
    if (pieces.size() != 4) return std::nullopt;
    double v[3];
    if (!readAll(pieces, 1, v, [](int, QStringView p) { return number(p, 1); })) return std::nullopt;
    const QStringView space = pieces[0];
    if (space == u"srgb") return checked(ColorValue::sRGB(v[0], v[1], v[2], alpha));
    if (space == u"display-p3") return checked(ColorValue::displayP3(v[0], v[1], v[2], alpha));
    if (space == u"srgb-linear") return checked(ColorValue(v[0], v[1], v[2], alpha, ColorProfile::sRGB));
    if (space == u"xyz" || space == u"xyz-d65")
        return checked(ColorValue::xyz({v[0], v[1], v[2]}, alpha, ColorProfile::sRGB));
    return std::nullopt;
}

// Expects lower-case text. The name before "(" selects the reader, but the alpha is removed first
// so that the component readers see just their own pieces.
std::optional<ColorValue> parseFunction(QStringView text) {
    const qsizetype open = text.indexOf(u'(');
    if (open < 0 || !text.endsWith(u')')) {
        // "rgb 255 0 0", as written in some tools' colour dialogs.
        const Pieces pieces = splitPieces(text);
        if (pieces.size() == 4 && (pieces[0] == u"rgb" || pieces[0] == u"rgba")) return rgb(pieces, 1, 1);
        return std::nullopt;
    }
    const QStringView name = trimSpacesAndTabs(text.left(open));
    QStringView args = text.mid(open + 1, text.size() - open - 2);

    double alpha = 1;
    // The slash has to be cut off before splitting, since it is no separator for splitPieces. An
    // alpha that cannot be read leaves the value at 1 instead of refusing the colour.
    if (const qsizetype slash = args.indexOf(u'/'); slash >= 0) {
        if (const auto a = number(args.mid(slash + 1), 1)) alpha = *a;
        args = args.left(slash);
    }
    Pieces pieces = splitPieces(args);
    const bool legacy = name == u"rgb" || name == u"rgba" || name == u"hsl" || name == u"hsla";
    // The older comma form carries alpha as a fourth piece: rgba(255, 0, 0, 0.5). Removing it
    // leaves the three pieces that the readers insist on.
    if (legacy && pieces.size() == 4) {
        if (const auto a = number(pieces[3], 1)) alpha = *a;
        pieces.removeLast();
    }
    // Must come before the clamp, which would turn infinity into 1 and NaN into 0 and so hide a
    // bad alpha from checked().
    if (!std::isfinite(alpha)) return std::nullopt;
    alpha = clamped01(alpha);

    double v[3];
    // Captures by reference: it fills `v` and sees `pieces` after the alpha was removed. `v` holds
    // usable values only when this returns true.
    auto read = [&](auto reader) { return pieces.size() == 3 && readAll(pieces, 0, v, reader); };

    if (name == u"rgb" || name == u"rgba") return rgb(pieces, 0, alpha);
    if (name == u"hsl" || name == u"hsla") {
        if (!readHueAndFractions(pieces, v)) return std::nullopt;
        return checked(ColorValue::hsl({v[0], v[1], v[2]}, alpha));
    }
    if (name == u"hwb") {
        if (!readHueAndFractions(pieces, v)) return std::nullopt;
        return hwb(v[0], v[1], v[2], alpha);
    }
    if (name == u"oklch") {
        // The number given is what 100% stands for in that component: a chroma of "50%" becomes
        // 0.2 here. The hue goes through angle() so that units are accepted.
        if (!read([](int i, QStringView p) { return i == 2 ? angle(p) : number(p, i == 0 ? 1 : 0.4); }))
            return std::nullopt;
        return checked(ColorValue::oklch({v[0], v[1], v[2]}, alpha));
    }
    if (name == u"oklab") {
        if (!read([](int i, QStringView p) { return number(p, i == 0 ? 1 : 0.4); })) return std::nullopt;
        return checked(ColorValue::oklab({v[0], v[1], v[2]}, alpha));
    }
    if (name == u"lab") {
        if (!read([](int i, QStringView p) { return number(p, i == 0 ? 100 : 125); })) return std::nullopt;
        return checked(ColorValue::lab({v[0], v[1], v[2]}, alpha));
    }
    if (name == u"lch") {
        if (!read([](int i, QStringView p) { return i == 2 ? angle(p) : number(p, i == 0 ? 100 : 150); }))
            return std::nullopt;
        return checked(ColorValue::lch({v[0], v[1], v[2]}, alpha));
    }
    if (name == u"color") return colorFunction(pieces, alpha);
    return std::nullopt;
}

} // namespace

// Copies the text to plain bytes, takes off the sign and any "0x", checks the shape of numerals
// and leaves the conversion to from_chars, which ignores the locale.
std::optional<double> plainNumber(QStringView text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (QChar c : text) {
        // from_chars works on char, so anything outside ASCII is refused before the narrowing cast
        // could turn it into some other character.
        if (c.unicode() > 0x7f) return std::nullopt;
        bytes.push_back(static_cast<char>(c.unicode()));
    }
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // from_chars rejects a leading "+" but takes "-", so the sign is consumed by hand above and a
    // second one refused here; otherwise "+-5" would read as -5.
    if (p == end || *p == '+' || *p == '-') return std::nullopt;

    bool hex = false;
    if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        // strtod needs a hex digit or point after "0x"; from_chars would also take a sign or "inf".
        if (end - p == 2 || (hexDigit(QChar(p[2])) < 0 && p[2] != '.')) return std::nullopt;
        // from_chars in hexadecimal format expects no "0x" prefix and would stop after the 0.
        p += 2;
        hex = true;
    }
    // "inf", "infinity" and "nan" are left to from_chars; every numeral is checked.
    const bool numeral = hex || *p == '.' || (*p >= '0' && *p <= '9');
    if (numeral && !wellFormed(std::string_view(p, static_cast<std::size_t>(end - p)), hex))
        return std::nullopt;
    double value = 0;
    const auto result =
        std::from_chars(p, end, value, hex ? std::chars_format::hex : std::chars_format::general);
    // A partial read is a failure: "12px" stops at "p" and gives nothing.
    if (result.ptr != end) return std::nullopt;
    // In this case from_chars leaves `value` untouched, so the limit is chosen here. The sign is
    // applied afterwards, which makes "-1e999" negative infinity.
    if (result.ec == std::errc::result_out_of_range)
        value = overflows(std::string_view(p, static_cast<std::size_t>(end - p)), hex)
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    else if (result.ec != std::errc())
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<double> number(QStringView piece, double percentBase) {
    const QStringView s = trimSpacesAndTabs(piece);
    if (s == u"none") return 0.0;
    if (s.endsWith(u'%')) {
        const auto n = plainNumber(s.chopped(1));
        if (!n) return std::nullopt;
        return *n * percentBase / 100;
    }
    return plainNumber(s);
}

std::optional<double> angle(QStringView piece) {
    const QStringView s = trimSpacesAndTabs(piece);
    if (s == u"none") return 0.0;
    // Strips as many characters as the unit has and scales the rest to degrees: "100grad" gives 90
    // and "0.5turn" gives 180. A bare unit leaves empty text, which plainNumber refuses.
    const auto withUnit = [&s](QStringView unit, double factor) -> std::optional<double> {
        const auto n = plainNumber(s.chopped(unit.size()));
        if (!n) return std::nullopt;
        return *n * factor;
    };
    if (s.endsWith(u"deg")) return withUnit(u"deg", 1);
    // "grad" ends in "rad", so it has to be recognised first.
    if (s.endsWith(u"grad")) return withUnit(u"grad", 0.9);
    if (s.endsWith(u"rad")) {
        const auto n = plainNumber(s.chopped(3));
        if (!n) return std::nullopt;
        return *n * 180 / std::numbers::pi;
    }
    if (s.endsWith(u"turn")) return withUnit(u"turn", 360);
    return plainNumber(s);
}

std::optional<ColorValue> parseHex(const QString& text) {
    QStringView s = text;
    if (s.startsWith(u'#')) s = s.mid(1);
    if (s.isEmpty() || !allHexDigits(s)) return std::nullopt;
    QVarLengthArray<int, 8> digits;
    for (QChar c : s) {
        const int d = hexDigit(c);
        digits.push_back(d);
        // Short forms double each digit: "f80" becomes ff 88 00, that is 255, 136, 0. Four digits
        // become eight, the last pair being the alpha.
        if (s.size() == 3 || s.size() == 4) digits.push_back(d);
    }
    // Lengths such as 5 or 7 arrive undoubled and are refused here, so byte() below never reads
    // past the end.
    if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
    const auto byte = [&digits](int i) { return digits[2 * i] * 16 + digits[2 * i + 1]; };
    const double alpha = digits.size() == 8 ? byte(3) / 255.0 : 1.0;
    return ColorValue::sRGB8(byte(0), byte(1), byte(2), alpha);
}

namespace {

// `typedText` admits the forms that only make sense when a person enters a colour: "0x" prefixes
// and bare digits.
std::optional<ColorValue> parseText(const QString& input, bool typedText) {
    QString text = input.trimmed().toLower();
    if (text.isEmpty()) return std::nullopt;
    if (text.endsWith(u';')) text.chop(1);
    if (typedText && text.startsWith(QLatin1String("0x"))) text.replace(0, 2, QStringLiteral("#"));
    if (text.startsWith(u'#')) return parseHex(text.mid(1));
    // Names come before functions and bare digits, so a word in the table is settled there.
    if (const auto hex = NamedColors::hex(text)) return parseHex(*hex);
    if (const auto color = parseFunction(text)) return color;
    const qsizetype n = text.size();
    // Tried last, and with 3, 6 or 8 digits only: a bare four-digit number such as "2024" is not
    // taken for a colour, though "#2024" is.
    if (typedText && (n == 3 || n == 6 || n == 8) && allHexDigits(text)) return parseHex(text);
    return std::nullopt;
}

} // namespace

std::optional<ColorValue> parse(const QString& input) {
    return parseText(input, true);
}

std::optional<ColorValue> parseStylesheetValue(const QString& input) {
    return parseText(input, false);
}

} // namespace tessik::CSSColorParser

// Uses the typed-text rules, so "0xff8800" and "ff8800" are accepted through this member too.
std::optional<tessik::ColorValue> tessik::ColorValue::parse(const QString& text) {
    return CSSColorParser::parse(text);
}
