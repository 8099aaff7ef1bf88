#include "Views/TextElision.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace tessik::TextElision {
namespace {

// ---- Grapheme clusters, looked at only where a cut may fall ----

bool hangul(char16_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xD7B0 && c <= 0xD7FF);
}

// Whether a cluster surely starts between these two characters, whatever
// came before them: the first joins nothing that follows it (no jamo, no
// prefix sign, no joiner, nothing outside the basic plane, no flag) and the
// second joins nothing before it (no mark, no format character).
bool plainPair(QChar before, QChar after) {
    if (before.isSurrogate() || after.isSurrogate()) return false;
    switch (before.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        break;
    }
    if (hangul(before.unicode()) || before.unicode() == 0x0D4E) return false;
    switch (after.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return false;
    default:
        break;
    }
    const char16_t a = after.unicode();
    return a != 0x0E33 && a != 0x0EB3 && a != 0xFF9E && a != 0xFF9F;
}

// Whether a cluster surely starts at `at`, read from its two neighbours alone:
// most places in most texts, which then need no boundary finder.
bool plainlyStarts(QStringView text, qsizetype at) {
    return at <= 0 || at >= text.size() || plainPair(text[at - 1], text[at]);
}

bool regionalIndicatorAt(QStringView text, qsizetype at) {
    return at + 1 < text.size() && text[at].unicode() == 0xD83C && text[at + 1].unicode() >= 0xDDE6 &&
           text[at + 1].unicode() <= 0xDDFF;
}

// A place at or before `at` where a cluster surely starts, so that the
// clusters after it can be found without reading the text before it.
qsizetype safeStart(QStringView text, qsizetype at) {
    if (at <= 0) return 0;
    if (at >= text.size()) at = text.size() - 1;
    if (at <= 0) return 0;
    constexpr qsizetype reach = 1024;
    const qsizetype stop = std::max<qsizetype>(0, at - reach);
    for (qsizetype p = at; p > stop; --p)
        if (plainPair(text[p - 1], text[p])) return p;
    if (stop == 0) return 0;
    // A run of flags pairs its indicators from the run's start.
    qsizetype p = at;
    if (text[p].isLowSurrogate()) --p;
    if (regionalIndicatorAt(text, p)) {
        qsizetype run = p, count = 0;
        while (run >= 2 && regionalIndicatorAt(text, run - 2)) {
            run -= 2;
            ++count;
        }
        return count % 2 == 0 ? p : p - 2;
    }
    // A single cluster over a thousand units long (marks upon marks) is
    // cut between code points.
    return p;
}

// The cluster starts of the whole text that lie in [safeStart(from), to].
std::vector<qsizetype> clusterStarts(QStringView text, qsizetype from, qsizetype to) {
    const qsizetype start = safeStart(text, from);
    const qsizetype end = std::min(text.size(), std::max(to, start) + 2);
    std::vector<qsizetype> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.mid(start, end - start));
    for (qsizetype p = 0; p >= 0; p = finder.toNextBoundary()) {
        const qsizetype absolute = start + p;
        if (absolute > to || (absolute == end && end < text.size())) break;
        starts.push_back(absolute);
    }
    return starts;
}

struct Span {
    qsizetype from;
    qsizetype to;
};

