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

class QFontMetricsF;

namespace tessik::TextElision {

// The width of a text as it would be drawn.
using Measure = std::function<double(const QString&)>;

inline constexpr QChar ellipsis = QChar(0x2026);

// The numbered word at the end of a name, with the space before it: " 2" of
// "Brand 2", " v3" of "Tokens v3", " (2)" of "Brand (2)"; empty when the last
// word holds no digit, is longer than 12 characters or is the whole name.
QString numberedEnd(const QString& name);

// The name whole when it fits `width`, else shortened as above. Empty when
// not even an ellipsis fits.
QString elideName(const QString& name, double width, const Measure& measure);
QString elideName(const QString& name, double width, const QFontMetricsF& metrics);

// The text with its end given way to an ellipsis, or its middle.
QString elideEnd(const QString& text, double width, const Measure& measure);
QString elideMiddle(const QString& text, double width, const Measure& measure);

// Texts shown together (the rows of a sidebar, the captions of a grid) are
// told apart by where they differ: "Palette 12 with a long name…" and
// "Palette 13 with a long name…" must not both read "Palette…atalogue". Each
// text keeps the part where it parts from the others in sight and gives way
// where it agrees with them.
//
// Where one text parts from those beside it: the longest start and the
// longest end it shares with any one of them, in UTF-16 units, never inside a
// surrogate pair. A text shown alone has none.
struct Apart {
    qsizetype sharedStart = -1;
    qsizetype sharedEnd = -1;
    bool alone() const { return sharedStart < 0; }
    bool operator==(const Apart&) const = default;
};
// One for each text, in order. Sorting finds every text's closest
// neighbours, so a long list costs n log n comparisons.
QList<Apart> apart(const QStringList& texts);

// The text whole when it fits; else, in this order of preference: its start
// kept past the word where it parts from the texts that start alike
// ("Palette 12 with a…"); its end kept from a word start where it parts from
// the texts that end alike, after as much of its start in whole words as
// fits ("…cyan-500", "Design tokens for… 2"); its start kept past the first
// letter where it parts ("--color-co…"); the word where it parts with an
// ellipsis either side ("Brand… 500 li…"); its end from the very letter
// where it parts; at last as a name alone (`elideName`), as when the same
// text is shown beside it.
QString elideApart(const QString& text, const Apart& apart, double width, const Measure& measure);
QStringList elideApart(const QStringList& texts, double width, const Measure& measure);

} // namespace tessik::TextElision
