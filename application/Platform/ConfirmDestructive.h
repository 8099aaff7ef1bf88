#pragma once

#include <QString>

namespace tessik {

// Asks before something destructive: a warning with `title` and `message`,
// the destructive `button` first and "Cancel" second. True only when the
// destructive button was chosen; Escape, Cancel and closing the alert
// answer no.
bool confirmDestructive(const QString& title, const QString& message, const QString& button);

} // namespace tessik
