#include "Palettes/NameBound.h"
#include "Palettes/EnteredText.h"
#include "Palettes/NameBoundEdit.h"

#include "Formats/ColorFormat.h"
#include "Palettes/Palette.h"
#include "Palettes/ValidUnicode.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>

namespace tessik::NameBound {

namespace {

bool isLineBreak(char16_t u) {
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Whether the rule keeps the text as it is: valid, no longer than `most`
// and, for a name, on one line. Read on every library edit for every name
// of the tree edited, so plain characters cost one comparison.
bool heldAsIs(QStringView text, qsizetype most, bool oneLine) {
    if (text.size() > most) return false;
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = units[i];
        if (u >= 0x20 && u < 0x7F) continue;
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) {
            if (oneLine && (isLineBreak(u) || ValidUnicode::isNameControl(u))) return false;
            continue;
        }
        if (u < 0xD800 || u > 0xDFFF) continue;
        if (u >= 0xDC00 || i + 1 == size || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
        ++i;
    }
    return true;
}

struct Held {
    QString text;
    bool cut = false; // shorter than the whole text made valid
};

// The one rule. The text is made valid (and one line) only as far as the
// cut reads: a paste of megabytes costs what the bound does.
Held held(const QString& text, qsizetype most, bool oneLine) {
    most = std::max<qsizetype>(most, 0);
    if (heldAsIs(text, most, oneLine)) return {text, false};
    const qsizetype size = text.size();
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    // Whether a cluster ends at the bound depends on the character after it.
    const qsizetype enough = most + 2;
    QString out;
    out.reserve(std::min(size, enough + 1));
    qsizetype i = 0;
    for (; i < size && out.size() < enough; ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < size && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            out.append(QChar(u));
            out.append(QChar(units[++i]));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.append(QChar(QChar::ReplacementCharacter));
        } else if (oneLine && ValidUnicode::isNameControl(u)) {
            continue;
        } else if (oneLine && isLineBreak(u)) {
            // A CR LF pair is one break, and one space.
            if (u == 0x0D && i + 1 < size && units[i + 1] == 0x0A) ++i;
            out.append(QLatin1Char(' '));
        } else {
            out.append(QChar(u));
        }
    }
    if (i == size && out.size() <= most) return {out, false};
    return {ValidUnicode::cut(out, most), true};
}

bool holdsOther(const Swatch& swatch) {
    return !heldAsIs(swatch.name, maximumLength, true) || !heldAsIs(swatch.note, maximumNoteLength, false);
}

bool holdsOther(const Palette& palette) {
    if (!heldAsIs(palette.name, maximumLength, true) || !heldAsIs(palette.note, maximumNoteLength, false))
        return true;
    for (const Swatch& swatch : palette.swatches)
        if (holdsOther(swatch)) return true;
    for (const Palette& child : palette.children)
        if (holdsOther(child)) return true;
    return false;
}

} // namespace

QString cut(const QString& name, qsizetype most, bool* wasCut) {
    Held kept = held(name, most, true);
    if (wasCut) *wasCut = kept.cut;
    return std::move(kept.text);
}

QString cutNote(const QString& note, qsizetype most, bool* wasCut) {
    Held kept = held(note, most, false);
    if (wasCut) *wasCut = kept.cut;
    return std::move(kept.text);
}

namespace {

QString trimmedWhiteSpace(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).isSpace())
        ++start;
    while (end > start && text.at(end - 1).isSpace())
        --end;
    return start == 0 && end == text.size() ? text : text.sliced(start, end - start);
}

} // namespace

QString entered(const QString& text, qsizetype most) {
    return trimmedWhiteSpace(cut(text, most));
}

QString enteredNote(const QString& text, qsizetype most) {
    return trimmedWhiteSpace(cutNote(text, most));
}

bool bound(QString& name) {
    if (heldAsIs(name, maximumLength, true)) return false;
    Held kept = held(name, maximumLength, true);
    name = std::move(kept.text);
    return kept.cut;
}

bool boundNote(QString& note) {
    if (heldAsIs(note, maximumNoteLength, false)) return false;
    Held kept = held(note, maximumNoteLength, false);
    note = std::move(kept.text);
    return kept.cut;
}

Cuts bound(Swatch& swatch) {
    Cuts cuts;
    if (bound(swatch.name)) ++cuts.names;
    if (boundNote(swatch.note)) ++cuts.notes;
    return cuts;
}

