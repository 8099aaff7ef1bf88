#pragma once

#include "Palettes/Palette.h"

namespace tessik {

class AppState;
class MainWindowModel;

// Asks for confirmation, then deletes the palette with everything in it as
// one undo step "Delete Palette", plays the delete sound and leaves the page
// when it showed the palette or one of its direct sub-palettes. A palette that
// is already gone changes nothing: no sound, no page change.
void deletePaletteWithConfirmation(const Palette& palette, AppState& state, MainWindowModel& model);

} // namespace tessik
