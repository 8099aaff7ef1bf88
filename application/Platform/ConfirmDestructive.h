#pragma once

#include <QString>

namespace tessik {

// Asks before something destructive: a warning with `title` and `message`,
// the destructive `button` first and `keep` ("Cancel") second, the
// destructive one the default unless `keepIsDefault`. True only when the
// destructive button was chosen; Escape, the other button and closing the
// alert answer no.
bool confirmDestructive(const QString& title, const QString& message, const QString& button,
                        const QString& keep = QStringLiteral("Cancel"), bool keepIsDefault = false);

} // namespace tessik
