#pragma once

// Copying one colour from the generator pages: in the default copy format or
// any other, with the usual clipboard, last-copy, heads-up and sound effects,
// and the "Copy …" / "Copy as…" items that offer it in a menu.

#include "Color/ColorValue.h"
#include "Formats/ColorFormat.h"

#include <vector>

class QMenu;

namespace tessik {

class AppState;

namespace CopyFormats {

// The format named by the default-format setting (hex for an unknown id).
ColorFormat defaultFormat(const AppState& state);
// The built-in formats in their order, then the user's own.
std::vector<ColorFormat> all(const AppState& state);
// Renders the colour and puts it on the clipboard: last copy, heads-up panel
// and copy sound as the settings say.
void copy(AppState& state, const ColorFormat& format, const ColorValue& color);
// "Copy " + the default format's name, then the "Copy as…" submenu.
void addCopyItems(QMenu& menu, AppState& state, const ColorValue& color);

} // namespace CopyFormats
} // namespace tessik
