#pragma once

// Which bridge requests are answered. The Host allow-list is what keeps a web
// page from reaching the bridge through DNS rebinding; Origin "null" stays
// trusted because the design tool's plug-in sends it. Qt Core only.

#include "Bridge/HTTPRequest.h"

namespace tessik::BridgeTrust {

inline constexpr quint16 standardPort = 48123;

// True for a Host of localhost, 127.0.0.1 or [::1] with the port (any case)
// and either no Origin or the Origin "null".
bool isTrusted(const HTTPRequest& request, quint16 port = standardPort);

} // namespace tessik::BridgeTrust
