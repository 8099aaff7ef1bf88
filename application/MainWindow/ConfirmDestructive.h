#pragma once

#include <QString>

namespace tessik {

// Asks before something destructive: the destructive button first, then
// "Cancel". True only when the user chose the destructive button; Escape,
// Cancel and closing the alert answer no.
bool confirmDestructive(const QString& title, const QString& message, const QString& button);

} // namespace tessik
