#pragma once

// Keeps what the library could not write when the program ends, and brings
// it back at the next launch. A link whose target is away, a read-only synced
// folder or a full disk can hold a save back past quitting; the edits would
// otherwise end with the process.
//
// At quitting, after the library's last flush: the palettes, history and
// custom formats that are still not on disk go, as a backup file
// (Library::unsavedEdits()), to "recovery.json" in the data folder, or, when
// that folder cannot take it, to "recovery-<digest of the data folder>.json"
// in the fallback folder (beside the preferences). With everything on disk,
// recovery files left from before are removed.
//
// At launch, once the library is in: a recovery file is merged back into the
// library (Library::restoreUnsaved(): its palettes replace those of their
// ids, its picks and formats join the others) and written as any edit is;
// the user is told what came back. The file goes once all of it is on disk;
// until then it is renewed with every write of the library.

#include <QObject>
#include <QString>
#include <optional>

namespace tessik {

class Library;
class Notices;

class LibraryRecovery final : public QObject {
    Q_OBJECT
public:
    // While a recovery file is kept, every write of the library renews it
    // (or removes it once all is on disk), so it never holds an older
    // version of what was written since.
    LibraryRecovery(Library& library, QString fallbackFolder, QObject* parent = nullptr);

    static inline const QString noticeKey = QStringLiteral("library-recovered");

    QString path() const;
    QString fallbackPath() const;

    // At quitting. The file written, or nothing (all was on disk, or no
    // folder could take it: logged).
    std::optional<QString> keepUnsaved();
    // At launch. What the user is told, or nothing when there was no
    // recovery file.
    std::optional<QString> restore();
    // restore(), told through `notices`.
    void restoreAndTell(Notices& notices);

private:
    void follow();

    Library& library;
    QString fallbackFolder;
    bool kept = false; // a recovery file may be on disk
};

} // namespace tessik
