#pragma once

#include <QString>
#include <optional>

namespace tessik {

// What the desktop does on a double click in a title bar, as "Maximize",
// "Minimize" or "None"; nothing when the desktop does not say. Read from the
// window manager's GNOME setting action-double-click-titlebar, once per run.
std::optional<QString> titleBarDoubleClickPreference();

} // namespace tessik
