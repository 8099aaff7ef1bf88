#include "Palettes/NameBound.h"

#include "Formats/ColorFormat.h"
#include "Palettes/Palette.h"
#include "Palettes/ValidUnicode.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <atomic>

namespace tessik::NameBound {

namespace {

std::atomic<quint64> cuts{0};

bool holdsLongName(const Palette& palette) {
    if (palette.name.size() > maximumLength) return true;
    for (const Swatch& swatch : palette.swatches)
        if (swatch.name.size() > maximumLength) return true;
    for (const Palette& child : palette.children)
        if (holdsLongName(child)) return true;
    return false;
}

} // namespace

QString cut(const QString& name, qsizetype most) {
    return ValidUnicode::cut(name, most);
}

bool bound(QString& name) {
    if (name.size() <= maximumLength) return false;
    name = cut(name);
    cuts.fetch_add(1, std::memory_order_relaxed);
    return true;
}

qsizetype bound(Swatch& swatch) {
    return bound(swatch.name) ? 1 : 0;
}

qsizetype bound(ColorFormat& format) {
    return bound(format.name) ? 1 : 0;
}

namespace {

// Cuts the long names of sibling palettes (numberCutTwins); how many were cut.
qsizetype boundSiblingNames(QList<Palette>& siblings) {
    QStringList whole;
    for (const Palette& sibling : std::as_const(siblings))
        whole.append(sibling.name);
    qsizetype count = 0;
    for (qsizetype i = 0; i < siblings.size(); ++i)
        if (siblings.at(i).name.size() > maximumLength && bound(siblings[i].name)) ++count;
    numberCutTwins(siblings, whole);
    return count;
}

} // namespace

qsizetype bound(Palette& palette) {
    // Read first: only what holds a long name is changed, so the lists and
    // chunks of a big palette stay shared with every other copy of it.
    if (!holdsLongName(palette)) return 0;
    qsizetype count = bound(palette.name) ? 1 : 0;
    for (qsizetype i = 0; i < palette.swatches.size(); ++i)
        if (palette.swatches[i].name.size() > maximumLength) count += bound(palette.swatches.mutableAt(i));
    if (std::any_of(palette.children.cbegin(), palette.children.cend(),
                    [](const Palette& child) { return child.name.size() > maximumLength; }))
        count += boundSiblingNames(palette.children);
    for (qsizetype i = 0; i < palette.children.size(); ++i)
        if (holdsLongName(palette.children.at(i))) count += bound(palette.children[i]);
    return count;
}

void numberCutTwins(QList<Palette>& siblings, const QStringList& wholeNames) {
    // Each name held among the siblings (without case), with the whole name
    // it holds: the names that were not cut first, as they stay.
    QHash<QString, QString> wholeOf;
    for (qsizetype i = 0; i < siblings.size(); ++i)
        if (wholeNames.value(i).size() <= maximumLength)
            wholeOf.insert(siblings.at(i).name.toLower(), wholeNames.value(i));
    for (qsizetype i = 0; i < siblings.size(); ++i) {
        const QString& whole = wholeNames.value(i);
        if (whole.size() <= maximumLength) continue;
        QString held = siblings.at(i).name;
        const auto same = wholeOf.constFind(held.toLower());
        if (same != wholeOf.cend() && *same != whole) {
            held = unique(held, wholeOf.keys());
            siblings[i].name = held;
        }
        wholeOf.insert(held.toLower(), whole);
    }
}

QString unique(const QString& given, const QStringList& among) {
    QSet<QString> taken;
    // Compared as they are held: at the length any name may have.
    for (const QString& existing : among)
        taken.insert(cut(existing).toLower());
    const QString name = cut(given);
    if (!taken.contains(name.toLower())) return name;
    for (qsizetype n = 2;; ++n) {
        const QString number = QLatin1Char(' ') + QString::number(n);
        // The number is what tells the copies apart: the name gives way to it.
        const QString candidate = cut(name, maximumLength - number.size()) + number;
        if (!taken.contains(candidate.toLower())) return candidate;
    }
}

quint64 cutsSoFar() {
    return cuts.load(std::memory_order_relaxed);
}

void count(quint64 more) {
    cuts.fetch_add(more, std::memory_order_relaxed);
}

QString cutNamesSentence(quint64 count) {
    const QString most = QLocale(QLocale::English).toString(maximumLength);
    if (count == 1)
        return QStringLiteral("A name was longer than %1 characters and was shortened to that length.")
            .arg(most);
    return QStringLiteral("%1 names were longer than %2 characters and were shortened to that length.")
        .arg(QLocale(QLocale::English).toString(count), most);
}

} // namespace tessik::NameBound
