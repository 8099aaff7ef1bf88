#include "Views/TextElision.h"

#include <QFontMetricsF>

#include <algorithm>
#include <numeric>

namespace tessik::TextElision {
namespace {

// A cut never falls between the halves of a surrogate pair.
qsizetype whole(const QString& text, qsizetype at) {
    if (at > 0 && at < text.size() && text[at].isLowSurrogate()) --at;
    return at;
}

// The largest n in [0, most] for which fits(n) holds, fits being true up to
// some n and false after it; -1 when it holds for none.
template <typename Fits> qsizetype largest(qsizetype most, Fits fits) {
    qsizetype low = 0, high = most, found = -1;
    while (low <= high) {
        const qsizetype middle = low + (high - low) / 2;
        if (fits(middle)) {
            found = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return found;
}

QString head(const QString& text, qsizetype count) {
    // No space left dangling before the ellipsis.
    QString part = text.left(whole(text, count));
    while (!part.isEmpty() && part.back().isSpace())
        part.chop(1);
    return part;
}

QString tail(const QString& text, qsizetype count) {
    qsizetype from = text.size() - count;
    if (from > 0 && from < text.size() && text[from].isLowSurrogate()) ++from;
    QString part = text.mid(from);
    while (!part.isEmpty() && part.front().isSpace())
        part.remove(0, 1);
    return part;
}

} // namespace

QString numberedEnd(const QString& name) {
    constexpr qsizetype longestWord = 12;
    const qsizetype space = name.lastIndexOf(QLatin1Char(' '));
    if (space <= 0) return {};
    const QString word = name.mid(space + 1);
    if (word.isEmpty() || word.size() > longestWord) return {};
    bool digit = false;
    for (const QChar c : word)
        digit = digit || c.isDigit();
    return digit ? name.mid(space) : QString();
}

QString elideEnd(const QString& text, double width, const Measure& measure) {
    if (measure(text) <= width) return text;
    const qsizetype kept =
        largest(text.size() - 1, [&](qsizetype n) { return measure(head(text, n) + ellipsis) <= width; });
    return kept < 0 ? QString() : head(text, kept) + ellipsis;
}

QString elideMiddle(const QString& text, double width, const Measure& measure) {
    if (measure(text) <= width) return text;
    const auto shortened = [&](qsizetype n) {
        return head(text, (n + 1) / 2) + ellipsis + tail(text, n / 2);
    };
    const qsizetype kept =
        largest(text.size() - 1, [&](qsizetype n) { return measure(shortened(n)) <= width; });
    return kept < 0 ? QString() : shortened(kept);
}

QString elideName(const QString& name, double width, const Measure& measure) {
    if (measure(name) <= width) return name;
    const QString end = numberedEnd(name);
    if (!end.isEmpty()) {
        const QString stem = name.left(name.size() - end.size());
        const qsizetype kept = largest(
            stem.size() - 1, [&](qsizetype n) { return measure(head(stem, n) + ellipsis + end) <= width; });
        // With at least a letter of the stem left; else the end alone would
        // read as a whole name.
        if (kept > 0) return head(stem, kept) + ellipsis + end;
    }
    return elideMiddle(name, width, measure);
}

namespace {

bool wordChar(QChar c) { return c.isLetterOrNumber() || c.isMark() || c.isSurrogate(); }

// The length of the start two texts share, or (reversed) of their end.
qsizetype sharedStart(const QString& a, const QString& b) {
    const qsizetype most = std::min(a.size(), b.size());
    qsizetype n = 0;
    while (n < most && a[n] == b[n])
        ++n;
    return n;
}

qsizetype sharedEnd(const QString& a, const QString& b) {
    const qsizetype most = std::min(a.size(), b.size());
    qsizetype n = 0;
    while (n < most && a[a.size() - 1 - n] == b[b.size() - 1 - n])
        ++n;
    return n;
}

// For each text, the most it shares with any other by `shared`: in the
// order of `less`, the most is shared with one of the two neighbours.
template <typename Less, typename Shared>
QList<qsizetype> mostShared(const QStringList& texts, Less less, Shared shared) {
    QList<qsizetype> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return less(texts[a], texts[b]); });
    QList<qsizetype> most(texts.size(), 0);
    for (qsizetype k = 0; k + 1 < order.size(); ++k) {
        const qsizetype n = shared(texts[order[k]], texts[order[k + 1]]);
        most[order[k]] = std::max(most[order[k]], n);
        most[order[k + 1]] = std::max(most[order[k + 1]], n);
    }
    return most;
}

bool reversedLess(const QString& a, const QString& b) {
    return std::lexicographical_compare(a.crbegin(), a.crend(), b.crbegin(), b.crend());
}

// One past the word at or after `at` (spaces skipped); a lone sign counts as a word.
qsizetype wordEnd(const QString& text, qsizetype at) {
    while (at < text.size() && text[at].isSpace())
        ++at;
    qsizetype end = at;
    while (end < text.size() && wordChar(text[end]))
        ++end;
    if (end == at && at < text.size()) end = at + 1;
    if (end < text.size() && text[end].isLowSurrogate()) ++end;
    return end;
}

// Where the word holding `at` starts.
qsizetype wordStart(const QString& text, qsizetype at) {
    if (at > 0 && text[at].isLowSurrogate()) --at;
    qsizetype start = at;
    if (wordChar(text[at]))
        while (start > 0 && wordChar(text[start - 1]))
            --start;
    return start;
}

bool hasWordChar(const QString& text) { return std::any_of(text.cbegin(), text.cend(), wordChar); }

bool startsWord(const QString& text, qsizetype at) {
    return at < text.size() && wordChar(text[at]) && (at == 0 || !wordChar(text[at - 1]));
}

// The start of a text before an ellipsis, as long as fits with `after` and
// ends with a whole word; nothing when that is only signs ("--" of "--color").
QString headBefore(const QString& text, qsizetype most, const QString& after, double width, const Measure& measure) {
    qsizetype kept =
        largest(most, [&](qsizetype n) { return measure(head(text, n) + ellipsis + after) <= width; });
    if (kept > 0 && kept < text.size() && wordChar(text[kept]))
        while (kept > 0 && wordChar(text[kept - 1]))
            --kept;
    const QString part = kept > 0 ? head(text, kept) : QString();
    return hasWordChar(part) ? part : QString();
}

} // namespace

QList<Apart> apart(const QStringList& texts) {
    QList<Apart> out(texts.size());
    if (texts.size() < 2) return out;
    const QList<qsizetype> starts = mostShared(texts, std::less<QString>(), sharedStart);
    const QList<qsizetype> ends = mostShared(texts, reversedLess, sharedEnd);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString& text = texts[i];
        qsizetype start = starts[i], end = ends[i];
        // Texts that part inside a surrogate pair part at its first half.
        if (start < text.size() && text[start].isLowSurrogate()) --start;
        if (end > 0 && end < text.size() && text[text.size() - end].isLowSurrogate()) --end;
        out[i] = {start, end};
    }
    return out;
}

