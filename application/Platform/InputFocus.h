#pragma once

// Asks the display, not Qt, where the keyboard focus is. Qt learns of a loss
// of focus late on X11 (see MenuBar/PopoverDismissal.h); the display knows now.

#include <optional>

namespace tessik {

// Whether the display's keyboard focus is in one of this application's
// windows (or a window inside one); none off X11.
std::optional<bool> inputFocusIsOurs();

} // namespace tessik
