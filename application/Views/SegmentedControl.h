#pragma once

// Checkable buttons of one exclusive group drawn as one segmented control:
// the chosen segment in the accent colour, in light and dark alike (the
// desktop style draws a checked button sunken, which in dark reads as the
// one that is not chosen). Every segmented chooser of the application is
// drawn by this one function, push buttons and tool buttons alike.

#include <QList>

class QAbstractButton;

namespace tessik {

// `padding` is the room on each side of a caption; a chooser in a narrow
// column gives less.
void styleAsSegments(const QList<QAbstractButton*>& segments, int padding = 12);

} // namespace tessik
