#pragma once

#include <QColor>
#include <QPalette>

namespace tessik {

// The secondary ink made legible as text on the window's ground: the muted
// gray, laid over the window where it is translucent, moved toward the
// palette's text until it stands out at least 4.5:1 (what body text asks),
// in light and dark palettes alike. Opaque.
QColor legibleSecondaryInk(const QPalette& palette);

} // namespace tessik
