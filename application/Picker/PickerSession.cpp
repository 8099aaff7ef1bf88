#include "PickerSession.h"

#include "Foundation/Log.h"

namespace tessik {

void PickerSession::start() {
    Log::error(QStringLiteral("screen capture content failed: the loupe is not available in this build"));
    m_active = false;
    if (onCaptureUnavailable) onCaptureUnavailable();
}

void PickerSession::end() {
    if (!m_active) return;
    m_active = false;
    if (onEnd) onEnd();
}

} // namespace tessik
