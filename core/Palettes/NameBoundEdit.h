#pragma once

// NameBound's rule for an edit of a palette the library holds: what the edit
// left as it was is held to the rule already and is not read again.

#include "Palettes/NameBound.h"

namespace tessik::NameBound {

// bound() for an edit of `before`, a palette held to the rule already: only
// what `edited` no longer shares with it (names and notes copied anew,
// swatches changed or put in, sub-palettes) is read, so a pick added to a
// large palette reads the pick, not every name of the tree. When what the
// edit brought in holds other text, the whole tree is bound as bound() does
// (twins the cut makes equal are numbered among their siblings).
Cuts boundEdit(Palette& edited, const Palette& before);

} // namespace tessik::NameBound
