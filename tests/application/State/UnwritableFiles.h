#pragma once

// Ways a library file stops taking writes while the program runs, for tables
// of cases: the target of its link gone (a synced folder not there), the
// target replaced by a folder, or the disk full. Each is undone by mend().

#include "support/FileSizeLimit.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

namespace tessik::testing {

enum class Trouble {
    targetGone,     // the link leads nowhere
    targetReplaced, // a folder stands where the file was
    diskFull,       // writes of more than 8 KB fail
};

inline const char* describe(Trouble trouble) {
    switch (trouble) {
    case Trouble::targetGone:
        return "the link's target gone";
    case Trouble::targetReplaced:
        return "the link's target replaced by a folder";
    case Trouble::diskFull:
        return "the disk full";
    }
    return "";
}

// A library file (which must exist) moved into a "synced" folder and linked
// from where it was, as a user keeps a palette in a synced folder.
class SyncedFile {
public:
    explicit SyncedFile(const QString& path) : targetPath(synced.filePath(QStringLiteral("synced.json"))) {
        QFile::rename(path, targetPath);
        QFile::link(targetPath, path);
    }
    const QString& target() const { return targetPath; }
    QByteArray contents() const {
        QFile file(targetPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void breakBy(Trouble why) {
        trouble = why;
        switch (why) {
        case Trouble::targetGone:
            QFile::rename(targetPath, away.filePath(QStringLiteral("synced.json")));
            break;
        case Trouble::targetReplaced:
            QFile::rename(targetPath, away.filePath(QStringLiteral("synced.json")));
            QDir().mkdir(targetPath);
            break;
        case Trouble::diskFull:
            limit.emplace(8192);
            break;
        }
    }
    void mend() {
        if (!trouble) return;
        if (*trouble == Trouble::targetReplaced) QDir().rmdir(targetPath);
        if (*trouble != Trouble::diskFull)
            QFile::rename(away.filePath(QStringLiteral("synced.json")), targetPath);
        limit.reset();
        trouble.reset();
    }

private:
    QTemporaryDir synced;
    QTemporaryDir away;
    QString targetPath;
    std::optional<Trouble> trouble;
    std::optional<FileSizeLimit> limit;
};

} // namespace tessik::testing
