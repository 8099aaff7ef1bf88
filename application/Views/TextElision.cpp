#include "Views/TextElision.h"

#include <QFontMetricsF>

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

QString elideName(const QString& name, double width, const QFontMetricsF& metrics) {
    return elideName(name, width, [&](const QString& text) { return metrics.horizontalAdvance(text); });
}

} // namespace tessik::TextElision