// The cluster start `before` clusters back from the one holding `at`, and
// the one `after` clusters on: only the text around `at` is read.
Span clustersAround(QStringView text, qsizetype at, qsizetype before, qsizetype after) {
    const qsizetype size = text.size();
    at = std::clamp<qsizetype>(at, 0, size);
    // Where every two neighbours are plain, as in most names, each unit is a
    // cluster of its own and no boundary finder is needed.
    {
        const qsizetype lo = std::max<qsizetype>(0, at - before);
        const qsizetype hi = std::min(size, at + after);
        qsizetype p = lo;
        while (p <= hi && plainlyStarts(text, p))
            ++p;
        if (p > hi) return {lo, hi};
    }
    // Most clusters are one or two units: read that far first, further only when needed.
    for (qsizetype probe = 2 * std::max(before, after) + 16;; probe *= 2) {
        const qsizetype from = before > 0 ? std::max<qsizetype>(0, at - probe) : at;
        const qsizetype to = after > 0 ? std::min(size, at + probe) : at;
        const std::vector<qsizetype> starts = clusterStarts(text, from, to);
        const auto holding = std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1;
        qsizetype lo = -1, hi = -1;
        if (holding >= before)
            lo = starts[std::size_t(holding - before)];
        else if (starts.front() == 0)
            lo = 0;
        if (holding + after < qsizetype(starts.size()))
            hi = starts[std::size_t(holding + after)];
        else if (to >= size)
            hi = size;
        if (lo >= 0 && hi >= 0) return {lo, hi};
        // Clusters thousands of units long (marks upon marks) are cut where
        // the looking stops, between code points.
        const bool far = probe > 8 * std::max(before, after) + 4096;
        if ((from == 0 && to >= size) || far) {
            if (lo < 0) lo = starts[std::size_t(std::max<qsizetype>(0, holding - before))];
            if (hi < 0) hi = to >= size ? size : to - (text[to].isLowSurrogate() ? 1 : 0);
            return {lo, std::max(lo, hi)};
        }
    }
}

// A text cut down to what could show, and where it parts in it.
struct Kept {
    QString text;
    Apart apart;
    qsizetype headEnd = 0;  // the kept start: the same units as the whole text's
    qsizetype tailSize = 0; // the kept end, counted from the end
    bool cut = false;
};

// The text's first and last `most` clusters, and as many on either side of
// where it parts from the start, joined by ellipses.
Kept keep(const QString& text, const Apart& apart, qsizetype most) {
    const qsizetype size = text.size();
    if (most < 0 || size <= 2 * most + 1) return {text, apart, size, size, false};
    const qsizetype head = clustersAround(text, 0, 0, most).to;
    const qsizetype tail = clustersAround(text, size, most, 0).from;
    if (tail <= head) return {text, apart, size, size, false};
    QList<Span> spans{{0, head}};
    const qsizetype parts = apart.sharedStart;
    if (!apart.alone() && parts > head && parts < tail) spans.append(clustersAround(text, parts, most, most));
    spans.append({tail, size});
    QList<Span> merged;
    for (const Span& span : std::as_const(spans)) {
        if (!merged.isEmpty() && span.from <= merged.back().to)
            merged.back().to = std::max(merged.back().to, span.to);
        else
            merged.append(span);
    }
    if (merged.size() == 1) return {text, apart, size, size, false};
    Kept kept;
    kept.cut = true;
    kept.headEnd = merged.front().to;
    kept.tailSize = size - merged.back().from;
    QList<qsizetype> bases;
    for (const Span& span : std::as_const(merged)) {
        if (!kept.text.isEmpty()) kept.text += ellipsis;
        bases.append(kept.text.size());
        kept.text += QStringView(text).mid(span.from, span.to - span.from);
    }
    const qsizetype keptSize = kept.text.size();
    if (apart.alone()) return kept;
    kept.apart.sharedStart = keptSize;
    for (qsizetype i = 0; i < merged.size(); ++i)
        if (parts >= merged[i].from && parts < merged[i].to)
            kept.apart.sharedStart = bases[i] + parts - merged[i].from;
    kept.apart.sharedEnd =
        apart.sharedEnd >= 0 && size - apart.sharedEnd >= merged.back().from ? apart.sharedEnd : keptSize;
    return kept;
}

// The texts that elisions work on are short (what could show): their
// cluster starts are read once.
class Cuts {
public:
    explicit Cuts(const QString& text) : m_size(text.size()), m_start(std::size_t(text.size()) + 1, 0) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype p = 0; p >= 0; p = finder.toNextBoundary())
            m_start[std::size_t(p)] = 1;
    }
    bool at(qsizetype p) const { return p <= 0 || p >= m_size || m_start[std::size_t(p)]; }
    qsizetype down(qsizetype p) const {
        p = std::clamp<qsizetype>(p, 0, m_size);
        while (!at(p))
            --p;
        return p;
    }
    qsizetype up(qsizetype p) const {
        p = std::clamp<qsizetype>(p, 0, m_size);
        while (!at(p))
            ++p;
        return p;
    }