Cuts bound(ColorFormat& format) {
    // A template keeps its line breaks (a format may copy several lines)
    // and its own bound (ColorFormat::templateFits).
    if (!format.templateText.isValidUtf16()) format.templateText = ValidUnicode::text(format.templateText);
    return Cuts{bound(format.name) ? 1u : 0u, 0};
}

namespace {

// Holds the names of sibling palettes to the rule, numbering those the cut
// made equal (numberCutTwins); how many were cut.
quint64 boundSiblingNames(QList<Palette>& siblings) {
    QStringList whole;
    for (const Palette& sibling : std::as_const(siblings))
        whole.append(sibling.name);
    quint64 count = 0;
    for (qsizetype i = 0; i < siblings.size(); ++i)
        if (!heldAsIs(siblings.at(i).name, maximumLength, true) && bound(siblings[i].name)) ++count;
    numberCutTwins(siblings, whole);
    return count;
}

void numberCutTwinNames(QStringList& held, const QStringList& whole);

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
        if (holdsOther(swatches.at(i))) cuts += bound(swatches.mutableAt(i));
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
    // Read first: only what holds text the rule changes is changed, so the
    // lists and chunks of a big palette stay shared with every other copy of it.
    if (!holdsOther(palette)) return {};
    Cuts cuts;
    if (bound(palette.name)) ++cuts.names;
    if (boundNote(palette.note)) ++cuts.notes;
    cuts += boundSwatches(palette.swatches);
    if (std::any_of(palette.children.cbegin(), palette.children.cend(),
                    [](const Palette& child) { return !heldAsIs(child.name, maximumLength, true); }))
        cuts.names += boundSiblingNames(palette.children);
    for (qsizetype i = 0; i < palette.children.size(); ++i)
        if (holdsOther(palette.children.at(i))) cuts += bound(palette.children[i]);
    return cuts;
}

namespace {

// Whether a text an edit brought in (not the storage of the text before it)
// holds other than the rule keeps.
bool editedHoldsOther(const QString& text, const QString& before, qsizetype most, bool oneLine) {
    return text.constData() != before.constData() && !heldAsIs(text, most, oneLine);
}

// Whether a swatch holds the very texts of another (one the edit left alone).
bool sameTexts(const Swatch& a, const Swatch& b) {
    return a.name.constData() == b.name.constData() && a.note.constData() == b.note.constData();
}

// Whether a swatch of `edited` the edit changed or put in holds other than
// the rule keeps. The lists are walked side by side: a swatch left alone
// holds the texts of the next one before, one changed has the same id, and
// past one taken out the one after that is the next. (A reordering reads
// the swatches that moved, as bound() would.)
bool swatchesHoldOther(const SwatchArray& edited, const SwatchArray& before) {
    if (edited == before) return false;
    auto b = before.begin();
    const auto end = before.end();
    for (const Swatch& swatch : edited) {
        if (b != end && sameTexts(swatch, *b)) {
            ++b;
            continue;
        }
        if (b != end && b + 1 != end && sameTexts(swatch, *(b + 1))) {
            b += 2;
            continue;
        }
        if (holdsOther(swatch)) return true;
        if (b != end && b->id == swatch.id) ++b;
    }
    return false;
}

// Whether anything of `edited` that it no longer shares with `before`
// holds other than the rule keeps; `before` holds only what it keeps.
bool editHoldsOther(const Palette& edited, const Palette& before) {
    if (editedHoldsOther(edited.name, before.name, maximumLength, true) ||
        editedHoldsOther(edited.note, before.note, maximumNoteLength, false) ||
        swatchesHoldOther(edited.swatches, before.swatches))
        return true;
    if (edited.children.constData() == before.children.constData()) return false;
    QHash<QUuid, const Palette*> beforeChild;
    for (qsizetype i = 0; i < edited.children.size(); ++i) {
        const Palette& child = edited.children.at(i);
        const Palette* was = nullptr;
        if (i < before.children.size() && before.children.at(i).id == child.id) {
            was = &before.children.at(i);
        } else {
            if (beforeChild.isEmpty())
                for (const Palette& old : before.children)
                    beforeChild.insert(old.id, &old);
            was = beforeChild.value(child.id);
        }
        if (was ? editHoldsOther(child, *was) : holdsOther(child)) return true;
    }
    return false;
}

} // namespace

Cuts boundEdit(Palette& edited, const Palette& before) {
    return editHoldsOther(edited, before) ? bound(edited) : Cuts{};
}

