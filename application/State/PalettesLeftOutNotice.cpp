#include "State/PalettesLeftOutNotice.h"

#include "Foundation/Log.h"
#include "Platform/Notices.h"
#include "State/Library.h"

#include <QFileInfo>
#include <QPointer>
#include <cerrno>
#include <cstring>

namespace tessik {

PalettesLeftOutNotice::PalettesLeftOutNotice(Library& library, Notices& notices, QObject* parent)
    : QObject(parent) {
    // The library may still be read at launch: what it left out is known once it is in.
    QPointer<Library> watched(&library);
    QPointer<PalettesLeftOutNotice> self(this);
    library.whenLoaded([watched, self, &notices] {
        if (!watched || !self) return;
        const QList<FileStore::LeftOut>& leftOut = watched->paletteFilesLeftOut();
        if (leftOut.isEmpty()) return;
        Log::info(QStringLiteral("told the user which palette files could not be read"));
        notices.show(noticeKey, alert(leftOut));
    });
}

QString PalettesLeftOutNotice::reason(const QString& problem) {
    // The store's reasons: a system error's text, or its own words.
    if (problem == QString::fromLocal8Bit(std::strerror(EACCES)) ||
        problem == QString::fromLocal8Bit(std::strerror(EPERM)))
        return QStringLiteral("no permission to read it");
    if (problem == QLatin1String("not JSON"))
        return QStringLiteral(
            "incomplete: it is not whole JSON, and another program may still be writing it");
    if (problem.isEmpty()) return QStringLiteral("not a palette");
    return problem;
}

Alert PalettesLeftOutNotice::alert(const QList<FileStore::LeftOut>& leftOut) {
    const bool one = leftOut.size() == 1;
    Alert alert;
    alert.message = one ? QStringLiteral("A palette file could not be read")
                        : QStringLiteral("%1 palette files could not be read").arg(leftOut.size());
    const QString folder = alertName(QFileInfo(leftOut.first().file).path());
    QString text = one ? QStringLiteral("This file in %1 is not in the library:").arg(folder)
                       : QStringLiteral("These files in %1 are not in the library:").arg(folder);
    for (qsizetype i = 0; i < leftOut.size() && i < maximumListed; ++i)
        text += QStringLiteral("\n• ") + alertName(QFileInfo(leftOut[i].file).fileName()) +
                QStringLiteral(": ") + reason(leftOut[i].problem);
    if (leftOut.size() > maximumListed)
        text += QStringLiteral("\n… and %1 more (the log names them)").arg(leftOut.size() - maximumListed);
    text += one ? QStringLiteral("\n\nIt is left as it is and read again at the next launch.")
                : QStringLiteral("\n\nThey are left as they are and read again at the next launch.");
    alert.informativeText = text;
    return alert;
}

} // namespace tessik
