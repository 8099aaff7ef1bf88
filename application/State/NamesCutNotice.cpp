#include "State/NamesCutNotice.h"

#include "Foundation/Log.h"
#include "Palettes/NameBound.h"
#include "Platform/Notices.h"
#include "State/Library.h"

#include <QPointer>

namespace tessik {

NamesCutNotice::NamesCutNotice(Library& library, Notices& notices, QObject* parent) : QObject(parent) {
    // The library may still be read at launch: what it cut is known once it is in.
    QPointer<Library> watched(&library);
    QPointer<NamesCutNotice> self(this);
    library.whenLoaded([watched, self, &notices] {
        if (!watched || !self) return;
        const quint64 count = watched->namesCutAtLaunch();
        if (count == 0) return;
        Log::info(QStringLiteral("told the user that %1 names read at launch were shortened").arg(count));
        Alert alert;
        alert.message = QStringLiteral("Some names were shortened");
        alert.informativeText =
            NameBound::cutNamesSentence(count) + QStringLiteral(" The files in ") +
            watched->store().baseURL() +
            QStringLiteral(" keep the whole names until those palettes or formats are next "
                           "saved.");
        notices.show(noticeKey, alert);
    });
    // A synced file taken in while the program runs: told as it comes.
    connect(&library, &Library::namesCutInTakenInFile, this, [&notices](const QString& file, quint64 count) {
        Log::info(QStringLiteral("told the user that %1 names in %2, taken in from disk, were shortened")
                      .arg(count)
                      .arg(file));
        Alert alert;
        alert.message = QStringLiteral("Some names were shortened");
        alert.informativeText =
            NameBound::cutNamesSentence(count) + QStringLiteral(" They were in ") + file +
            QStringLiteral(", changed on disk by another computer or program; the file keeps "
                           "the whole names until Tessik next saves it.");
        notices.show(noticeKey, alert);
    });
}

} // namespace tessik
