#include "DisplaySession.h"

#include <QGuiApplication>
#include <optional>

namespace tessik {
namespace {
std::optional<DisplaySession> override;
}

DisplaySession currentDisplaySession() {
    if (override) return *override;
    // Qt's own Wayland platform, or XWayland inside a Wayland session: the
    // same test the loupe's capture makes.
    if (QGuiApplication::platformName() == QLatin1String("wayland") ||
        qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return DisplaySession::wayland;
    return DisplaySession::x11;
}

void setDisplaySessionForTesting(const DisplaySession* session) {
    if (session)
        override = *session;
    else
        override.reset();
}

} // namespace tessik
