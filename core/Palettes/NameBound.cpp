#include "Palettes/NameBound.h"

#include "Formats/ColorFormat.h"
#include "Palettes/Palette.h"
#include "Palettes/ValidUnicode.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>

namespace tessik::NameBound {

namespace {

bool holdsLongText(const Swatch& swatch) {
    return swatch.name.size() > maximumLength || swatch.note.size() > maximumNoteLength;
}

bool holdsLongText(const Palette& palette) {
    if (palette.name.size() > maximumLength || palette.note.size() > maximumNoteLength) return true;
    for (const Swatch& swatch : palette.swatches)
        if (holdsLongText(swatch)) return true;
    for (const Palette& child : palette.children)
        if (holdsLongText(child)) return true;
    return false;
}

// Names of one list (siblings) as held, cut from `whole` in the same order:
// one the cut made equal to another's (their whole names differ) is numbered
// as a new palette is (unique()). The names that were not cut stay as they
// are and are taken first, so a number never takes one of them.
void numberCutTwinNames(QStringList& held, const QStringList& whole) {
    // Each name held (without case), with the whole name it holds.
    QHash<QString, QString> wholeOf;
    for (qsizetype i = 0; i < held.size(); ++i)
        if (whole.value(i).size() <= maximumLength) wholeOf.insert(held.at(i).toLower(), whole.value(i));
    // What each long whole name came to hold: a repeat of it holds the same.
    QHash<QString, QString> heldOf;
    for (qsizetype i = 0; i < held.size(); ++i) {
        const QString& wholeName = whole.value(i);
        if (wholeName.size() <= maximumLength) continue;
        if (const auto before = heldOf.constFind(wholeName); before != heldOf.cend()) {
            held[i] = *before;
            continue;
        }
        const auto same = wholeOf.constFind(held.at(i).toLower());
        if (same != wholeOf.cend() && *same != wholeName) held[i] = unique(held.at(i), wholeOf.keys());
        wholeOf.insert(held.at(i).toLower(), wholeName);
        heldOf.insert(wholeName, held.at(i));
    }
}

} // namespace

QString cut(const QString& name, qsizetype most) {
    return ValidUnicode::cut(name, most);
}

QString cutNote(const QString& note) {
    return ValidUnicode::cut(note, maximumNoteLength);
}

bool bound(QString& name) {
    if (name.size() <= maximumLength) return false;
    name = cut(name);
    return true;
}

bool boundNote(QString& note) {
    if (note.size() <= maximumNoteLength) return false;
    note = cutNote(note);
    return true;
}

Cuts bound(Swatch& swatch) {
    Cuts cuts;
    if (bound(swatch.name)) ++cuts.names;
    if (boundNote(swatch.note)) ++cuts.notes;
    return cuts;
}

Cuts bound(ColorFormat& format) {
    return Cuts{bound(format.name) ? 1u : 0u, 0};
}

namespace {

// Cuts the long names of sibling palettes (numberCutTwins); how many were cut.
quint64 boundSiblingNames(QList<Palette>& siblings) {
    QStringList whole;
    for (const Palette& sibling : std::as_const(siblings))
        whole.append(sibling.name);
    quint64 count = 0;
    for (qsizetype i = 0; i < siblings.size(); ++i)
        if (siblings.at(i).name.size() > maximumLength && bound(siblings[i].name)) ++count;
    numberCutTwins(siblings, whole);
    return count;
}

// Cuts the long names and notes of a palette's own swatches; swatches whose
// names the cut makes equal are numbered as sub-palettes are. What was cut.
Cuts boundSwatches(SwatchArray& swatches) {
    const bool longName = std::any_of(swatches.begin(), swatches.end(), [](const Swatch& swatch) {
        return swatch.name.size() > maximumLength;
    });
    QStringList whole;
    if (longName) {
        whole.reserve(swatches.size());
        for (const Swatch& swatch : swatches)
            whole.append(swatch.name);
    }
    Cuts cuts;
    for (qsizetype i = 0; i < swatches.size(); ++i)
        if (holdsLongText(swatches.at(i))) cuts += bound(swatches.mutableAt(i));
    if (!longName) return cuts;
    QStringList held;
    held.reserve(swatches.size());
    for (const Swatch& swatch : swatches)
        held.append(swatch.name);
    numberCutTwinNames(held, whole);
    for (qsizetype i = 0; i < swatches.size(); ++i)
        if (held.at(i) != swatches.at(i).name) swatches.mutableAt(i).name = held.at(i);
    return cuts;
}

} // namespace

Cuts bound(Palette& palette) {
    // Read first: only what holds long text is changed, so the lists and
    // chunks of a big palette stay shared with every other copy of it.
    if (!holdsLongText(palette)) return {};
    Cuts cuts;
    if (bound(palette.name)) ++cuts.names;
    if (boundNote(palette.note)) ++cuts.notes;
    cuts += boundSwatches(palette.swatches);
    if (std::any_of(palette.children.cbegin(), palette.children.cend(),
                    [](const Palette& child) { return child.name.size() > maximumLength; }))
        cuts.names += boundSiblingNames(palette.children);
    for (qsizetype i = 0; i < palette.children.size(); ++i)
        if (holdsLongText(palette.children.at(i))) cuts += bound(palette.children[i]);
    return cuts;
}

namespace {

// The first of `name` + suffix(1), suffix(2), … that `taken` (in lower case)
// does not hold. The suffix is what tells the names apart: the name gives way
// to it, cut between clusters, so the whole stays within maximumLength.
template <typename Suffix> QString firstFree(const QString& name, const QSet<QString>& taken, Suffix suffix) {
    for (qsizetype n = 1;; ++n) {
        const QString added = suffix(n);
        const QString candidate = cut(name, maximumLength - added.size()) + added;
        if (!taken.contains(candidate.toLower())) return candidate;
    }
}

} // namespace

QString copyName(const QString& original, const QStringList& taken) {
    QSet<QString> names;
    for (const QString& name : taken)
        names.insert(name.toLower());
    // The original as it is held, so the copy never comes out as its name.
    names.insert(cut(original).toLower());
    return firstFree(original, names, [](qsizetype n) {
        return n == 1 ? QStringLiteral(" (unsaved copy)") : QStringLiteral(" (unsaved copy %1)").arg(n);
    });
}

void numberCutTwins(QList<Palette>& siblings, const QStringList& wholeNames) {
    QStringList held;
    held.reserve(siblings.size());
    for (const Palette& sibling : std::as_const(siblings))
        held.append(sibling.name);
    numberCutTwinNames(held, wholeNames);
    for (qsizetype i = 0; i < siblings.size(); ++i)
        if (held.at(i) != siblings.at(i).name) siblings[i].name = held.at(i);
}

QString unique(const QString& given, const QStringList& among) {
    QSet<QString> taken;
    // Compared as they are held: at the length any name may have.
    for (const QString& existing : among)
        taken.insert(cut(existing).toLower());
    return firstFree(cut(given), taken,
                     [](qsizetype n) { return n == 1 ? QString() : QLatin1Char(' ') + QString::number(n); });
}

namespace {

// "a name", "2 names".
QString counted(quint64 count, const QString& one, const QString& many) {
    return count == 1 ? one : QLocale(QLocale::English).toString(count) + QLatin1Char(' ') + many;
}

} // namespace

QString cutSentence(const Cuts& cuts) {
    QStringList parts;
    if (cuts.names > 0) parts << counted(cuts.names, QStringLiteral("a name"), QStringLiteral("names"));
    if (cuts.notes > 0) parts << counted(cuts.notes, QStringLiteral("a note"), QStringLiteral("notes"));
    if (parts.isEmpty()) return {};
    QString sentence = parts.join(QStringLiteral(" and "));
    sentence[0] = sentence[0].toUpper();
    const bool one = cuts.names + cuts.notes == 1;
    return sentence + (one ? QStringLiteral(" was too long to show whole and was shortened.")
                           : QStringLiteral(" were too long to show whole and were shortened."));
}

QString cutTitle(const Cuts& cuts) {
    if (cuts.names > 0 && cuts.notes > 0) return QStringLiteral("Some names and notes were shortened");
    if (cuts.notes > 0) return QStringLiteral("Some notes were shortened");
    return QStringLiteral("Some names were shortened");
}

} // namespace tessik::NameBound
