#include "Platform/ConfirmDestructive.h"

#include "Platform/Dialogs.h"

namespace tessik {

bool confirmDestructive(const QString& title, const QString& message, const QString& button,
                        const QString& keep, bool keepIsDefault) {
    Alert alert;
    alert.message = title;
    alert.informativeText = message;
    alert.buttons = {button, keep};
    alert.defaultButton = keepIsDefault ? 1 : 0;
    // Every question asked so destroys something: a warning, not a note.
    alert.warning = true;
    return Dialogs::shared().runAlert(alert) == 0;
}

} // namespace tessik
