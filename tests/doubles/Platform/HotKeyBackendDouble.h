#pragma once

#include "Platform/HotKeyBackend.h"

#include <QHash>
#include <QSet>

namespace tessik {

// Test double: keeps grabs in memory, refuses the combinations it is told
// are taken, and lets a test press a registered id.
class HotKeyBackendDouble final : public HotKeyBackend {
public:
    bool registerHotKey(std::uint32_t id, const KeyCombo& combo) override;
    void unregisterHotKey(std::uint32_t id) override;
    bool canRegister(const KeyCombo& combo) override;

    // Combinations that "another program" holds.
    QSet<KeyCombo> taken;
    // What is grabbed now, by id.
    QHash<std::uint32_t, KeyCombo> grabbed;

    // Simulates a press: reports the id the way a real backend does.
    void press(std::uint32_t id) const { reportPress(id); }
};

} // namespace tessik
