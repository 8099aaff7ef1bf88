#include "Tokens/ImportText.h"

#include "Tokens/TextEncoding.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>
#include <algorithm>

namespace tessik::ImportText {

namespace {

bool startsAsJSON(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
    for (char c : bytes) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        return c == '{' || c == '[';
    }
    return false;
}

std::optional<WrittenKind> writtenKind(const QByteArray& bytes, const QString& suffix) {
    const QString kind = suffix.toLower();
    if (bytes.startsWith("ASEF") || kind == QLatin1String("ase")) return WrittenKind::aseFile;
    if (bytes.startsWith("\x04\x0bstreamtyped") || kind == QLatin1String("clr"))
        return WrittenKind::colorList;
    return std::nullopt;
}

// The offset of the first byte that does not belong to well-formed UTF-8
// (an overlong form, a surrogate or a sequence cut short included), or -1.
qsizetype firstMalformed(QByteArrayView bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return i;
        }
        for (int k = 1; k <= more; ++k) {
            if (i + k >= size) return i;
            const unsigned char next = b[i + k];
            if (k == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF)) return i;
        }
        i += more + 1;
    }
    return -1;
}

Place placeOf(QByteArrayView bytes, qsizetype offset) {
    return {1 + qsizetype(std::count(bytes.begin(), bytes.begin() + offset, '\n')), offset + 1};
}

// Strict UTF-8 (a byte order mark skipped), or the place it stops being so.
Decoded utf8(const QByteArray& bytes, bool json) {
    Decoded out;
    out.json = json;
    if (const qsizetype bad = firstMalformed(bytes); bad >= 0) {
        out.notUTF8 = placeOf(bytes, bad);
        return out;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    out.text = decoder.decode(bytes);
    return out;
}

} // namespace

Decoded decode(const QByteArray& bytes, const QString& suffix) {
    if (const auto written = writtenKind(bytes, suffix)) {
        Decoded out;
        out.written = written;
        return out;
    }
    // JSON is UTF-8 (RFC 8259), whatever else it might claim.
    if (startsAsJSON(bytes)) return utf8(bytes, true);
    // A stylesheet in the encoding it declares. Without a declaration it is
    // UTF-8, and bytes that are not are refused rather than read as U+FFFD:
    // the user is told where and can declare the encoding. A sheet a browser
    // would not decode at all (a NUL outside UTF-16) is read as UTF-8 too.
    const auto sheet = TextEncoding::decodeStylesheet(bytes);
    if (!sheet || sheet->encoding == "UTF-8") {
        Decoded out = utf8(bytes, false);
        if (out.text && out.text->startsWith(u'\xFEFF')) out.text->remove(0, 1);
        return out;
    }
    Decoded out;
    out.text = sheet->text;
    return out;
}

std::optional<JSONProblem> jsonProblem(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    QJsonParseError error;
    QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError) return std::nullopt;
    JSONProblem problem;
    const qsizetype offset = std::clamp<qsizetype>(error.offset, 0, bytes.size());
    qsizetype end = bytes.size();
    while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\n' || bytes[end - 1] == '\r' ||
                       bytes[end - 1] == '\t'))
        --end;
    // The parser ran out of text: whatever it calls the fault (an object
    // left open is also its word for a missing comma), the JSON is cut short.
    problem.incomplete = offset >= end;
    problem.line = 1 + std::count(bytes.cbegin(), bytes.cbegin() + offset, '\n');
    const qsizetype lineStart = offset == 0 ? 0 : bytes.lastIndexOf('\n', offset - 1) + 1;
    // Characters, not bytes: each byte but a continuation byte starts one.
    qsizetype column = 1;
    for (qsizetype i = lineStart; i < offset; ++i)
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) ++column;
    problem.column = column;
    problem.what = error.errorString();
    return problem;
}

} // namespace tessik::ImportText
