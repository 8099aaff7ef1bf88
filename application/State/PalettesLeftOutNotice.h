#pragma once

// Tells the user once, when the library is in, which palette files the
// launch could not read and why (no permission, incomplete, not a regular
// file …). Such a palette is not in the library: without a word a user
// would take it for lost, and a link adding a colour to it would seem to
// work. The files stay as they are and are read again at the next launch.

#include "Palettes/FileStore.h"
#include "Platform/Dialogs.h"

#include <QList>
#include <QObject>
#include <QString>

namespace tessik {

class Library;
class Notices;

class PalettesLeftOutNotice final : public QObject {
    Q_OBJECT
public:
    PalettesLeftOutNotice(Library& library, Notices& notices, QObject* parent = nullptr);

    // Why a file was left out, in a user's words, from the reason the store gave.
    static QString reason(const QString& problem);
    // What the notice says of these files (at least one).
    static Alert alert(const QList<FileStore::LeftOut>& leftOut);

    static inline const QString noticeKey = QStringLiteral("palette-files-left-out");
    // The most files named one by one; the rest are counted.
    static constexpr qsizetype maximumListed = 10;
};

} // namespace tessik