private:
    qsizetype m_size;
    std::vector<char> m_start;
};

// Texts longer than this may need cutting down before they are measured.
constexpr qsizetype shortText = 64;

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

// The text from `from` up to (at most) `to`, ending between clusters and
// with no space left dangling before an ellipsis.
QString slice(const QString& text, const Cuts& cuts, qsizetype from, qsizetype to) {
    QString part = text.mid(from, std::max<qsizetype>(0, cuts.down(to) - from));
    while (!part.isEmpty() && part.back().isSpace())
        part.chop(1);
    return part;
}

QString head(const QString& text, const Cuts& cuts, qsizetype count) {
    return slice(text, cuts, 0, count);
}

QString tail(const QString& text, const Cuts& cuts, qsizetype count) {
    QString part = text.mid(cuts.up(text.size() - count));
    // A space carrying a mark is a letter of its own.
    while (!part.isEmpty() && part.front().isSpace() && !(part.size() > 1 && part[1].isMark()))
        part.remove(0, 1);
    return part;
}

Kept prepared(const QString& text, const Apart& apart, double width, const Measure& measure, qsizetype most) {
    if (text.size() <= shortText) return {text, apart, text.size(), text.size(), false};
    if (most < 0) most = mostShown(width, narrowestGlyph(measure));
    return keep(text, apart, most);
}

const QString& narrowCharacters() {
    static const QString characters = QStringLiteral(" il.,:;'|!jIft1r\u0131");
    return characters;
}

} // namespace

double narrowestGlyph(const QFont& font) {
    static QHash<QString, double> known;
    const QString key = font.key();
    if (const auto found = known.constFind(key); found != known.cend()) return *found;
    const QFontMetricsF metrics(font);
    const double narrowest =
        narrowestGlyph([&](const QString& text) { return metrics.horizontalAdvance(text); });
    known.insert(key, narrowest);
    return narrowest;
}

double narrowestGlyph(const Measure& measure) {
    double narrowest = std::numeric_limits<double>::max();
    for (const QChar c : narrowCharacters())
        narrowest = std::min(narrowest, measure(QString(c)));
    // A glyph drawn at no width at all would let any length show.
    return std::max(narrowest, 1.0);
}

qsizetype mostShown(double width, double narrowest) {
    return qsizetype(std::ceil(std::max(0.0, width) / std::max(narrowest, 0.5))) + 2;
}

int widestShowing() {
    int widest = 1920;
    for (const QScreen* screen : QGuiApplication::screens())
        widest = std::max(widest, screen->virtualSize().width());
    return widest;
}

qsizetype mostShownOnScreen(const QFont& font) {
    return mostShown(widestShowing(), narrowestGlyph(font));
}

QString bounded(const QString& text, qsizetype most) {
    return keep(text, {}, most).text;
}

QString bounded(const QString& text, const QFont& font) {
    return bounded(text, mostShownOnScreen(font));
}

namespace {

// Grapheme boundaries of a text: where a cut may fall. `at` moves back (or on)
// to the nearest one.
qsizetype graphemeStartAtOrBefore(QStringView text, qsizetype at) {
    if (plainlyStarts(text, at)) return std::clamp<qsizetype>(at, 0, text.size());
    return clustersAround(text, at, 0, 0).from;
}

qsizetype graphemeStartAtOrAfter(QStringView text, qsizetype at) {
    if (plainlyStarts(text, at)) return std::clamp<qsizetype>(at, 0, text.size());
    const Span span = clustersAround(text, at, 0, 1);
    return span.from == std::clamp<qsizetype>(at, 0, text.size()) ? span.from : span.to;
}

} // namespace

QString numberedEnd(const QString& name) {
    constexpr qsizetype longestWord = 12;
    // Only the end is read: a longer last word is no number's.
    const qsizetype from = std::max<qsizetype>(0, name.size() - longestWord - 1);
    const qsizetype found = QStringView(name).mid(from).lastIndexOf(QLatin1Char(' '));
    const qsizetype space = found < 0 ? -1 : from + found;
    if (space <= 0) return {};
    const QString word = name.mid(space + 1);
    if (word.isEmpty() || word.size() > longestWord) return {};
    bool digit = false;
    for (const QChar c : word)
        digit = digit || c.isDigit();
    return digit ? name.mid(space) : QString();
}

