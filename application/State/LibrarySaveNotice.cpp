#include "State/LibrarySaveNotice.h"

#include "Foundation/Log.h"
#include "Platform/Dialogs.h"
#include "Platform/Notices.h"
#include "State/Library.h"

#include <algorithm>

namespace tessik {

LibrarySaveNotice::LibrarySaveNotice(Library& library, Notices& notices, QObject* parent)
    : LibrarySaveNotice(library.store().baseURL(), notices, parent) {
    connect(&library, &Library::fileWriteFailed, this, &LibrarySaveNotice::fileFailed);
    connect(&library, &Library::fileWritten, this, &LibrarySaveNotice::fileWritten);
    connect(&library, &Library::keptBothVersions, this, &LibrarySaveNotice::keptBoth);
    connect(&library, &Library::paletteDeleteFailed, this,
            [this](const QUuid&, const QString& name, const QString& reason) { deleteFailed(name, reason); });
}

LibrarySaveNotice::LibrarySaveNotice(QString dataFolder, Notices& notices, QObject* parent)
    : QObject(parent), folder(std::move(dataFolder)), notices(notices) {}

void LibrarySaveNotice::fileFailed(const QString& file, const QString& reason) {
    const bool starts = failing.isEmpty();
    failing.insert(file);
    if (!starts) return; // told already; a retry that fails again says nothing new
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
    if (!failing.remove(file) || !failing.isEmpty()) return;
    Log::info(QStringLiteral("told the user that the library is saved again"));
    Alert alert;
    alert.message = QStringLiteral("Tessik saves your library again");
    alert.informativeText = QStringLiteral("The changes it could not save before are on disk now.");
    notices.show(noticeKey, alert);
}

void LibrarySaveNotice::deleteFailed(const QString& name, const QString& reason) {
    Log::error(QStringLiteral("told the user that a palette could not be deleted: ") + reason);
    Alert alert;
    alert.critical = true;
    alert.message =
        QStringLiteral("Tessik can’t delete the palette “") + alertName(name) + QStringLiteral("”");
    alert.informativeText =
        reason + QStringLiteral(".\n\nThe palette stays in your library and on disk. The library is in ") +
        folder + QStringLiteral(".");
    notices.show(noticeKey, alert);
}

void LibrarySaveNotice::keptBoth(const QList<Library::KeptCopy>& copies) {
    if (copies.isEmpty()) return;
    QStringList names;
    for (const Library::KeptCopy& copy : copies) {
        failing.remove(copy.file);
        names << QStringLiteral("“") + alertName(copy.copyName) + QStringLiteral("”");
    }
    const bool keptDeleted = copies.size() == 1 && copies.front().why == KeptCopy::Why::deleteRefused;
    const bool foundAtStart = std::all_of(copies.cbegin(), copies.cend(), [](const Library::KeptCopy& copy) {
        return copy.why == KeptCopy::Why::foundAtStart;
    });
    Log::info((keptDeleted ? QStringLiteral("told the user that a palette deleted here was kept: ")
                           : QStringLiteral("told the user that both versions were kept: ")) +
              names.join(QStringLiteral(", ")));
    Alert alert;
    alert.message = QStringLiteral("Tessik kept both versions");
    if (keptDeleted) {
        alert.message = QStringLiteral("Tessik kept a palette you deleted");
        alert.informativeText =
            QStringLiteral("The palette “") + alertName(copies.front().name) +
            QStringLiteral(
                "” was changed on disk, by another computer or program, since Tessik last read it, so "
                "Tessik did not delete it. It is back in your library as the version on disk.");
    } else if (foundAtStart) {
        // Nothing of the program's was pending: what it found is the copy.
        alert.informativeText =
            (copies.size() == 1
                 ? QStringLiteral("Another version of “") + alertName(copies.front().name) +
                       QStringLiteral("”, written by another computer or program, was left "
                                      "aside when Tessik last stopped while saving or deleting. "
                                      "Tessik kept it as ")
                 : QStringLiteral("Other versions of palettes or formats, written by another computer "
                                  "or program, were left aside when Tessik last stopped while saving "
                                  "or deleting. Tessik kept them as ")) +
            names.join(QStringLiteral(", ")) +
            (copies.size() == 1 ? QStringLiteral(", beside the version in your library.")
                                : QStringLiteral(", beside the versions in your library."));
    } else if (copies.size() == 1) {
        const Library::KeptCopy& copy = copies.front();
        const QString kind = copy.isFormat ? QStringLiteral("custom format") : QStringLiteral("palette");
        alert.informativeText =
            QStringLiteral("The ") + kind + QStringLiteral(" “") + alertName(copy.name) +
            QStringLiteral(
                "” was changed on disk, by another computer or program, while Tessik had changes to it "
                "that were not saved yet. Tessik now shows the version on disk as “") +
            alertName(copy.name) + QStringLiteral("” and keeps its own changes as the ") + kind +
            QStringLiteral(" “") + alertName(copy.copyName) + QStringLiteral("”.");
    } else {
        alert.informativeText =
            QStringLiteral(
                "%1 palettes or formats were changed on disk, by another computer or program, while "
                "Tessik had changes to them that were not saved yet. Tessik now shows the versions on "
                "disk and keeps its own changes as ")
                .arg(copies.size()) +
            names.join(QStringLiteral(", ")) + QStringLiteral(".");
    }
    if (!failing.isEmpty())
        alert.informativeText +=
            QStringLiteral("\n\nOther changes are still not on disk; Tessik keeps trying to save them.");
    notices.show(noticeKey, alert);
}

} // namespace tessik
