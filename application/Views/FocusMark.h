#pragma once

// The mark of the control the Tab key reached, and what keeps it in sight.
//
// The style draws the mark on the toolkit's own controls; controls that
// paint themselves (the shortcut field, the appearance thumbnails, the
// extraction sheet's result tiles) draw the same ring with these functions.
// As the desktop does, the mark shows only while the window's focus came
// from the keyboard: a click gives the focus without it.

#include <QList>
#include <QRectF>

class QPainter;
class QPalette;
class QScrollArea;
class QWidget;

namespace tessik {

// The ring in the accent colour with a light one inside it, so it shows on
// a plain control and on one filled with the accent alike; drawn inside
// `area`. A wider accent line tells a control whose edge is already in the
// accent colour (the default button) with the focus from one without.
void drawFocusRing(QPainter& painter, const QPalette& palette, const QRectF& area, double radius = 3,
                   double accentWidth = 1);

// Whether `widget` holds the focus and its window got it from the keyboard.
bool showsFocusMark(const QWidget* widget);

// Draws the ring round `area` of the widget being painted when it shows the mark.
void paintFocusMark(QPainter& painter, const QWidget* widget, const QRectF& area, double radius = 3);

// From now on a window that takes the focus while the keyboard is in use
// (the user's last press was a key, not a button) shows the mark from its
// first stop: a dialog opened with a key, a sheet, a window a command
// opened. Qt marks a window only once Tab or a shortcut moved its focus, so
// the control a window opened with showed nothing until Tab was pressed.
// A click still gives the focus without the mark.
void showFocusMarkFromFirstStop();

// Scrolls `area` to show whichever of its content's controls takes the
// focus, whether Tab, a shortcut or a click gave it.
void keepFocusInView(QScrollArea* area);

// The Tab stops among the widgets' descendants, widget by widget, each in
// the order its controls were made (leading to trailing in a row).
QList<QWidget*> tabStopsIn(const QList<QWidget*>& widgets);

// Puts `stops` into the Tab order right after `after` (a control that takes
// no focus stands for its place in the order), in the order given.
// Controls made once a window is built (rows refilled from the settings,
// result tiles) otherwise join its Tab order at the end, and Tab would reach
// them last wherever they sit.
void placeInTabOrder(QWidget* after, const QList<QWidget*>& stops);

} // namespace tessik