QString elideEnd(const QString& whole, double width, const Measure& measure, qsizetype most) {
    const QString text = prepared(whole, {}, width, measure, most).text;
    if (measure(text) <= width) return text;
    const Cuts cuts(text);
    const qsizetype kept = largest(
        text.size() - 1, [&](qsizetype n) { return measure(head(text, cuts, n) + ellipsis) <= width; });
    return kept < 0 ? QString() : head(text, cuts, kept) + ellipsis;
}

namespace {

QString middleOf(const QString& text, double width, const Measure& measure) {
    if (measure(text) <= width) return text;
    const Cuts cuts(text);
    const auto shortened = [&](qsizetype n) {
        return head(text, cuts, (n + 1) / 2) + ellipsis + tail(text, cuts, n / 2);
    };
    const qsizetype kept =
        largest(text.size() - 1, [&](qsizetype n) { return measure(shortened(n)) <= width; });
    return kept < 0 ? QString() : shortened(kept);
}

QString nameOf(const QString& name, double width, const Measure& measure) {
    if (measure(name) <= width) return name;
    const QString end = numberedEnd(name);
    if (!end.isEmpty()) {
        const QString stem = name.left(name.size() - end.size());
        const Cuts cuts(stem);
        const qsizetype kept = largest(stem.size() - 1, [&](qsizetype n) {
            return measure(head(stem, cuts, n) + ellipsis + end) <= width;
        });
        // With at least a letter of the stem left; else the end alone would
        // read as a whole name.
        if (kept > 0 && !head(stem, cuts, kept).isEmpty()) return head(stem, cuts, kept) + ellipsis + end;
    }
    return middleOf(name, width, measure);
}

} // namespace

QString elideMiddle(const QString& text, double width, const Measure& measure, qsizetype most) {
    return middleOf(prepared(text, {}, width, measure, most).text, width, measure);
}

QString elideName(const QString& name, double width, const Measure& measure, qsizetype most) {
    return nameOf(prepared(name, {}, width, measure, most).text, width, measure);
}

namespace {

bool wordChar(QChar c) {
    return c.isLetterOrNumber() || c.isMark() || c.isSurrogate();
}

char32_t codePointAt(const QString& text, qsizetype at) {
    if (text[at].isLowSurrogate() && at > 0 && text[at - 1].isHighSurrogate())
        return QChar::surrogateToUcs4(text[at - 1], text[at]);
    if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[at], text[at + 1]);
    return text[at].unicode();
}

// Letters of scripts written without spaces between words: each is a word
// of its own, so as much of such a name as fits can show.
bool unspaced(const QString& text, qsizetype at) {
    switch (QChar::script(codePointAt(text, at))) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
    case QChar::Script_Yi:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
    case QChar::Script_Tibetan:
        return true;
    default:
        return false;
    }
}

// The length of the start two texts share.
qsizetype sharedStart(const QString& a, const QString& b) {
    const qsizetype most = std::min(a.size(), b.size());
    qsizetype n = 0;
    while (n < most && a[n] == b[n])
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

QString reversed(const QString& text) {
    QString out(text.size(), Qt::Uninitialized);
    std::reverse_copy(text.cbegin(), text.cend(), out.begin());
    return out;
}

// Words of one text, cut only between clusters.
class Words {
public:
    Words(const QString& text, const Cuts& cuts) : text(text), cuts(cuts) {}

    // Whether the characters either side of `at` belong to one word.
    bool joined(qsizetype at) const {
        if (at <= 0 || at >= text.size()) return false;
        if (!cuts.at(at)) return true;
        return wordChar(text[at - 1]) && wordChar(text[at]) && !unspaced(text, at - 1) && !unspaced(text, at);
    }
    // One past the word at or after `at` (spaces skipped); a lone sign counts as a word.
    qsizetype end(qsizetype at) const {
        while (at < text.size() && text[at].isSpace())
            ++at;
        if (at >= text.size()) return text.size();
        if (!wordChar(text[at])) return cuts.up(at + 1);
        qsizetype end = cuts.up(at + 1);
        while (end < text.size() && joined(end))
            end = cuts.up(end + 1);
        return end;
    }
    // Where the word holding `at` starts.
    qsizetype start(qsizetype at) const {
        qsizetype start = cuts.down(at);
        while (start > 0 && joined(start))
            start = cuts.down(start - 1);
        return start;
    }
    bool startsWord(qsizetype at) const {
        return at < text.size() && cuts.at(at) && wordChar(text[at]) && !joined(at);
    }

    const QString& text;
    const Cuts& cuts;
};

bool hasWordChar(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), wordChar);
}

