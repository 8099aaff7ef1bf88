#pragma once

#include "Platform/KeyCombo.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tessik {

// System-wide hot keys of one platform. Used on the main thread only.
class HotKeyBackend {
public:
    virtual ~HotKeyBackend();

    // Grabs the combination for the whole desktop under the given id. False
    // when the system refuses it (another program holds it, no such key on
    // the keyboard, no display); nothing is left grabbed then.
    virtual bool registerHotKey(std::uint32_t id, const KeyCombo& combo) = 0;
    // Releases the grab of an id; unknown ids are ignored.
    virtual void unregisterHotKey(std::uint32_t id) = 0;
    // Whether the combination could be grabbed now: grabs it and lets go at
    // once, so nothing stays behind.
    virtual bool canRegister(const KeyCombo& combo) = 0;

    // Called on the main thread with the id of each press of a grabbed key.
    void setPressHandler(std::function<void(std::uint32_t)> handler) { onPress = std::move(handler); }

    // The backend of the running session: X11 under the xcb platform,
    // otherwise one that refuses every hot key.
    static std::unique_ptr<HotKeyBackend> createDefault();
    // Starts connecting the default backend on a worker thread, so that
    // createDefault() later finds the connection made (or waits for it).
    // Called once QGuiApplication exists; does nothing off X11.
    static void prepareDefault();

protected:
    void reportPress(std::uint32_t id) const {
        if (onPress) onPress(id);
    }

private:
    std::function<void(std::uint32_t)> onPress;
};

// Where no global hot keys exist (Wayland-only sessions, no display).
class NullHotKeyBackend final : public HotKeyBackend {
public:
    bool registerHotKey(std::uint32_t, const KeyCombo&) override { return false; }
    void unregisterHotKey(std::uint32_t) override {}
    bool canRegister(const KeyCombo&) override { return false; }
};

} // namespace tessik
