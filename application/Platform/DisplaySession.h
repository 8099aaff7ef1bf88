#pragma once

// Which kind of desktop session the application runs in. The loupe reads
// pixels from the X server, which under Wayland shows no Wayland windows, so
// there the desktop's colour sampler picks instead.

namespace tessik {

enum class DisplaySession { x11, wayland };

// The session of this process (a test may put another in its place).
DisplaySession currentDisplaySession();
void setDisplaySessionForTesting(const DisplaySession* session); // nullptr restores the real one

} // namespace tessik
