#pragma once

#include "HotKeyBackend.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>

class QSocketNotifier;
struct _XDisplay;

namespace tessik {

// Global hot keys on X11: passive key grabs on the root window, made on a
// connection of our own so the presses never mix with Qt's event stream.
// Each combination is grabbed four times, with and without NumLock and
// CapsLock, so the lock keys don't disable it.
class X11HotKeyBackend final : public QObject, public HotKeyBackend {
    Q_OBJECT
public:
    // A connection of our own with what the grabs need read from the server
    // (the keyboard mapping, the NumLock modifier, detectable auto-repeat):
    // several round trips, which open() may make on a worker thread once Qt
    // has made Xlib thread-safe. display is null when there is no display.
    struct Connection {
        _XDisplay* display = nullptr;
        unsigned numLockMask = 0;
    };
    static Connection open(const QByteArray& displayName = {});

    // Connects to the display named by DISPLAY (or to displayName when given).
    explicit X11HotKeyBackend(const QByteArray& displayName = {});
    // Takes over a connection open() made.
    explicit X11HotKeyBackend(Connection connection);
    ~X11HotKeyBackend() override;

    bool isConnected() const { return display != nullptr; }

    bool registerHotKey(std::uint32_t id, const KeyCombo& combo) override;
    void unregisterHotKey(std::uint32_t id) override;
    bool canRegister(const KeyCombo& combo) override;

    // The X key code and modifier mask a combination is grabbed with; nothing
    // when the key has no X key code under the current keyboard mapping.
    struct Grab {
        unsigned keycode = 0;
        unsigned modifiers = 0;
        friend bool operator==(const Grab&, const Grab&) = default;
    };
    std::optional<Grab> grabFor(const KeyCombo& combo) const;

    // The X keysym of a stored key code, 0 when there is none.
    static unsigned long keysymFor(std::uint16_t keyCode);

private:
    bool grab(const Grab& g);
    void ungrab(const Grab& g);
    bool holds(const Grab& g) const;
    void readEvents();
    void scheduleRead();

    _XDisplay* display = nullptr;
    unsigned long root = 0;
    unsigned numLockMask = 0;
    QSocketNotifier* notifier = nullptr;
    QHash<std::uint32_t, Grab> grabs;
    // Key codes held down now: an auto-repeated press of a held key is not a
    // new press.
    QSet<unsigned> held;
    bool readScheduled = false;
};

} // namespace tessik
