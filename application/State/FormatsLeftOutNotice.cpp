#include "State/FormatsLeftOutNotice.h"

#include "Foundation/Log.h"
#include "Palettes/FileStore.h"
#include "Platform/Notices.h"
#include "State/Library.h"

#include <QPointer>

namespace tessik {

FormatsLeftOutNotice::FormatsLeftOutNotice(Library& library, Notices& notices, QObject* parent) : QObject(parent) {
    // The library may still be read at launch: what it left out is known once it is in.
    QPointer<Library> watched(&library);
    QPointer<FormatsLeftOutNotice> self(this);
    library.whenLoaded([watched, self, &notices] {
        if (!watched || !self) return;
        const QStringList& names = watched->customFormatsLeftOut();
        if (names.isEmpty()) return;
        Log::info(QStringLiteral("told the user which custom formats were left out"));
        Alert alert;
        alert.message = QStringLiteral("Some custom formats are not available");
        alert.informativeText = FileStore::customFormatsTooLargeMessage(names) +
                                (names.size() == 1 ? QStringLiteral(" It stays as it is in ")
                                                   : QStringLiteral(" They stay as they are in ")) +
                                watched->store().formatsPath() + QStringLiteral(".");
        notices.show(noticeKey, alert);
    });
}

} // namespace tessik
