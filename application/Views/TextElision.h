#pragma once

// Where a one-line text too long for its room gives way, as a plain rule
// over a measure of text widths, so it is tested without fonts.
//
// Names are told apart by their ends as often as by their starts: the
// library names a copy "Brand 2", and two long names that differ only in
// that number must not look the same. A name that ends in a numbered word
// keeps that word whole and gives way at the end of what comes before it
// ("Design tokens for the… 2"); any other text gives way in the middle, so
// its end stays ("Design tok…second version").

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QFont;
class QFontMetricsF;

namespace tessik::TextElision {

// The width of a text as it would be drawn.
using Measure = std::function<double(const QString&)>;

inline constexpr QChar ellipsis = QChar(0x2026);

// Names arrive from synced files and the bridge at any length, yet no more
// of one can show than fits the widest screen. Every cut falls between
// grapheme clusters, so an emoji family, a flag or a letter with its accent
// is kept whole or given way whole.
//
// The narrowest a grapheme draws in a font (a space, an "i" or a dot): how
// many could show in a width follows from it.
double narrowestGlyph(const QFont& font);
double narrowestGlyph(const Measure& measure);
// How many graphemes from one end of a text could ever show in `width`.
qsizetype mostShown(double width, double narrowest);
// The widest a text could ever show: the widest screen's desktop, at
// least 1920 pixels.
int widestShowing();
// How many graphemes could show there, for texts whose room is not known
// (tooltips, menus, titles, the natural width of a label).
qsizetype mostShownOnScreen(const QFont& font);
// The text itself when it has no more than `most` graphemes at each end
// beyond what it shows whole; else its first and last `most` graphemes with
// an ellipsis between. A 10 MB text costs what a short one does: only the
// graphemes near its ends are looked at.
QString bounded(const QString& text, qsizetype most);
// A screen reader or a window title is not handed megabytes: a long name is
// told by this many graphemes from each end.
inline constexpr qsizetype spokenMost = 256;
// As much of a text as could show on the widest screen in `font`.
QString bounded(const QString& text, const QFont& font);

// The numbered word at the end of a name, with the space before it: " 2" of
// "Brand 2", " v3" of "Tokens v3", " (2)" of "Brand (2)"; empty when the last
// word holds no digit, is longer than 12 characters or is the whole name.
QString numberedEnd(const QString& name);

// Every elision below looks only at the graphemes that could show in
// `width` (`most` of them from each end, and around where texts part;
// worked out from the measure when not given), never at the whole of a
// long text.
//
// The name whole when it fits `width`, else shortened as above. Empty when
// not even an ellipsis fits.
QString elideName(const QString& name, double width, const Measure& measure, qsizetype most = -1);
QString elideName(const QString& name, double width, const QFont& font);
// A name as a menu item shows it: at most half the widest screen wide.
QString menuName(const QString& name, const QFont& font);

// The text with its end given way to an ellipsis, or its middle.
QString elideEnd(const QString& text, double width, const Measure& measure, qsizetype most = -1);
QString elideMiddle(const QString& text, double width, const Measure& measure, qsizetype most = -1);

// Texts shown together (the rows of a sidebar, the captions of a grid) are
// told apart by where they differ: "Palette 12 with a long name…" and
// "Palette 13 with a long name…" must not both read "Palette…atalogue". Each
// text keeps the part where it parts from the others in sight and gives way
// where it agrees with them.
//
// Where one text parts from those beside it: the longest start and the
// longest end it shares with any one of them, in UTF-16 units, never inside a
// grapheme cluster. A text shown alone has none. Only what could show on the
// widest screen from each end is compared (`most` graphemes): texts that
// part further in count as sharing all of it.
struct Apart {
    qsizetype sharedStart = -1;
    qsizetype sharedEnd = -1;
    bool alone() const { return sharedStart < 0; }
    bool operator==(const Apart&) const = default;
};
// One for each text, in order. Sorting finds every text's closest
// neighbours, so a long list costs n log n comparisons.
QList<Apart> apart(const QStringList& texts, qsizetype most = 4096);

// The text whole when it fits; else, in this order of preference: its start
// kept past the word where it parts from the texts that start alike
// ("Palette 12 with a…"); its end kept from a word start where it parts from
// the texts that end alike, after as much of its start as fits, in whole
// words unless not even its first word fits ("…cyan-500", "Design tokens
// for… 2", "Desi… site"); its start kept past the first
// letter where it parts ("--color-co…"); the word where it parts with an
// ellipsis either side ("Brand… 500 li…"); its end from the very letter
// where it parts; at last as a name alone (`elideName`), as when the same
// text is shown beside it.
// "As much of the start as fits" counts every letter of a script written
// without spaces (Chinese, Japanese, Thai) as a word of its own.
QString elideApart(const QString& text, const Apart& apart, double width, const Measure& measure,
                   qsizetype most = -1);
// Each of `texts` elided apart from the others.
QStringList elideApartForTesting(const QStringList& texts, double width, const Measure& measure);

} // namespace tessik::TextElision
