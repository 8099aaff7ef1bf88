#pragma once

#include "Platform/KeyCombo.h"

#include <QHash>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tessik {

class HotKeyBackend;

// The application's one registry of system-wide hot keys. It hands out ids,
// keeps one handler per registered id and runs the handler of each press on
// the main thread in a later turn of the event loop, looking the handler up
// only then: a key unregistered in between is not called.
class HotKeyCenter final : public QObject {
    Q_OBJECT
public:
    // The registry of the application, on the platform's backend; made on
    // first use.
    static HotKeyCenter& shared();

    // A registry over a given backend (tests use a double).
    explicit HotKeyCenter(std::unique_ptr<HotKeyBackend> backend, QObject* parent = nullptr);
    ~HotKeyCenter() override;

    // Takes the next id (used up even when the system refuses the key, so ids
    // are never reused in a run) and grabs the combination. Returns the id, or
    // nothing when the system refuses it.
    std::optional<std::uint32_t> registerHotKey(const KeyCombo& combo, std::function<void()> handler);
    // Releases a registration; nothing or an unknown id does nothing.
    void unregisterHotKey(std::optional<std::uint32_t> id);

    // Whether the system would accept the combination now; leaves nothing
    // registered and uses no id.
    bool isAvailable(const KeyCombo& combo);

    // Lets go of every grab while the user records a new shortcut, so the
    // keys reach the recorder instead of running our own actions; resume()
    // grabs them again under the same ids. Calls nest. Registrations made
    // while suspended are grabbed at the resume.
    void suspend();
    void resume();

    // The id the next registration attempt takes.
    std::uint32_t nextIDForTesting() const { return next; }
    bool isRegisteredForTesting(std::uint32_t id) const { return handlers.contains(id); }

private:
    void pressed(std::uint32_t id);

    std::unique_ptr<HotKeyBackend> backend;
    QHash<std::uint32_t, std::function<void()>> handlers;
    QHash<std::uint32_t, KeyCombo> combos;
    int suspensions = 0;
    std::uint32_t next = 1;
};

} // namespace tessik
