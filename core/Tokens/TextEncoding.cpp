#include "Tokens/TextEncoding.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <array>
#include <unicode/ucnv.h>
#include <vector>

namespace tessik::TextEncoding {
namespace {

// Every label browsers know, by encoding.
struct Labels {
    const char* encoding;
    std::vector<const char*> labels;
};

const QHash<QByteArray, QByteArray>& labelTable() {
    static const QHash<QByteArray, QByteArray> table = [] {
        const Labels all[] = {
            {"UTF-8",
             {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"}},
            {"IBM866", {"866", "cp866", "csibm866", "ibm866"}},
            {"ISO-8859-2",
             {"csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2",
              "iso_8859-2:1987", "l2", "latin2"}},
            {"ISO-8859-3",
             {"csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3",
              "iso_8859-3:1988", "l3", "latin3"}},
            {"ISO-8859-4",
             {"csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4",
              "iso_8859-4:1988", "l4", "latin4"}},
            {"ISO-8859-5",
             {"csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144", "iso8859-5", "iso88595",
              "iso_8859-5", "iso_8859-5:1988"}},
            {"ISO-8859-6",
             {"arabic", "asmo-708", "csiso88596e", "csiso88596i", "csisolatinarabic", "ecma-114",
              "iso-8859-6", "iso-8859-6-e", "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596",
              "iso_8859-6", "iso_8859-6:1987"}},
            {"ISO-8859-7",
             {"csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", "iso-ir-126",
              "iso8859-7", "iso88597", "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek"}},
            {"ISO-8859-8",
             {"csiso88598e", "csisolatinhebrew", "hebrew", "iso-8859-8", "iso-8859-8-e", "iso-ir-138",
              "iso8859-8", "iso88598", "iso_8859-8", "iso_8859-8:1988", "visual"}},
            {"ISO-8859-8-I", {"csiso88598i", "iso-8859-8-i", "logical"}},
            {"ISO-8859-10",
             {"csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", "latin6"}},
            {"ISO-8859-13", {"iso-8859-13", "iso8859-13", "iso885913"}},
            {"ISO-8859-14", {"iso-8859-14", "iso8859-14", "iso885914"}},
            {"ISO-8859-15", {"csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9"}},
            {"ISO-8859-16", {"iso-8859-16"}},
            {"KOI8-R", {"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"}},
            {"KOI8-U", {"koi8-ru", "koi8-u"}},
            {"macintosh", {"csmacintosh", "mac", "macintosh", "x-mac-roman"}},
            {"windows-874", {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"}},
            {"windows-1250", {"cp1250", "windows-1250", "x-cp1250"}},
            {"windows-1251", {"cp1251", "windows-1251", "x-cp1251"}},
            {"windows-1252",
             {"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1",
              "iso-ir-100", "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1",
              "us-ascii", "windows-1252", "x-cp1252"}},
            {"windows-1253", {"cp1253", "windows-1253", "x-cp1253"}},
            {"windows-1254",
             {"cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599", "iso_8859-9",
              "iso_8859-9:1989", "l5", "latin5", "windows-1254", "x-cp1254"}},
            {"windows-1255", {"cp1255", "windows-1255", "x-cp1255"}},
            {"windows-1256", {"cp1256", "windows-1256", "x-cp1256"}},
            {"windows-1257", {"cp1257", "windows-1257", "x-cp1257"}},
            {"windows-1258", {"cp1258", "windows-1258", "x-cp1258"}},
            {"x-mac-cyrillic", {"x-mac-cyrillic", "x-mac-ukrainian"}},
            {"GBK",
             {"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk", "iso-ir-58",
              "x-gbk"}},
            {"gb18030", {"gb18030"}},
            {"Big5", {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"}},
            {"EUC-JP", {"cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"}},
            {"ISO-2022-JP", {"csiso2022jp", "iso-2022-jp"}},
            {"Shift_JIS",
             {"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j", "x-sjis"}},
            {"EUC-KR",
             {"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987",
              "ks_c_5601-1989", "ksc5601", "ksc_5601", "windows-949"}},
            {"replacement",
             {"csiso2022kr", "hz-gb-2312", "iso-2022-cn", "iso-2022-cn-ext", "iso-2022-kr", "replacement"}},
            {"UTF-16BE", {"unicodefffe", "utf-16be"}},
            {"UTF-16LE",
             {"csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"}},
            {"x-user-defined", {"x-user-defined"}},
        };
        QHash<QByteArray, QByteArray> byLabel;
        for (const Labels& encoding : all)
            for (const char* label : encoding.labels)
                byLabel.insert(QByteArray(label), QByteArray(encoding.encoding));
        return byLabel;
    }();
    return table;
}

bool isASCIIWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

QByteArrayView trimmed(QByteArrayView text) {
    while (!text.isEmpty() && isASCIIWhiteSpace(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isASCIIWhiteSpace(text.back()))
        text.chop(1);
    return text;
}

// Windows-1252's bytes 0x80 to 0x9F; every other byte is its own code point.
constexpr std::array<char16_t, 32> windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A single-byte encoding: each byte one UTF-16 unit, as `unit` maps it.
template <typename Unit> QString byteByByte(QByteArrayView bytes, Unit unit) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes)
        *out++ = QChar(unit(static_cast<unsigned char>(byte)));
    return text;
}

QString windows1252(QByteArrayView bytes) {
    return byteByByte(bytes, [](unsigned char value) {
        return (value >= 0x80 && value <= 0x9F) ? windows1252High[value - 0x80] : char16_t(value);
    });
}

QString userDefined(QByteArrayView bytes) {
    return byteByByte(bytes, [](unsigned char value) {
        return value < 0x80 ? char16_t(value) : char16_t(0xF780 + value - 0x80);
    });
}

QString withQt(QByteArrayView bytes, QStringConverter::Encoding encoding) {
    // The caller has taken off the byte order mark; a second one is text.
    QStringDecoder decoder(encoding,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// A browser reads an odd byte at the end of UTF-16 as U+FFFD.
QString utf16(QByteArrayView bytes, QStringConverter::Encoding encoding) {
    if (bytes.size() % 2 == 0) return withQt(bytes, encoding);
    return withQt(bytes.chopped(1), encoding) + QChar(QChar::ReplacementCharacter);
}

// Every unpaired surrogate as U+FFFD. Qt's UTF-16 decoder passes each code
// unit through, paired or not, and text with an unpaired one is no text to
// the pattern matching that reads it next: not one pattern would match.
QString valid(QString text) {
    const qsizetype n = text.size();
    const QChar* units = text.constData();
    qsizetype i = 0;
    // Most text has none: it is handed back as it is, unshared.
    while (i < n && !units[i].isSurrogate())
        ++i;
    if (i == n) return text;
    QChar* unit = text.data();
    for (; i < n; ++i) {
        if (unit[i].isHighSurrogate() && i + 1 < n && unit[i + 1].isLowSurrogate())
            ++i;
        else if (unit[i].isSurrogate())
            unit[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// The other legacy encodings, through ICU's converter of the same name.
// Bytes a converter has no character for become U+FFFD.
std::optional<QString> withICU(QByteArrayView bytes, const QByteArray& encoding) {
    // ISO-8859-8-I differs from ISO-8859-8 only in how text is laid out.
    const QByteArray name = encoding == "ISO-8859-8-I" ? QByteArray("ISO-8859-8") : encoding;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name.constData(), &status);
    if (U_FAILURE(status) || !converter) return std::nullopt;
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
    QString text;
    // No byte makes more than two UTF-16 units.
    text.resize(2 * bytes.size() + 1);
    const char* source = bytes.data();
    UChar* target = reinterpret_cast<UChar*>(text.data());
    status = U_ZERO_ERROR;
    ucnv_toUnicode(converter, &target, target + text.size(), &source, source + bytes.size(), nullptr, true,
                   &status);
    ucnv_close(converter);
    if (U_FAILURE(status)) return std::nullopt;
    text.truncate(target - reinterpret_cast<UChar*>(text.data()));
    // Converters whose own substitute is 0x1A put U+001A for a byte they have
    // no character for; a browser puts U+FFFD. Neither is part of any CSS token.
    return text;
}

// ASCII as itself and every other byte as U+FFFD: for an ASCII-based
// encoding this system has no converter for, its ASCII (every CSS keyword
// and colour) still reads.
QString asciiOnly(QByteArrayView bytes) {
    return byteByByte(bytes, [](unsigned char value) {
        return value < 0x80 ? char16_t(value) : char16_t(QChar::ReplacementCharacter);
    });
}

// The encoding a byte order mark at the start of `bytes` gives, and the
// mark's length; nullopt without one.
struct ByteOrderMark {
    QByteArray encoding;
    qsizetype length = 0;
};

std::optional<ByteOrderMark> byteOrderMark(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return ByteOrderMark{"UTF-8", 3};
    if (bytes.startsWith("\xFE\xFF")) return ByteOrderMark{"UTF-16BE", 2};
    if (bytes.startsWith("\xFF\xFE")) return ByteOrderMark{"UTF-16LE", 2};
    return std::nullopt;
}

// The encodings whose text holds NUL bytes.
bool isUTF16(const QByteArray& encoding) {
    return encoding == "UTF-16LE" || encoding == "UTF-16BE";
}

// The encoding the charset of a Content-Type names, if any it names.
std::optional<QByteArray> labelled(QByteArrayView contentType) {
    const QByteArray charset = charsetParameter(contentType);
    if (charset.isEmpty()) return std::nullopt;
    return forLabel(charset);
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

// The encoding a meta tag among the page's first 1024 bytes declares, as its
// own charset attribute or inside http-equiv's content.
std::optional<QByteArray> metaCharset(const QByteArray& page) {
    static const QRegularExpression pattern = [] {
        QRegularExpression made(QStringLiteral(R"RE(<meta\s[^>]*?charset\s*=\s*["']?\s*([^\s"';>/]+))RE"),
                                QRegularExpression::UseUnicodePropertiesOption |
                                    QRegularExpression::CaseInsensitiveOption);
        made.optimize();
        return made;
    }();
    const QRegularExpressionMatch meta = pattern.match(QString::fromLatin1(page.left(1024)));
    if (!meta.hasMatch()) return std::nullopt;
    return forLabel(meta.captured(1).toLatin1());
}

} // namespace

Decoded decodePage(const QByteArray& bytes, QByteArrayView contentType) {
    if (const auto mark = byteOrderMark(bytes))
        return {*decode(QByteArrayView(bytes).sliced(mark->length), mark->encoding), mark->encoding};
    std::optional<QByteArray> encoding = labelled(contentType);
    if (!encoding) {
        encoding = metaCharset(bytes);
        // A page cannot say from inside that it is UTF-16: it reads as ASCII.
        if (encoding && isUTF16(*encoding)) encoding = QByteArray("UTF-8");
        if (encoding == "x-user-defined") encoding = QByteArray("windows-1252");
    }
    if (encoding) {
        // A page in an encoding no browser decodes shows nothing.
        return {decode(bytes, *encoding).value_or(QString()), *encoding};
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return {valid(std::move(text)), "UTF-8"};
    return {windows1252(bytes), "windows-1252"};
}

std::optional<Decoded> decodeStylesheet(const QByteArray& bytes, QByteArrayView contentType,
                                        const QByteArray& referrerEncoding) {
    QByteArrayView body = bytes;
    std::optional<QByteArray> encoding;
    if (const auto mark = byteOrderMark(body)) {
        encoding = mark->encoding;
        body = body.sliced(mark->length);
    }
    if (!encoding) encoding = labelled(contentType);
    if (!encoding) {
        if (const auto label = charsetRule(body)) {
            encoding = forLabel(*label);
            // A sheet that can say so in ASCII is not UTF-16.
            if (encoding && isUTF16(*encoding)) encoding = QByteArray("UTF-8");
        }
    }
    if (!encoding && !referrerEncoding.isEmpty()) encoding = referrerEncoding;
    if (!encoding) encoding = QByteArray("UTF-8");
    // No stylesheet in a byte-wide encoding holds a NUL: such bytes are
    // compressed or no text at all.
    if (!isUTF16(*encoding) && body.contains('\0')) return std::nullopt;
    auto text = decode(body, *encoding);
    if (!text) return std::nullopt;
    return Decoded{std::move(*text), *encoding};
}

std::optional<QByteArray> forLabel(QByteArrayView label) {
    const QByteArray key = trimmed(label).toByteArray().toLower();
    const auto found = labelTable().constFind(key);
    if (found == labelTable().constEnd()) return std::nullopt;
    return *found;
}

std::optional<QString> decode(QByteArrayView bytes, const QByteArray& encoding) {
    if (encoding == "UTF-8") return valid(withQt(bytes, QStringConverter::Utf8));
    if (encoding == "UTF-16LE") return valid(utf16(bytes, QStringConverter::Utf16LE));
    if (encoding == "UTF-16BE") return valid(utf16(bytes, QStringConverter::Utf16BE));
    if (encoding == "windows-1252") return windows1252(bytes);
    if (encoding == "x-user-defined") return userDefined(bytes);
    if (encoding == "replacement") return std::nullopt;
    if (auto text = withICU(bytes, encoding)) return valid(std::move(*text));
    return asciiOnly(bytes);
}

QByteArray charsetParameter(QByteArrayView contentType) {
    QByteArray found;
    // Several Content-Type fields arrive joined by commas: the last charset counts.
    for (const QByteArray& type : contentType.toByteArray().split(',')) {
        const QList<QByteArray> parameters = type.split(';');
        for (qsizetype i = 1; i < parameters.size(); ++i) {
            const QByteArray parameter = parameters[i].trimmed();
            const qsizetype equals = parameter.indexOf('=');
            if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset") continue;
            QByteArray value = parameter.mid(equals + 1).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            if (!value.isEmpty()) found = value;
        }
    }
    return found;
}

} // namespace tessik::TextEncoding