// The start of a text before an ellipsis, as long as fits with `after` and
// ends with a whole word; nothing when that is only signs ("--" of "--color").
// With `keepStart`, a first word that does not fit whole before `after` gives
// way inside itself: twins that part at their end keep as much of their
// start as fits ("Brandcolourgu… one", "Desi… templates" beside "Design
// tokens… 2"), not their last words alone, which read like a name of its own.
QString headBefore(const Words& words, qsizetype most, const QString& after, double width,
                   const Measure& measure, bool keepStart = false) {
    const QString& text = words.text;
    qsizetype kept = largest(
        most, [&](qsizetype n) { return measure(head(text, words.cuts, n) + ellipsis + after) <= width; });
    kept = words.cuts.down(kept);
    if (kept > 0 && words.joined(kept)) {
        const qsizetype start = words.start(kept);
        const bool inFirstWord = keepStart && start == 0 && wordChar(text[0]);
        if (!inFirstWord) kept = start;
    }
    const QString part = kept > 0 ? head(text, words.cuts, kept) : QString();
    return hasWordChar(part) ? part : QString();
}

QString apartOf(const QString& text, const Apart& apart, double width, const Measure& measure) {
    if (measure(text) <= width) return text;
    const qsizetype size = text.size();
    if (apart.alone() || (apart.sharedStart >= size && apart.sharedEnd >= size))
        return nameOf(text, width, measure);
    const Cuts cuts(text);
    const Words words(text, cuts);
    const auto fits = [&](const QString& shown) { return measure(shown) <= width; };

    // Its start, on past `need`.
    const auto startPast = [&](qsizetype need) -> QString {
        if (need >= size) return {};
        const qsizetype kept = largest(
            size - 1 - need, [&](qsizetype n) { return fits(head(text, cuts, need + n) + ellipsis); });
        return kept >= 0 ? head(text, cuts, need + kept) + ellipsis : QString();
    };
    // 1. Its start, on past the word where it parts from those that start alike.
    if (apart.sharedStart < size)
        if (const QString shown = startPast(words.end(apart.sharedStart)); !shown.isEmpty()) return shown;

    // 2. Its end, from where it parts from those that end alike: as much of
    // the (space-delimited) word it parts in as fits, from one of its words'
    // starts after a sign, then its start in whole words, else more of the
    // words before. With `fragment`, from the very letter where it parts.
    const auto endFrom = [&](bool fragment) -> QString {
        if (apart.sharedEnd >= size) return {};
        const qsizetype last = cuts.down(size - 1 - apart.sharedEnd);
        QList<qsizetype> starts;
        if (fragment) {
            starts.append(last);
        } else {
            qsizetype word = last;
            while (word > 0 && !text[word - 1].isSpace())
                --word;
            word = cuts.down(word);
            const qsizetype parting = words.start(last);
            for (qsizetype at = word; at <= parting; ++at)
                if (at == word || at == parting || (words.startsWord(at) && !wordChar(text[at - 1])))
                    starts.append(at);
        }
        for (const qsizetype from : std::as_const(starts)) {
            // A number after an ellipsis keeps its space: "… 2".
            const QString end = text.mid(from > 0 && text[from - 1] == QLatin1Char(' ') ? from - 1 : from);
            if (!fits(ellipsis + end.trimmed())) continue;
            if (const QString start = headBefore(words, from - 1, end, width, measure, true);
                !start.isEmpty())
                return start + ellipsis + end;
            qsizetype earliest = from;
            for (qsizetype at = from - 1; at > 0; --at)
                if (words.startsWord(at)) {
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
        if (letter < size) letter = cuts.up(letter + 1);
        if (const QString shown = startPast(letter); !shown.isEmpty()) return shown;
    }

    // 4. The word it parts in, between two ellipses, after its start in
    // whole words when they fit; what room is left goes to what follows.
    if (apart.sharedStart < size) {
        qsizetype from = words.start(std::min(apart.sharedStart, size - 1));
        while (from < size && text[from].isSpace())
            ++from;
        from = cuts.up(from);
        const qsizetype to = words.end(apart.sharedStart);
        const QString word = text.mid(from, to - from);
        if (to < size && fits(ellipsis + word + ellipsis)) {
            const QString start =
                headBefore(words, from - 1, QLatin1Char(' ') + word + ellipsis, width, measure);
            const QString before = start.isEmpty() ? QString(ellipsis) : start + ellipsis + QLatin1Char(' ');
            const qsizetype more = largest(size - 1 - to, [&](qsizetype n) {
                return fits(before + slice(text, cuts, from, to + n) + ellipsis);
            });
            return before + slice(text, cuts, from, to + std::max<qsizetype>(more, 0)) + ellipsis;
        }
    }

    // 5. Its end from the letter where it parts.
    if (const QString shown = endFrom(true); !shown.isEmpty()) return shown;
    return nameOf(text, width, measure);
}

} // namespace

QList<Apart> apart(const QStringList& texts, qsizetype most) {
    QList<Apart> out(texts.size());
    if (texts.size() < 2) return out;
    // Only what could ever show is compared: two long texts that part only
    // far inside look alike.
    QList<Kept> kept;
    QStringList shown;
    kept.reserve(texts.size());
    shown.reserve(texts.size());
    for (const QString& text : texts) {
        kept.append(keep(text, {}, most));
        shown.append(kept.back().text);
    }
    const QList<qsizetype> starts = mostShared(shown, std::less<QString>(), sharedStart);
    // The ends are compared as reversed copies: Qt compares whole strings many
    // units at a time, where numbered copies share long ends.
    QStringList backwards;
    backwards.reserve(shown.size());
    for (const QString& text : std::as_const(shown))
        backwards.append(reversed(text));
    const QList<qsizetype> ends = mostShared(backwards, std::less<QString>(), sharedStart);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString& text = shown[i];
        // Texts that part inside a cluster part where it starts.
        qsizetype start = graphemeStartAtOrBefore(text, std::min(starts[i], text.size()));
        qsizetype end =
            text.size() - graphemeStartAtOrAfter(text, text.size() - std::min(ends[i], text.size()));
        if (kept[i].cut) {
            start = start < kept[i].headEnd ? start : texts[i].size();
            end = end < kept[i].tailSize ? end : texts[i].size();
        }
        out[i] = {start, end};
    }
    return out;
}

QString elideApart(const QString& text, const Apart& apart, double width, const Measure& measure,
                   qsizetype most) {
    const Kept kept = prepared(text, apart, width, measure, most);
    return apartOf(kept.text, kept.apart, width, measure);
}

QStringList elideApartForTesting(const QStringList& texts, double width, const Measure& measure) {
    const QList<Apart> aparts = apart(texts);
    QStringList out;
    out.reserve(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        out.append(elideApart(texts[i], aparts[i], width, measure));
    return out;
}

QString elideName(const QString& name, double width, const QFont& font) {
    const QFontMetricsF metrics(font);
    return elideName(
        name, width, [&](const QString& text) { return metrics.horizontalAdvance(text); },
        mostShown(width, narrowestGlyph(font)));
}

QString menuName(const QString& name, const QFont& font) {
    int widest = 1920;
    for (const QScreen* screen : QGuiApplication::screens())
        widest = std::max(widest, screen->geometry().width());
    return elideName(name, widest / 2.0, font);
}

} // namespace tessik::TextElision
