#include "Views/ElisionCache.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QStaticText>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <memory>
#include <optional>

namespace tessik::ElisionCache {

size_t qHash(const Key& key, size_t seed) {
    return qHashMulti(seed, key.text, key.width, key.font, key.apart.sharedStart, key.apart.sharedEnd,
                      int(key.kind));
}

namespace {

// Kept in two generations of this many each: when the newer is full the
// older goes and the newer takes its place, and whatever is asked for from
// the older moves back into the newer. What is on screen now is always
// found in one of them, so letting go of old entries never leaves the
// whole screen to work out again in one frame (emptying everything at a
// limit did: every caption of a grid at once).
constexpr qsizetype elisionLimit = 16384;
constexpr qsizetype lineLimit = 8192; // a laid-out line is the largest entry
constexpr qsizetype widthLimit = 65536;

template <typename K, typename V> class Generations {
public:
    explicit Generations(qsizetype limit) : m_limit(limit) {}

    std::optional<V> find(const K& key) {
        if (const auto found = m_newer.constFind(key); found != m_newer.cend()) return *found;
        const auto old = m_older.find(key);
        if (old == m_older.end()) return std::nullopt;
        V value = std::move(*old);
        m_older.erase(old);
        insert(key, value);
        return value;
    }
    void insert(const K& key, const V& value) {
        if (m_newer.size() >= m_limit) {
            m_older = std::move(m_newer);
            m_newer = {};
        }
        m_newer.insert(key, value);
    }
    qsizetype size() const { return m_newer.size() + m_older.size(); }
    void clear() {
        m_newer.clear();
        m_older.clear();
    }

private:
    qsizetype m_limit;
    QHash<K, V> m_newer, m_older;
};

struct Store {
    Generations<Key, QString> elisions{elisionLimit};
    Generations<std::pair<QString, QString>, KeptLine> lines{lineLimit};
    Generations<std::pair<QString, QString>, QSize> sizes{elisionLimit};
    qsizetype worked = 0;
    qsizetype laidOut = 0;
    // Per font key: its metrics and the widths measured in it.
    struct Widths {
        explicit Widths(const QFont& font) : metrics(font) {}
        QFontMetricsF metrics;
        Generations<QString, double> widths{widthLimit};
        QHash<QString, double> pictures;
    };
    QHash<QString, std::shared_ptr<Widths>> fonts;
};

Store& store() {
    static Store kept;
    return kept;
}

// Whether a text may hold a colour emoji: a character outside the basic
// plane, a joiner or a presentation selector.
bool pictureClusters(const QString& text) {
    for (const QChar c : text)
        if (c.isHighSurrogate() || c.unicode() == 0x200D || c.unicode() == 0xFE0F || c.unicode() == 0x20E3)
            return true;
    return false;
}

// A colour emoji's glyph is a picture the font engine decodes each time the
// text is measured: the width of a text with such clusters is its other
// runs measured as they are and each picture's width measured once. The
// pictures come from a font of their own, so nothing is shaped across the
// joins and the sum is the text's width.
double widthByPictures(Store::Widths& widths, const QString& text) {
    double width = 0;
    qsizetype run = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype from = 0, to = finder.toNextBoundary(); to >= 0; from = to, to = finder.toNextBoundary()) {
        const QStringView cluster = QStringView(text).mid(from, to - from);
        if (!isPicture(cluster)) continue;
        if (from > run) width += widths.metrics.horizontalAdvance(text.mid(run, from - run));
        const QString picture = cluster.toString();
        auto found = widths.pictures.constFind(picture);
        if (found == widths.pictures.cend())
            found = widths.pictures.insert(picture, widths.metrics.horizontalAdvance(picture));
        width += *found;
        run = to;
    }
    if (run < text.size()) width += widths.metrics.horizontalAdvance(text.mid(run));
    return width;
}

} // namespace

QString elided(const Key& key, const std::function<QString()>& work) {
    if (key.text.size() > longestKept) return work();
    Store& kept = store();
    if (const auto found = kept.elisions.find(key)) return *found;
    const QString shown = work();
    ++kept.worked;
    kept.elisions.insert(key, shown);
    return shown;
}

