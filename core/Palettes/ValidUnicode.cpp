#include "Palettes/ValidUnicode.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace tessik::ValidUnicode {

QString text(QString text) {
    if (text.isValidUtf16()) return text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (text[i].isSurrogate()) text[i] = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

QString withoutNameControls(QString text) {
    const auto isBreak = [](char16_t u) {
        return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
    };
    const auto found = std::find_if(text.cbegin(), text.cend(), [&](QChar c) {
        return isNameControl(c.unicode()) || isBreak(c.unicode());
    });
    if (found == text.cend()) return text;
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.removeIf([](QChar c) { return isNameControl(c.unicode()); });
    for (QChar& c : text)
        if (isBreak(c.unicode())) c = u' ';
    return text;
}

QString cut(const QString& text, qsizetype units) {
    if (text.size() <= units) return text;
    if (units <= 0) return QString();
    // Whether a cluster starts at the cut depends on what comes before it and
    // on the one character after it, never on the rest of a long text.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, QStringView(text).left(units + 2));
    finder.setPosition(units);
    qsizetype end = finder.isAtBoundary() ? units : finder.toPreviousBoundary();
    if (end <= 0) {
        end = units;
        if (text[end - 1].isHighSurrogate() && text[end].isLowSurrogate()) --end;
    }
    return text.left(end);
}

QString lastPart(const QString& text, qsizetype units) {
    const qsizetype size = text.size();
    if (size <= units) return text;
    if (units <= 0) return QString();
    const qsizetype want = size - units;
    // A cluster's start depends on what comes before it: the finder starts
    // far enough back that a cluster broken at its start has ended by the
    // cut (emoji sequences, letters under many marks).
    constexpr qsizetype reach = 64;
    qsizetype from = std::max<qsizetype>(0, want - reach);
    // Flags pair their indicators from the start of their run.
    const auto indicatorAt = [&](qsizetype at) {
        return at >= 0 && at + 1 < size && text[at].unicode() == 0xD83C && text[at + 1].unicode() >= 0xDDE6 &&
               text[at + 1].unicode() <= 0xDDFF;
    };
    if (from > 0 && text[from].isLowSurrogate()) --from;
    if (indicatorAt(from)) {
        qsizetype run = from;
        while (indicatorAt(run - 2))
            run -= 2;
        from = run + ((from - run) / 4) * 4;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, QStringView(text).sliced(from));
    finder.setPosition(want - from);
    qsizetype start = finder.isAtBoundary() ? want - from : finder.toNextBoundary();
    if (start < 0) start = size - from;
    start += from;
    if (start >= size) {
        // The last character alone is longer: cut between code points.
        start = want;
        if (text[start].isLowSurrogate()) ++start;
    }
    return text.sliced(start);
}

} // namespace tessik::ValidUnicode
