#include "Platform/FolderMoveWatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessik {

FolderMoveWatch::FolderMoveWatch(QString path, std::function<bool()> isTheFolder, QObject* parent)
    : QObject(parent), m_path(QDir::cleanPath(QFileInfo(path).absoluteFilePath())),
      m_isTheFolder(std::move(isTheFolder)) {
    // A folder at the path that is not the one watched for is not held:
    // where it goes says nothing of where the one watched for is.
    if (m_isTheFolder && !m_isTheFolder())
        m_away = true;
    else
        holdFolderAtPath();
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderMoveWatch::check);
    watchAround();
}

FolderMoveWatch::~FolderMoveWatch() {
    if (m_fd >= 0) ::close(m_fd);
}

void FolderMoveWatch::holdFolderAtPath() {
    struct stat info {};
    const QByteArray native = QFile::encodeName(m_path);
    if (m_fd >= 0 && ::stat(native.constData(), &info) == 0 && info.st_dev == m_device &&
        info.st_ino == m_inode)
        return;
    const int fd = ::open(native.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        if (fd >= 0) ::close(fd);
        return;
    }
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
    m_device = info.st_dev;
    m_inode = info.st_ino;
}

bool FolderMoveWatch::watchAround() {
    // A watch ends with its folder (removed or renamed itself); it is taken
    // up again whenever there is a folder above the path.
    const QString above = QFileInfo(m_path).absolutePath();
    if (!m_watcher.directories().contains(above) && QFileInfo(above).isDir()) m_watcher.addPath(above);
    // While away, what comes into a folder at the path (a copy being put
    // back) is seen too; in place, the folder's own saves are not watched.
    const bool watched = m_watcher.directories().contains(m_path);
    if (m_away && !watched && QFileInfo(m_path).isDir()) return m_watcher.addPath(m_path);
    if (!m_away && watched) m_watcher.removePath(m_path);
    return false;
}

std::optional<QString> FolderMoveWatch::placeOfHeld() const {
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

QString FolderMoveWatch::whereNow() const {
    if (m_fd < 0) return QString();
    return placeOfHeld().value_or(QString());
}

bool FolderMoveWatch::inPlace() const {
    if (m_isTheFolder) return m_isTheFolder();
    struct stat info {};
    return ::stat(QFile::encodeName(m_path).constData(), &info) == 0 && info.st_dev == m_device &&
           info.st_ino == m_inode;
}

void FolderMoveWatch::check() {
    if (m_fd < 0 && !m_isTheFolder) {
        watchAround();
        return; // there was no folder to follow
    }
    if (inPlace()) {
        holdFolderAtPath();
        const bool wasAway = m_away;
        m_away = false;
        m_toldWhere.clear();
        watchAround();
        if (wasAway) emit back();
        return;
    }
    const bool wasAway = m_away;
    m_away = true;
    // What came into the folder at the path before it was watched is
    // looked at once more.
    if (watchAround() && inPlace()) {
        m_away = wasAway;
        return check();
    }
    if (m_fd < 0) return; // nothing held: where the folder is cannot be told
    const QString now = placeOfHeld().value_or(QString());
    // Said again only when the folder went on somewhere else.
    if (wasAway && now == m_toldWhere) return;
    m_toldWhere = now;
    emit moved(now);
}

} // namespace tessik
