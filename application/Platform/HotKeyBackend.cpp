#include "HotKeyBackend.h"

#include "X11HotKeyBackend.h"

#include <QGuiApplication>

namespace tessik {

HotKeyBackend::~HotKeyBackend() = default;

std::unique_ptr<HotKeyBackend> HotKeyBackend::createDefault() {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto x11 = std::make_unique<X11HotKeyBackend>();
        if (x11->isConnected())
            return x11;
    }
    return std::make_unique<NullHotKeyBackend>();
}

} // namespace tessik