namespace {

// The first of `name` + suffix(1), suffix(2), … that `taken` (in lower case)
// does not hold. The suffix is what tells the names apart: the name gives way
// to it, cut between clusters, so the whole stays within maximumLength.
// `from` (1 unless given) is where the search starts, and is left at the
// number found: the caller knows the numbers before it are taken.
// A name as it gives way to suffixes: cut once for each room it is given, so
// a thousand twins of one long name cost a cut for each width of number.
class GivingWay {
public:
    explicit GivingWay(QString name) : m_name(std::move(name)) {}
    const QString& within(qsizetype room) {
        if (room != m_room) {
            m_cut = cut(m_name, room);
            m_room = room;
        }
        return m_cut;
    }

private:
    QString m_name;
    qsizetype m_room = -1;
    QString m_cut;
};

template <typename Suffix>
QString firstFree(GivingWay& name, const QSet<QString>& taken, qsizetype& from, Suffix suffix) {
    for (qsizetype& n = from;; ++n) {
        const QString added = suffix(n);
        const QString candidate = name.within(maximumLength - added.size()) + added;
        if (!taken.contains(candidate.toLower())) return candidate;
    }
}

template <typename Suffix> QString firstFree(const QString& name, const QSet<QString>& taken, Suffix suffix) {
    GivingWay givingWay(name);
    qsizetype from = 1;
    return firstFree(givingWay, taken, from, suffix);
}

// " 2", " 3", … after a name; nothing for the first.
QString numbered(qsizetype n) {
    return n == 1 ? QString() : QLatin1Char(' ') + QString::number(n);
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

namespace {

// Names of one list (siblings, or a palette's swatches) as held, cut from
// `whole` in the same order.
void numberCutTwinNames(QStringList& held, const QStringList& whole) {
    QHash<QString, qint64> ids;
    QList<WholeName> known;
    known.reserve(whole.size());
    for (const QString& name : whole)
        known.append({name.size(), *ids.insert(name, ids.value(name, qint64(ids.size())))});
    NameBound::numberCutTwinNames(held, known);
}

} // namespace

// One the cut made equal to another's (their whole names differ) is
// numbered as a new palette is (unique()), and a repeat of a long whole name
// holds what its first came to hold. The names that were not cut stay as
// they are and are taken first, so a number never takes one.
void numberCutTwinNames(QStringList& held, const QList<WholeName>& whole) {
    const auto isLong = [&](qsizetype i) { return i < whole.size() && whole.at(i).length > maximumLength; };
    // Each name held (without case), with the whole name it holds.
    QHash<QString, qint64> wholeOf;
    // What each long whole name came to hold.
    QHash<qint64, QString> heldOf;
    // What unique() would take for a name among wholeOf's names, kept up as
    // names come in (names are only ever added), and for each name that
    // needed a number, the first number not yet found taken: the numbering
    // goes on from there, where asking unique() for each of a thousand twins
    // would look through every name held and every number taken again.
    QSet<QString> taken;
    QHash<QString, qsizetype> firstNotTaken;
    QHash<QString, GivingWay> givingWay;
    // Names past the list's whole names are each a whole of their own.
    const auto idOf = [&](qsizetype i) { return i < whole.size() ? whole.at(i).id : -1 - i; };
    const auto hold = [&](const QString& name, qint64 id) {
        const QString key = name.toLower();
        wholeOf.insert(key, id);
        taken.insert(cut(key).toLower());
    };
    for (qsizetype i = 0; i < held.size(); ++i)
        if (!isLong(i)) hold(held.at(i), idOf(i));
    for (qsizetype i = 0; i < held.size(); ++i) {
        if (!isLong(i)) continue;
        const qint64 id = idOf(i);
        if (const auto before = heldOf.constFind(id); before != heldOf.cend()) {
            held[i] = *before;
            continue;
        }
        const auto same = wholeOf.constFind(held.at(i).toLower());
        if (same != wholeOf.cend() && *same != id) {
            const QString base = cut(held.at(i));
            qsizetype& n = firstNotTaken[base];
            n = std::max<qsizetype>(n, 1);
            auto way = givingWay.find(base);
            if (way == givingWay.end()) way = givingWay.insert(base, GivingWay(base));
            held[i] = firstFree(*way, taken, n, numbered);
        }
        hold(held.at(i), id);
        heldOf.insert(id, held.at(i));
    }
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
    return firstFree(cut(given), taken, numbered);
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
