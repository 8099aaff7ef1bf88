/*
 * Chooses the global hot-key backend for the session and lets its X11 connection be opened ahead
 * of time: a future kept in a function-local static passes from prepareDefault() to
 * createDefault(), which falls back to a backend that refuses every key.
 */
#include "HotKeyBackend.h"

#include "X11HotKeyBackend.h"

#include <QGuiApplication>

#include <future>
#include <optional>

namespace tessik {
namespace {

// The X11 connection prepareDefault() is making, taken by createDefault().
std::optional<std::future<X11HotKeyBackend::Connection>>& preparedConnection() {
    static std::optional<std::future<X11HotKeyBackend::Connection>> connection;
    return connection;
}

bool onX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

HotKeyBackend::~HotKeyBackend() = default;

void HotKeyBackend::prepareDefault() {
    auto& prepared = preparedConnection();
    // Qt's X11 platform has made Xlib thread-safe by now (XInitThreads).
    if (prepared || !onX11()) return;
    prepared = std::async(std::launch::async, [] { return X11HotKeyBackend::open(); });
}

std::unique_ptr<HotKeyBackend> HotKeyBackend::createDefault() {
    if (onX11()) {
        auto& prepared = preparedConnection();
        // get() waits for the worker and may be called only once per future, so the reset() below
        // empties the slot.
        auto x11 = prepared ? std::make_unique<X11HotKeyBackend>(prepared->get())
                            : std::make_unique<X11HotKeyBackend>();
        prepared.reset();
        if (x11->isConnected()) return x11;
    }
    return std::make_unique<NullHotKeyBackend>();
}

} // namespace tessik
