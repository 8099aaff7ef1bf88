#pragma once

// Tells the user once, when the library is in, that names read at launch
// were longer than any name may be and were shortened (NameBound), and again
// for each file changed on disk that the program takes in while it runs.
// Without a word, a name that lost its end in the program would seem
// damaged; the files keep the whole names until those palettes or formats
// are saved.

#include <QObject>
#include <QString>

namespace tessik {

class Library;
class Notices;

class NamesCutNotice final : public QObject {
    Q_OBJECT
public:
    NamesCutNotice(Library& library, Notices& notices, QObject* parent = nullptr);

    static inline const QString noticeKey = QStringLiteral("names-cut");
};

} // namespace tessik
