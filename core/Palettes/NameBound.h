#pragma once

// Names come in from files anyone can write (a synced palette file, a
// "formats.json" edited elsewhere, an import, the bridge), and a name of
// megabytes freezes every widget that lays it out: a label, a field, an
// alert, a menu. So every name that enters the library, the custom formats
// or the preferences is cut here to a length no person types and every
// widget lays out at once. The cut falls between grapheme clusters, so a
// flag, an emoji family or a letter with its accents stays whole or goes
// whole. Only what is kept in memory is cut: a file keeps its bytes until
// the program next writes that record.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tessik {

struct Palette;
struct Swatch;
struct ColorFormat;

namespace NameBound {

// The longest name kept, in UTF-16 units (what Qt counts as characters and
// what a field's maximum length counts).
inline constexpr qsizetype maximumLength = 1024;

// The name cut to at most `most` units between two grapheme clusters
// (maximumLength unless told); a name that fits comes back as it is. Not
// counted: for readers whose results may be read again or dropped.
QString cut(const QString& name, qsizetype most = maximumLength);

// Cuts the name in place; true when it was cut. Every cut is counted (see
// cutsSoFar).
bool bound(QString& name);
// The same for the palette's name and every swatch's and sub-palette's
// name, however deep; how many names were cut. Chunks of swatches that hold
// no long name are not copied. Sub-palettes whose names the cut makes
// equal (names that differ only past the length kept) would be told apart
// by their colours alone: the later of them is numbered as a new palette
// is (unique()). Names equal before the cut stay as they are.
qsizetype bound(Palette& palette);
qsizetype bound(Swatch& swatch);
qsizetype bound(ColorFormat& format);

// Palettes of one list (the top-level palettes of a backup, the
// sub-palettes of one palette) whose names were cut from `wholeNames`, in
// the same order: one whose name the cut made equal to another's (their
// whole names differ) is numbered as a new palette is (unique()). bound()
// does this for sub-palettes; a reader that cuts each palette's name on its
// own calls it for the list.
void numberCutTwins(QList<Palette>& siblings, const QStringList& wholeNames);

// The name, cut, or when another of `among` holds it already (compared
// without case, each as it would be held), the first of "name 2",
// "name 3", ... that none holds; the number stays whole within the length
// kept and the name gives way to it.
QString unique(const QString& name, const QStringList& among);

// How many names this process has cut so far. A load or an import reads it
// before and after to tell the user how many of its names were cut.
quint64 cutsSoFar();
// Adds cuts made with cut() to that count, once what they were made for is kept.
void count(quint64 cuts);

// What the user is told of `count` names cut: "3 names were longer than
// 1,024 characters and were shortened to that length."
QString cutNamesSentence(quint64 count);

} // namespace NameBound
} // namespace tessik
