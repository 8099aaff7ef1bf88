#include "State/LibrarySaveNotice.h"

#include "Foundation/Log.h"
#include "Platform/Notices.h"
#include "State/Library.h"

namespace tessik {

LibrarySaveNotice::LibrarySaveNotice(Library& library, Notices& notices, QObject* parent)
    : LibrarySaveNotice(library.store().baseURL(), notices, parent) {
    connect(&library, &Library::fileWriteFailed, this, &LibrarySaveNotice::fileFailed);
    connect(&library, &Library::fileWritten, this, &LibrarySaveNotice::fileWritten);
}

LibrarySaveNotice::LibrarySaveNotice(QString dataFolder, Notices& notices, QObject* parent)
    : QObject(parent), folder(std::move(dataFolder)), notices(notices) {}

void LibrarySaveNotice::fileFailed(const QString& file, const QString& reason) {
    const bool starts = failing.isEmpty();
    failing.insert(file);
    if (!starts)
        return; // told already; a retry that fails again says nothing new
    Log::error(QStringLiteral("told the user that the library cannot be saved: ") + reason);
    Alert alert;
    alert.critical = true;
    alert.message = QStringLiteral("Tessik can’t save your library");
    alert.informativeText =
        reason +
        QStringLiteral(".\n\nYour changes stay in Tessik while it runs but are not on disk yet. It tries "
                       "again within a minute, with your next change and when it quits. The library is in ") +
        folder + QStringLiteral(".");
    notices.show(noticeKey, alert);
}

void LibrarySaveNotice::fileWritten(const QString& file) {
    if (!failing.remove(file) || !failing.isEmpty())
        return;
    Log::info(QStringLiteral("told the user that the library is saved again"));
    Alert alert;
    alert.message = QStringLiteral("Tessik saves your library again");
    alert.informativeText = QStringLiteral("The changes it could not save before are on disk now.");
    notices.show(noticeKey, alert);
}

} // namespace tessik
