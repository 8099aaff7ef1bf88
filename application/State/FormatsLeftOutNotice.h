#pragma once

// Tells the user once, when the library is in, which custom formats were
// left out because their template is over the size a format may have. Such a
// format was made before the limit existed: it stays in the formats file as
// it is, but no list offers it, and without a word it would seem lost. A
// formats file that cannot be read at all (half edited by hand) is told the
// same way: the next formats save moves it aside.

#include <QObject>
#include <QString>

namespace tessik {

class Library;
class Notices;

class FormatsLeftOutNotice final : public QObject {
    Q_OBJECT
public:
    FormatsLeftOutNotice(Library& library, Notices& notices, QObject* parent = nullptr);

    static inline const QString noticeKey = QStringLiteral("custom-formats-left-out");
};

} // namespace tessik
