#pragma once

// Names elided for a width, kept: a row scrolled back into view, a row
// drawn again, a new widget for a row seen before, or a window brought back
// to a width it had, shows what was worked out then instead of working it
// out again. An elision is kept by everything it depends on: the text, the
// width, the font, where the name parts from those beside it and the kind
// of elision, so a change of any of them (a rename, a narrower column, a
// new font, a neighbour renamed) finds nothing kept and works it out anew.
//
// Working one out measures many tries of a cut, and the next width tries
// most of them again; text widths in a font are kept too, so a name with
// colour emoji (whose glyphs are pictures decoded at every measuring) is
// measured once per try.
//
// Main thread only. Each store keeps what was asked for lately, up to some
// thousands of entries, and lets the oldest go.

#include "Views/TextElision.h"

#include <QFont>
#include <QSize>
#include <QStaticText>
#include <QString>
#include <functional>

class QPainter;

namespace tessik::ElisionCache {

enum class Kind { apart, name, end, middle, other };

struct Key {
    QString text;
    double width = 0;
    QString font; // QFont::key()
    TextElision::Apart apart;
    Kind kind = Kind::apart;
    bool operator==(const Key&) const = default;
};

// Texts longer than this are not kept (hashing them would cost what the
// elision saves); their widgets keep their own last result.
inline constexpr qsizetype longestKept = 4096;

// What `key` shows: kept, or worked out by `work` and kept.
QString elided(const Key& key, const std::function<QString()>& work);

// A measure of text widths in `font` whose answers are kept.
TextElision::Measure measure(const QFont& font);

// A size worked out for a text (a label's natural size): kept by the text
// and `details`, everything else the answer depends on (font, margins…).
QSize textSize(const QString& text, const QString& details, const std::function<QSize()>& work);

// TextElision's elisions in a font, kept.
QString elideApart(const QString& text, const TextElision::Apart& apart, double width, const QFont& font);
QString elideName(const QString& name, double width, const QFont& font);

// Whether a text holds colour emoji (pictures the font engine decodes at
// every measuring and every drawing).
bool holdsPictures(const QString& text);
// Whether a grapheme cluster is such a picture.
bool isPicture(QStringView cluster);
// One line of text laid out once per text and font, as a single-line
// drawText lays it out: the static text, the line's own height (a fallback
// font can make it taller) and where the static text's top goes from the
// line's top.
struct KeptLine {
    QStaticText text;
    double lineHeight = 0;
    double baselineShift = 0;
};
KeptLine keptLine(const QString& text, const QFont& font);
// Draws one line of text left-aligned and centred in `rect` as
// QPainter::drawText would, from a layout kept per text and font: a text with
// colour emoji drawn again (a repaint, a new label for a row seen before)
// is not laid out and decoded again.
void drawKeptLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font);

// How many elisions are kept, how many were worked out and how many kept
// lines were laid out since the start (for tests).
qsizetype sizeForTesting();
qsizetype workedOutForTesting();
qsizetype linesLaidOutForTesting();
void clearForTesting();

} // namespace tessik::ElisionCache
