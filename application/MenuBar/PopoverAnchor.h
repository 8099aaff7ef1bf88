#pragma once

// Where the popover hangs from, in global coordinates: the tray icon's frame
// when it is known where the icon is on screen, else a point the user
// pointed at. An icon whose window the tray host has not placed yet reports
// the frame of that window at the screen's corner; a popover hung from it
// would open at the top left, far from the icon that was clicked.

#include <QPoint>
#include <QRect>
#include <optional>

namespace tessik {

namespace PopoverAnchor {

// For a click on the icon: `frame` is the icon's frame the click reported
// (empty when unknown), `pressedAt` where the button went down, when known.
// The frame serves only when it holds the press; otherwise the press point
// does (a 1×1 frame). Empty when neither is known: the panel then opens at
// the pointer.
QRect forClick(const QRect& frame, std::optional<QPoint> pressedAt);

} // namespace PopoverAnchor

} // namespace tessik
