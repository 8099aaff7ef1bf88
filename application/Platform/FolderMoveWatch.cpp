#include "Platform/FolderMoveWatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessik {

FolderMoveWatch::FolderMoveWatch(QString path, QObject* parent)
    : QObject(parent), m_path(QDir::cleanPath(QFileInfo(path).absoluteFilePath())) {
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (m_fd >= 0 && ::fstat(m_fd, &info) == 0) {
        m_device = info.st_dev;
        m_inode = info.st_ino;
    } else if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderMoveWatch::check);
    watchAbove();
}

FolderMoveWatch::~FolderMoveWatch() {
    if (m_fd >= 0) ::close(m_fd);
}

void FolderMoveWatch::watchAbove() {
    // A watch ends with its folder (removed or renamed itself); it is taken
    // up again whenever there is a folder above the path.
    const QString above = QFileInfo(m_path).absolutePath();
    if (!m_watcher.directories().contains(above) && QFileInfo(above).isDir()) m_watcher.addPath(above);
}

std::optional<QString> FolderMoveWatch::whereNow() const {
    char target[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(m_fd);
    const ssize_t size = ::readlink(link.constData(), target, sizeof target - 1);
    if (size <= 0) return QString(); // there is no telling where
    const QString now = QFile::decodeName(QByteArray(target, size));
    // The kernel marks a folder no longer in any folder.
    if (now.endsWith(QLatin1String(" (deleted)"))) {
        struct stat info {};
        if (::fstat(m_fd, &info) != 0 || info.st_nlink == 0) return std::nullopt;
    }
    return now;
}

void FolderMoveWatch::check() {
    watchAbove();
    if (m_fd < 0) return; // there was no folder to follow
    struct stat info {};
    const bool inPlace = ::stat(QFile::encodeName(m_path).constData(), &info) == 0 &&
                         info.st_dev == m_device && info.st_ino == m_inode;
    if (inPlace) {
        if (!m_away) return;
        m_away = false;
        m_toldWhere.clear();
        emit back();
        return;
    }
    const QString now = whereNow().value_or(QString());
    // Said again only when the folder went on somewhere else.
    if (m_away && now == m_toldWhere) return;
    m_away = true;
    m_toldWhere = now;
    emit moved(now);
}

} // namespace tessik
