#pragma once

// Permission to read screen pixels. X11 has no such permission, so the
// system implementation always grants it; the double scripts the answers.

namespace tessik {

class ScreenCaptureAccess {
public:
    virtual ~ScreenCaptureAccess() = default;
    virtual bool preflight() = 0; // granted already?
    virtual bool request() = 0;   // ask (the first time the desktop may prompt)

    static ScreenCaptureAccess& shared();
    static void setSharedForTesting(ScreenCaptureAccess* override);
};

} // namespace tessik
