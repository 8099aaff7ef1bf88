#pragma once

// Waits until the display server has carried out every request this
// program's windows have sent so far (a window hidden is then off the
// screen), so that a reader on another connection sees the screen as those
// requests left it. Does nothing off X11.

namespace tessik {

void waitForDisplay();

} // namespace tessik
