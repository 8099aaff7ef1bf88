#include "Views/ElisionCache.h"

#include <QFontMetricsF>
#include <QHash>

#include <memory>

namespace tessik::ElisionCache {

size_t qHash(const Key& key, size_t seed) {
    return qHashMulti(seed, key.text, key.width, key.font, key.apart.sharedStart, key.apart.sharedEnd, int(key.kind));
}

namespace {

constexpr qsizetype elisionLimit = 16384;
constexpr qsizetype widthLimit = 65536;

struct Store {
    QHash<Key, QString> elisions;
    QHash<std::pair<QString, QString>, QSize> sizes;
    qsizetype worked = 0;
    // Per font key: its metrics and the widths measured in it.
    struct Widths {
        explicit Widths(const QFont& font) : metrics(font) {}
        QFontMetricsF metrics;
        QHash<QString, double> widths;
    };
    QHash<QString, std::shared_ptr<Widths>> fonts;
};

Store& store() {
    static Store kept;
    return kept;
}

} // namespace

QString elided(const Key& key, const std::function<QString()>& work) {
    if (key.text.size() > longestKept) return work();
    Store& kept = store();
    if (const auto found = kept.elisions.constFind(key); found != kept.elisions.cend()) return *found;
    const QString shown = work();
    ++kept.worked;
    if (kept.elisions.size() >= elisionLimit) kept.elisions.clear();
    kept.elisions.insert(key, shown);
    return shown;
}

QSize textSize(const QString& text, const QString& details, const std::function<QSize()>& work) {
    if (text.size() > longestKept) return work();
    Store& kept = store();
    const std::pair<QString, QString> key(text, details);
    if (const auto found = kept.sizes.constFind(key); found != kept.sizes.cend()) return *found;
    const QSize size = work();
    if (kept.sizes.size() >= elisionLimit) kept.sizes.clear();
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
        if (const auto found = widths->widths.constFind(text); found != widths->widths.cend()) return *found;
        const double width = widths->metrics.horizontalAdvance(text);
        if (widths->widths.size() >= widthLimit) widths->widths.clear();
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

qsizetype size() { return store().elisions.size(); }
qsizetype workedOut() { return store().worked; }

void clear() {
    store().elisions.clear();
    store().sizes.clear();
    store().fonts.clear();
}

} // namespace tessik::ElisionCache
