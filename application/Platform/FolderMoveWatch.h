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
// removal at once; anything else (a folder further up renamed) is seen at
// the next `check()`, which the program runs whenever a command arrives.

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace tessik {

class FolderMoveWatch final : public QObject {
    Q_OBJECT
public:
    explicit FolderMoveWatch(QString path, QObject* parent = nullptr);
    ~FolderMoveWatch() override;

    const QString& path() const { return m_path; }
    // Whether the folder is away from its path, as the last look found it.
    bool isAway() const { return m_away; }

    // Looks at the path now, and signals when that differs from the last look.
    void check();

signals:
    // The folder is no longer at its path. `now` is where it is, or empty
    // when it was removed (or where it went cannot be told).
    void moved(const QString& now);
    // The folder is at its path again (moved back).
    void back();

private:
    // Where the folder held open is now; nothing when it was removed.
    std::optional<QString> whereNow() const;
    void watchAbove();

    QString m_path;
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_away = false;
    QString m_toldWhere; // the place last signalled
    QFileSystemWatcher m_watcher;
};

} // namespace tessik
