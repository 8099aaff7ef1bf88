/*
 * Opens an address through the given workspace and, when that fails, writes the failure to the log
 * and tells the user in an alert what to do instead.
 */
#include "Workspace.h"

#include "Dialogs.h"
#include "Foundation/Log.h"

namespace tessik {

bool openURLOrExplain(Workspace& workspace, const QUrl& url) {
    if (workspace.openURL(url)) return true;
    // A local file is shown as a plain path, without the URL scheme.
    const QString shown = url.isLocalFile() ? url.toLocalFile() : url.toString();
    Log::error(QStringLiteral("Couldn't open ") + shown);
    Alert alert;
    alert.message = QStringLiteral("Couldn’t open “%1”").arg(shown);
    alert.informativeText =
        url.isLocalFile()
            ? QStringLiteral("The desktop has no program set to open folders. Open it in your file manager.")
            : QStringLiteral("The desktop has no program set to open this address (xdg-open). Copy it into "
                             "your browser or mail program.");
    Dialogs::shared().runAlert(alert);
    return false;
}

} // namespace tessik
