/*
 * Simulates hot key grabs in memory; a combination is refused while it is marked taken or held
 * under an id.
 */
#include "Platform/HotKeyBackendDouble.h"

namespace tessik {

bool HotKeyBackendDouble::registerHotKey(std::uint32_t id, const KeyCombo& combo) {
    if (!canRegister(combo)) return false;
    grabbed.insert(id, combo);
    return true;
}

void HotKeyBackendDouble::unregisterHotKey(std::uint32_t id) {
    grabbed.remove(id);
}

bool HotKeyBackendDouble::canRegister(const KeyCombo& combo) {
    if (taken.contains(combo)) return false;
    // The caller's own id counts too, so registering its current combination again is refused.
    for (const KeyCombo& held : std::as_const(grabbed))
        if (held == combo) return false;
    return true;
}

} // namespace tessik
