#pragma once

// Tells the user when the library cannot be saved, and when it can again.
// The bridge and URL commands answer as soon as a change is made, so a
// write that fails later (a full disk) would otherwise only reach the log.
//
// A failure spell starts with the first library file that fails to be
// written and ends when every file that failed has since been written (or
// deleted). The user is told once when it starts, with the system's reason,
// however often the writes are tried again meanwhile, and once when it ends.
// Writes are tried again with the library's next flush: its next change,
// quitting, or the retry a failure sets (within a minute).
//
// A palette whose file was changed on disk meanwhile is not written over:
// the user is told, in the same place, that both versions were kept. That
// file's failure is over then: what it held is kept in the copy. A version
// another computer wrote, found at start-up where a kill left it, is told
// the same way. A palette whose file could not be deleted stays, and the
// user is told why in the same place.

#include "State/Library.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace tessik {

class Notices;

class LibrarySaveNotice final : public QObject {
    Q_OBJECT
public:
    // Follows the library's writes; `dataFolder` is named in the notice.
    LibrarySaveNotice(Library& library, Notices& notices, QObject* parent = nullptr);
    // For tests that feed the outcomes by hand.
    LibrarySaveNotice(QString dataFolder, Notices& notices, QObject* parent = nullptr);

    static inline const QString noticeKey = QStringLiteral("library-saving");

    void fileFailed(const QString& file, const QString& reason);
    void fileWritten(const QString& file);
    void keptBoth(const QList<Library::KeptCopy>& copies);
    // A palette's file could not be deleted: the palette stays.
    void deleteFailed(const QString& name, const QString& reason);
    // Some file that failed has not been written since.
    bool isFailingForTesting() const { return !failing.isEmpty(); }

private:
    QString folder;
    Notices& notices;
    QSet<QString> failing;
};

} // namespace tessik
