#pragma once

// Tells the user, once the library is in, that names or notes read at
// launch were longer than they may be and were shortened (NameBound), and
// again for each file changed on disk that the program takes in while it
// runs. Without a word, a name that lost its end in the program would seem
// damaged; the files keep them whole until those palettes or formats are
// saved.
//
// Each file is told of once as it stands: the versions told (a file's path
// and the hash of its bytes) are kept in `toldFile`, so a launch that finds
// the same file again says nothing, and one that finds it changed (and
// still too long somewhere) says it again. Without a `toldFile` every
// launch tells.

#include "Palettes/FileStore.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace tessik {

class Library;
class Notices;

class NamesCutNotice final : public QObject {
    Q_OBJECT
public:
    NamesCutNotice(Library& library, Notices& notices, QString toldFile = {}, QObject* parent = nullptr);

    static inline const QString noticeKey = QStringLiteral("names-cut");

    // What the user reads of the files whose text was cut: "2 names were too
    // long to show whole and were shortened. They are in the palettes “A”
    // and “B”."
    static QString describe(const QList<FileStore::CutIn>& cut);

private:
    void tellAtLaunch(Library& library, Notices& notices);
    void tellTakenIn(const FileStore::CutIn& cut, Notices& notices);
    // The versions told, by file, as `toldFile` holds them.
    QHash<QString, QString> readTold() const;
    void writeTold(const QHash<QString, QString>& told) const;

    QString toldFile;
};

} // namespace tessik
