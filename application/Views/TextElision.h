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

#include <QString>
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

} // namespace tessik::TextElision
