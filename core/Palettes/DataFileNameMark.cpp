/*
 * Builds the temporary names of saves and takes them apart again: a stem, the infix, six random
 * letters or digits, then up to two 16-digit hashes, each after a dash. Both directions rest on
 * the same fixed lengths, so changing one means that names already on disk may no longer parse.
 */
#include "Palettes/DataFile.h"
#include "Palettes/DataFileParts.h"

#include <QRandomGenerator>

#include <algorithm>

// The names of a save's temporary files: the saved name's stem, the infix,
// the random part and the mark of what the file holds.

namespace tessik::DataFile {

namespace {

constexpr qsizetype randomLength = 6;
constexpr qsizetype hashDigits = 16;
// "-<16 digits>" once or twice.
constexpr qsizetype markMostLength = 2 * (1 + hashDigits);

// Plain ASCII ranges, since QChar's own letter test would let in other scripts, which randomPart
// never writes.
bool isRandomPart(QStringView part) {
    if (part.size() != randomLength) return false;
    return std::all_of(part.begin(), part.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
}

std::optional<quint64> hashFrom(QStringView text) {
    if (text.size() != hashDigits) return std::nullopt;
    bool ok = false;
    const quint64 hash = text.toULongLong(&ok, 16);
    return ok ? std::optional<quint64>(hash) : std::nullopt;
}

} // namespace

namespace detail {

QString hashText(quint64 hash) {
    // Padded with zeros because the parser goes by length: 255 becomes 00000000000000ff.
    return QStringLiteral("%1").arg(hash, int(hashDigits), 16, QLatin1Char('0'));
}

QString randomPart() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString part;
    for (int i = 0; i < randomLength; ++i)
        part += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return part;
}

} // namespace detail

std::optional<TemporaryName> parseTemporaryName(QStringView name) {
    const QLatin1String infix(temporaryInfix);
    // The last infix counts, as the saved name may contain one itself; at 0 the stem would be
    // empty.
    const qsizetype at = name.lastIndexOf(infix);
    if (at <= 0) return std::nullopt;
    const QStringView tail = name.sliced(at + infix.size());
    if (tail.size() < randomLength || !isRandomPart(tail.first(randomLength))) return std::nullopt;
    TemporaryName parts{name.first(at).toString(), std::nullopt};
    const QStringView mark = tail.sliced(randomLength);
    if (mark.isEmpty()) return parts;
    // "-<written>" or "-<written>-<replaced>"
    if (mark.size() != 1 + hashDigits && mark.size() != markMostLength) return std::nullopt;
    if (mark[0] != u'-') return std::nullopt;
    const auto written = hashFrom(mark.sliced(1, hashDigits));
    if (!written) return std::nullopt;
    NameMark parsed{*written, std::nullopt};
    if (mark.size() == markMostLength) {
        if (mark[1 + hashDigits] != u'-') return std::nullopt;
        // In a mark of 34 characters the dashes are at 0 and 17, and the second hash fills 18 to
        // 33.
        parsed.replaces = hashFrom(mark.sliced(2 + hashDigits));
        if (!parsed.replaces) return std::nullopt;
    }
    parts.mark = parsed;
    return parts;
}

QByteArray temporaryStem(const QByteArray& fileName, bool marked) {
    const qsizetype room =
        nameMostBytes - qsizetype(sizeof temporaryInfix - 1) - randomLength - (marked ? markMostLength : 0);
    if (fileName.size() <= room) return fileName;
    // Never inside a character: a continuation byte (10xxxxxx) starts none.
    qsizetype end = room;
    // If the cut falls on the second byte of a two-byte character, `end` steps back once and the
    // whole character is left out.
    while (end > 0 && (quint8(fileName[end]) & 0xC0) == 0x80)
        --end;
    return fileName.first(end);
}

} // namespace tessik::DataFile
