#include "Platform/ConfirmDestructive.h"

#include "Platform/Dialogs.h"

namespace tessik {

bool confirmDestructive(const QString& title, const QString& message, const QString& button) {
    Alert alert;
    alert.message = title;
    alert.informativeText = message;
    alert.buttons = {button, QStringLiteral("Cancel")};
    // Every question asked so destroys something: a warning, not a note.
    alert.warning = true;
    return Dialogs::shared().runAlert(alert) == 0;
}

} // namespace tessik
