#pragma once

// Names and notes come in from files anyone can write (a synced palette
// file, a "formats.json" edited elsewhere, an import, the bridge), from
// fields the user types and pastes into, and from URL commands. A name or
// note of megabytes freezes every widget that lays it out (a label, a field,
// an alert, a menu, a note's editor), a lone surrogate makes strict readers
// refuse the file it lands in, and a line break in a name breaks every row
// and menu that shows it. So everything that enters the library, the custom
// formats or the preferences is held here to one rule: valid Unicode (a lone
// surrogate becomes U+FFFD), a name on one line (each line break a space)
// without the controls no name means (ValidUnicode::isNameControl), and no
// longer than a person writes and every widget lays out at once, cut
// between grapheme clusters, so a flag, an emoji family or a letter with its
// accents stays whole or goes whole. Only what is kept in memory changes: a
// file keeps its bytes until the program next writes that record.
//
// Every reader says what it cut (Cuts) to its caller, who tells the user.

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
// The longest note kept, in UTF-16 units: some 1,500 words, several pages,
// far past any note a person writes beside a colour, while a note's editor
// still lays it out within a frame.
inline constexpr qsizetype maximumNoteLength = 10'000;
// How much of a long name's start decides its cut: a name and its first
// headLength units, each followed by the same text, are cut alike (a line
// break may take two units, and the cut looks past the bound). A reader that
// joins names holds only this much of a long one.
inline constexpr qsizetype headLength = 2 * (maximumLength + 2) + 2;

// What a reader cut: how many names and how many notes.
struct Cuts {
    quint64 names = 0;
    quint64 notes = 0;
    bool any() const { return names > 0 || notes > 0; }
    Cuts& operator+=(const Cuts& more) {
        names += more.names;
        notes += more.notes;
        return *this;
    }
    bool operator==(const Cuts&) const = default;
};

// The name as the library holds it: valid, on one line, cut to at most
// `most` units between two grapheme clusters (maximumLength unless told). A
// name held so already comes back as it is. Only as much of a long name is
// read as the cut needs. `wasCut`, when given, says whether anything but
// line breaks and surrogates was left out. A field takes what is typed or
// pasted into it this way, with `most` the room it has left.
QString cut(const QString& name, qsizetype most = maximumLength, bool* wasCut = nullptr);
// The note as the library holds it: valid and cut to maximumNoteLength (or
// `most`) the same way; its line breaks stay.
QString cutNote(const QString& note, qsizetype most = maximumNoteLength, bool* wasCut = nullptr);

// Holds the name (or note) to the rule in place; true when it was cut (made
// shorter than its valid, one-line form), which is what the user is told of.
bool bound(QString& name);
bool boundNote(QString& note);
// The same for the palette's name and note and every swatch's and
// sub-palette's, however deep (a format: its name and template); what was
// cut. Chunks of swatches that hold only what the rule keeps are not copied.
// Sub-palettes whose names the cut makes equal (names that differ only past
// the length kept), and a palette's own swatches likewise, would be told
// apart by their colours alone: the later of them is numbered as a new
// palette is (unique()). Names equal before the cut stay as they are.
Cuts bound(Palette& palette);
Cuts bound(Swatch& swatch);
Cuts bound(ColorFormat& format);

// Palettes of one list (the top-level palettes of a backup or of the
// library's files, the sub-palettes of one palette) whose names were cut
// from `wholeNames`, in the same order: one whose name the cut made equal to
// another's (their whole names differ) is numbered as a new palette is
// (unique()). bound() does this for sub-palettes; a reader that cuts each
// palette's name on its own calls it for the list.
void numberCutTwins(QList<Palette>& siblings, const QStringList& wholeNames);

// A whole name known by its length and an id (equal ids for equal whole
// names), for a reader that never holds the whole of a long name.
struct WholeName {
    qsizetype length = 0;
    qint64 id = 0;
};
// Names of one list as held, cut from the whole names `whole` in the same
// order: numbered as numberCutTwins numbers palettes.
void numberCutTwinNames(QStringList& held, const QList<WholeName>& whole);

// The name, cut, or when another of `among` holds it already (compared
// without case, each as it would be held), the first of "name 2",
// "name 3", ... that none holds; the number stays whole within the length
// kept and the name gives way to it.
QString unique(const QString& name, const QStringList& among);

// The name under which another version of the record `original` names is
// kept beside it: "<original> (unsaved copy)", within maximumLength (the
// original gives way, cut between clusters), and numbered "(unsaved copy
// 2)", … when `taken` holds it already (compared without case). Never the
// original's name nor one of `taken`.
QString copyName(const QString& original, const QStringList& taken = {});

// What the user is told of what was cut, in words a person counts by: "2
// names and a note were too long to show whole and were shortened."
QString cutSentence(const Cuts& cuts);
// The notice's title: "Some names were shortened", "Some notes were
// shortened" or "Some names and notes were shortened".
QString cutTitle(const Cuts& cuts);

} // namespace NameBound
} // namespace tessik
