#pragma once

// The palettes a URL command may name, as the listener for later launches
// sees them. That listener answers on a thread of its own, at once, so a
// command naming a palette the library does not hold is refused there: the
// launch that sent it fails and says why, where "ok" followed by a dropped
// colour told a failure as a success. While the library is still being read
// nothing is known, and commands are taken; the program tells the user
// itself when such a command finds no palette.

#include "Palettes/FileStore.h"
#include "Palettes/Palette.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <mutex>
#include <optional>

namespace tessik {

class CommandPalettes {
public:
    // From the main thread, whenever the library's palettes change once it
    // is in: every palette at any depth, and the files left out at launch.
    void set(const QList<Palette>& palettes, const QList<FileStore::LeftOut>& leftOut);

    // Any thread. Why `url` cannot be carried out for the palette it names
    // (a "palette" option of pick and color, the palette command's word);
    // nothing when it can, names none, or the library is not in yet.
    std::optional<QString> refusal(const QString& url) const;

    // Why the command's palette is missing from a library holding `palettes`,
    // `leftOut` at launch; nothing when it names none or one held.
    static std::optional<QString> missing(const QString& url, const QSet<QUuid>& palettes,
                                          const QHash<QUuid, QString>& leftOut);
    // The ids of the palettes and of all their children.
    static QSet<QUuid> idsOf(const QList<Palette>& palettes);
    // The id a palette file left out was named by ("<id>.json"), with why it
    // was left out.
    static QHash<QUuid, QString> leftOutByID(const QList<FileStore::LeftOut>& leftOut);

private:
    mutable std::mutex m_mutex;
    bool m_known = false;
    QSet<QUuid> m_palettes;
    QHash<QUuid, QString> m_leftOut;
};

} // namespace tessik