QSize textSize(const QString& text, const QString& details, const std::function<QSize()>& work) {
    if (text.size() > longestKept) return work();
    Store& kept = store();
    const std::pair<QString, QString> key(text, details);
    if (const auto found = kept.sizes.find(key)) return *found;
    const QSize size = work();
    kept.sizes.insert(key, size);
    return size;
}

TextElision::Measure measure(const QFont& font) {
    Store& kept = store();
    const QString fontKey = font.key();
    std::shared_ptr<Store::Widths>& widths = kept.fonts[fontKey];
    if (!widths) {
        if (kept.fonts.size() > 64) {
            // Fonts come and go with zooms and appearances: the oldest go with the rest.
            kept.fonts.clear();
            return measure(font);
        }
        widths = std::make_shared<Store::Widths>(font);
    }
    return [widths](const QString& text) {
        if (text.size() > longestKept) return widths->metrics.horizontalAdvance(text);
        if (const auto found = widths->widths.find(text)) return *found;
        const double width =
            pictureClusters(text) ? widthByPictures(*widths, text) : widths->metrics.horizontalAdvance(text);
        widths->widths.insert(text, width);
        return width;
    };
}

QString elideApart(const QString& text, const TextElision::Apart& apart, double width, const QFont& font) {
    return elided({text, width, font.key(), apart, Kind::apart}, [&] {
        return TextElision::elideApart(text, apart, width, measure(font),
                                       TextElision::mostShown(width, TextElision::narrowestGlyph(font)));
    });
}

QString elideName(const QString& name, double width, const QFont& font) {
    return elided({name, width, font.key(), {}, Kind::name}, [&] {
        return TextElision::elideName(name, width, measure(font),
                                      TextElision::mostShown(width, TextElision::narrowestGlyph(font)));
    });
}

bool holdsPictures(const QString& text) {
    return pictureClusters(text);
}

bool isPicture(QStringView cluster) {
    for (const QChar c : cluster)
        if (c.unicode() == 0x200D || c.unicode() == 0xFE0F || c.unicode() == 0x20E3) return true;
    if (cluster.size() >= 2 && cluster[0].isHighSurrogate() && cluster[1].isLowSurrogate()) {
        const char32_t code = QChar::surrogateToUcs4(cluster[0], cluster[1]);
        return code >= 0x1F000 && code <= 0x1FAFF;
    }
    return false;
}

namespace {

KeptLine layOutLine(const QString& text, const QFont& font) {
    KeptLine line;
    // On one line as a single-line drawText lays it out: line breaks read as spaces.
    QString one = text;
    one.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.text = QStaticText(one);
    line.text.setTextFormat(Qt::PlainText);
    line.text.prepare(QTransform(), font);
    // Centred on the line's own height; the static text puts its top a
    // positive leading above the baseline.
    QTextLayout measure(one, font);
    measure.beginLayout();
    QTextLine first = measure.createLine();
    if (first.isValid()) {
        first.setLineWidth(1e6);
        line.lineHeight = first.ascent() + first.descent();
        line.baselineShift = -std::max(0.0, first.leading());
    }
    measure.endLayout();
    return line;
}

} // namespace

KeptLine keptLine(const QString& text, const QFont& font) {
    if (text.size() > longestKept) return layOutLine(text, font);
    Store& kept = store();
    const std::pair<QString, QString> key(text, font.key());
    if (auto found = kept.lines.find(key)) return *std::move(found);
    KeptLine line = layOutLine(text, font);
    ++kept.laidOut;
    kept.lines.insert(key, line);
    return line;
}

void drawKeptLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font) {
    if (text.size() > longestKept) {
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        return;
    }
    const KeptLine line = keptLine(text, font);
    if (painter.font() != font) painter.setFont(font);
    painter.drawStaticText(
        QPointF(rect.left(), rect.top() + line.baselineShift + (rect.height() - line.lineHeight) / 2),
        line.text);
}

qsizetype sizeForTesting() {
    return store().elisions.size();
}
qsizetype workedOutForTesting() {
    return store().worked;
}
qsizetype linesLaidOutForTesting() {
    return store().laidOut;
}

void clearForTesting() {
    store().elisions.clear();
    store().sizes.clear();
    store().lines.clear();
    store().fonts.clear();
}

} // namespace tessik::ElisionCache
