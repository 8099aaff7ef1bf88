#pragma once

// Notices when the folder at a path is no longer the one that was there when
// the watch began: renamed, moved (into a synced folder, the trash) or
// removed while the program runs. The program goes on keeping its library
// at the path it was given, so its saves would fail there, and a later
// launch would find no library at that path; the user has to hear where the
// folder went.
//
// The folder is held open (O_PATH, which reads nothing and locks nothing),
// so the kernel can say where it is now, wherever it was moved within its
// file system. The folder above it is watched, which sees a rename or a
// removal at once, and, while the folder is away, whatever folder stands at
// its path, which sees a copy coming in; anything else (a folder further up
// renamed) is seen at the next `check()`, which the program runs whenever a
// command arrives.
//
// Which folder at the path is the one watched for can be told by the
// owner (`isTheFolder`: the library's, known by its id): another folder
// that it takes (a copy put back in its place) is then held and followed
// from there on.

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

namespace tessik {

class FolderMoveWatch final : public QObject {
    Q_OBJECT
public:
    // Without `isTheFolder`, only the folder at the path now is the one. With
    // it, a folder at the path it does not take (now, or later) is away.
    explicit FolderMoveWatch(QString path, std::function<bool()> isTheFolder = {}, QObject* parent = nullptr);
    ~FolderMoveWatch() override;

    const QString& path() const { return m_path; }
    // Whether the folder is away from its path, as the last look found it.
    bool isAwayForTesting() const { return m_away; }

    // Looks at the path now, and signals when that differs from the last look.
    void check();

    // Where the folder held open is now: its path when it is in place; empty
    // when it was removed, or when none is held (the one watched for was not
    // at the path when the watch began).
    QString whereNow() const;

signals:
    // The folder is no longer at its path. `now` is where it is, or empty
    // when it was removed (or where it went cannot be told).
    void moved(const QString& now);
    // The folder is at its path again (moved back).
    void back();

private:
    // Where the folder held open is now; nothing when it was removed.
    std::optional<QString> placeOfHeld() const;
    bool inPlace() const;
    // Holds the folder at the path (the one watched for, in another folder).
    void holdFolderAtPath();
    // True when it began to watch a folder at the path just now.
    bool watchAround();

    QString m_path;
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_away = false;
    QString m_toldWhere; // the place last signalled
    std::function<bool()> m_isTheFolder;
    QFileSystemWatcher m_watcher;
};

} // namespace tessik
