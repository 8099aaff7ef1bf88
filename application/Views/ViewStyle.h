#pragma once

// The text styles and inks the shared views draw with, derived from the
// application font and palette so that light, dark and the desktop's own
// themes all work. Sizes follow the usual ladder around the body font.

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace tessik {

enum class TextStyle { body, callout, headline, caption, caption2 };

// The application font in the given style (headline is semibold).
QFont styledFont(TextStyle style);
QFont styledFont(TextStyle style, QFont::Weight weight);

// Primary ink: the palette's text colour.
QColor primaryInk(const QPalette& palette);
// Secondary ink: the palette's muted text (its placeholder-text colour).
QColor secondaryInk(const QPalette& palette);
// Draws the widget's text (and icons) in the secondary ink of whatever
// palette it has, so it follows light, dark and theme changes.
void useSecondaryInk(QWidget* widget);
// The desktop's accent (highlight) colour.
QColor accentInk(const QPalette& palette);
// The edge of a control (check box, radio button, text field, segment): the
// gray between the window and its text, nearest the window, that stands out
// at least 3:1 from every ground a control sits on (window, field, button,
// raised card), so the control can be seen in light and dark alike.
QColor controlEdgeInk(const QPalette& palette);
// The WCAG 2 contrast ratio of two opaque colours.
double contrastRatio(const QColor& first, const QColor& second);
// The neutral gray of checkerboards and placeholders.
QColor systemGray();

// `color` at the given opacity (multiplied into its own alpha).
QColor withOpacity(QColor color, double opacity);

} // namespace tessik
