#pragma once

// Keys by their place on the keyboard rather than by the character the
// layout gives them: the pick's keys (the digits, = and -, G, C) sit where
// they sit on a US keyboard whatever layout is loaded, so that on a French
// keyboard "3" needs no Shift.

#include <cstdint>
#include <optional>

namespace tessik {

// Whether the native scan codes of this platform's key events are X key
// codes, that is positions.
bool scanCodesArePositions();

// The stored key code (the numbering KeyCombo uses) of the key at the place
// an X key code (an evdev position plus 8) names; nothing for a key without
// a stored code.
std::optional<std::uint16_t> keyCodeForX11KeyCode(std::uint32_t x11KeyCode);

} // namespace tessik
