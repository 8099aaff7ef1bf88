#pragma once

// What assistive technology sees of the dock: a group "Color Dock" whose
// children are one button per visible swatch (its name or a rough
// description of its colour, and its hex value; pressing copies it) and the
// "Dock menu" button.

namespace tessik {

class DockView;

// Makes Qt describe every DockView this way; safe to call more than once.
void installDockAccessibility();
// Tells a running screen reader that the dock's children changed.
void notifyAccessibility(DockView* view);

} // namespace tessik
