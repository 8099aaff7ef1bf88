#pragma once

// What the display shows in a window's parts the program has not painted yet.
// A window is on screen from its mapping, but its first frame comes only
// once the program has built and painted what it shows: without a fill the
// display leaves whatever was under the window there meanwhile. X11 only;
// elsewhere nothing changes.

#include <QColor>
#include <optional>

class QWindow;

namespace tessik {

// With a colour, the display fills the window's unpainted parts with it (on
// mapping, and on every exposure after), and a window already on screen is
// filled anew at once: meant for the time before its first frame. Without
// one, the display leaves them as they were, Qt's own setting, under which a
// resize shows no flash of colour.
void setWindowBackgroundFill(QWindow& window, std::optional<QColor> color);

} // namespace tessik