QString elideApart(const QString& text, const Apart& apart, double width, const Measure& measure) {
    if (measure(text) <= width) return text;
    const qsizetype size = text.size();
    if (apart.alone() || (apart.sharedStart >= size && apart.sharedEnd >= size)) return elideName(text, width, measure);
    const auto fits = [&](const QString& shown) { return measure(shown) <= width; };

    // Its start, on past `need`.
    const auto startPast = [&](qsizetype need) -> QString {
        if (need >= size) return {};
        const qsizetype kept = largest(size - 1 - need, [&](qsizetype n) { return fits(head(text, need + n) + ellipsis); });
        return kept >= 0 ? head(text, need + kept) + ellipsis : QString();
    };
    // 1. Its start, on past the word where it parts from those that start alike.
    if (apart.sharedStart < size)
        if (const QString shown = startPast(wordEnd(text, apart.sharedStart)); !shown.isEmpty()) return shown;

    // 2. Its end, from where it parts from those that end alike: as much of
    // the (space-delimited) word it parts in as fits, from one of its words'
    // starts, then its start in whole words, else more of the words before.
    // With `fragment`, from the very letter where it parts.
    const auto endFrom = [&](bool fragment) -> QString {
        if (apart.sharedEnd >= size) return {};
        const qsizetype last = size - 1 - apart.sharedEnd - (text[size - 1 - apart.sharedEnd].isLowSurrogate() ? 1 : 0);
        QList<qsizetype> starts;
        if (fragment) {
            starts.append(last);
        } else {
            qsizetype word = last;
            while (word > 0 && !text[word - 1].isSpace())
                --word;
            for (qsizetype at = word; at <= wordStart(text, last); ++at)
                if (at == word || startsWord(text, at)) starts.append(at);
        }
        for (const qsizetype from : std::as_const(starts)) {
            // A number after an ellipsis keeps its space: "… 2".
            const QString end = text.mid(from > 0 && text[from - 1] == QLatin1Char(' ') ? from - 1 : from);
            if (!fits(ellipsis + end.trimmed())) continue;
            if (const QString start = headBefore(text, from - 1, end, width, measure); !start.isEmpty())
                return start + ellipsis + end;
            qsizetype earliest = from;
            for (qsizetype at = from - 1; at > 0; --at)
                if (startsWord(text, at)) {
                    if (!fits(ellipsis + text.mid(at))) break;
                    earliest = at;
                }
            return ellipsis + text.mid(earliest).trimmed();
        }
        return {};
    };
    if (const QString shown = endFrom(false); !shown.isEmpty()) return shown;

    // 3. Its start, on past the first letter where it parts.
    if (apart.sharedStart < size) {
        qsizetype letter = apart.sharedStart;
        while (letter < size && text[letter].isSpace())
            ++letter;
        if (letter < size) letter += text[letter].isHighSurrogate() ? 2 : 1;
        if (const QString shown = startPast(letter); !shown.isEmpty()) return shown;
    }

    // 4. The word it parts in, between two ellipses, after its start in
    // whole words when they fit; what room is left goes to what follows.
    if (apart.sharedStart < size) {
        qsizetype from = wordStart(text, std::min(apart.sharedStart, size - 1));
        while (from < size && text[from].isSpace())
            ++from;
        const qsizetype to = wordEnd(text, apart.sharedStart);
        const QString word = text.mid(from, to - from);
        if (to < size && fits(ellipsis + word + ellipsis)) {
            const QString start = headBefore(text, from - 1, QLatin1Char(' ') + word + ellipsis, width, measure);
            const QString before = start.isEmpty() ? QString(ellipsis) : start + ellipsis + QLatin1Char(' ');
            const QString rest = text.mid(from);
            const qsizetype more =
                largest(size - 1 - to, [&](qsizetype n) { return fits(before + head(rest, to - from + n) + ellipsis); });
            return before + head(rest, to - from + std::max<qsizetype>(more, 0)) + ellipsis;
        }
    }

    // 5. Its end from the letter where it parts.
    if (const QString shown = endFrom(true); !shown.isEmpty()) return shown;
    return elideName(text, width, measure);
}

QStringList elideApart(const QStringList& texts, double width, const Measure& measure) {
    const QList<Apart> aparts = apart(texts);
    QStringList out;
    out.reserve(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        out.append(elideApart(texts[i], aparts[i], width, measure));
    return out;
}

QString elideName(const QString& name, double width, const QFontMetricsF& metrics) {
    return elideName(name, width, [&](const QString& text) { return metrics.horizontalAdvance(text); });
}

} // namespace tessik::TextElision
