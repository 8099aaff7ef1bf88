#include "State/FormatsLeftOutNotice.h"

#include "Foundation/Log.h"
#include "Palettes/FileStore.h"
#include "Platform/Dialogs.h"
#include "Platform/Notices.h"
#include "State/Library.h"

#include <QPointer>

namespace tessik {

FormatsLeftOutNotice::FormatsLeftOutNotice(Library& library, Notices& notices, QObject* parent)
    : QObject(parent) {
    // The library may still be read at launch: what it left out is known once it is in.
    QPointer<Library> watched(&library);
    QPointer<FormatsLeftOutNotice> self(this);
    library.whenLoaded([watched, self, &notices] {
        if (!watched || !self) return;
        if (const QString& problem = watched->customFormatsUnreadable(); !problem.isEmpty()) {
            Log::info(QStringLiteral("told the user that the custom formats file could not be read"));
            Alert alert;
            alert.message = QStringLiteral("Your custom formats could not be read");
            // Whole JSON of another kind is kept aside at the next save; a
            // file that does not read at all may be another program's, not
            // written whole yet, and stays where it is.
            const bool whole = problem == QLatin1String("not a list of formats");
            alert.informativeText =
                watched->store().formatsPath() + QStringLiteral(" could not be read (") + problem +
                (whole
                     ? QStringLiteral("), so no custom format is available. The file is not written over: "
                                      "when a custom format is saved, it is kept beside it under the name "
                                      "formats.json.unreadable-followed by the time.")
                     : QStringLiteral("), so no custom format is available. The file is left as it is, as "
                                      "another program may still be writing it: Tessik reads it again "
                                      "before it saves your custom formats, and saves them once it reads."));
            notices.show(noticeKey, alert);
            return;
        }
        const QStringList& names = watched->customFormatsLeftOut();
        if (names.isEmpty()) return;
        Log::info(QStringLiteral("told the user which custom formats were left out"));
        Alert alert;
        alert.message = QStringLiteral("Some custom formats are not available");
        QStringList shown;
        for (const QString& name : names)
            shown.append(alertName(name));
        alert.informativeText = FileStore::customFormatsTooLargeMessage(shown) +
                                (names.size() == 1 ? QStringLiteral(" It stays as it is in ")
                                                   : QStringLiteral(" They stay as they are in ")) +
                                watched->store().formatsPath() + QStringLiteral(".");
        notices.show(noticeKey, alert);
    });
}

} // namespace tessik
