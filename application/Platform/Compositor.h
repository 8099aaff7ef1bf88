#pragma once

namespace tessik {

// Whether a compositing manager runs on the X display (it owns the
// _NET_WM_CM_S<screen> selection). Without one, translucent windows show
// black where they should be clear and window opacity does nothing, so
// fades and soft edges are left out. False off X11.
bool compositorRunning();

} // namespace tessik
