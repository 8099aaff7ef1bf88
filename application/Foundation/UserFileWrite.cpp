#include "Foundation/UserFileWrite.h"

#include "Palettes/DataFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessik {
namespace {

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// "<target>.tessik-save-XXXXXX", created here and nowhere else, with the
// target's name shortened when it is long (DataFile::temporaryStem), so any
// name the file system takes can be saved; the mode 0666 goes through the
// umask, so a new export gets the user's usual rights.
int createTemporary(const QByteArray& target, QByteArray& name) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QByteArray pattern = DataFile::temporaryTemplate(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = pattern;
        for (qsizetype i = name.size() - 6; i < name.size(); ++i)
            name[i] = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

std::optional<QString> writeUserFile(const QString& path, const QByteArray& bytes) {
    // The file a link names is the one replaced, as an editor would; the link stays.
    QString resolved = path;
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty()) resolved = canonical;
    }
    const QByteArray target = QFile::encodeName(resolved);
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return errorText(EISDIR);
    if (exists && !S_ISREG(old.st_mode)) return QStringLiteral("It is not a regular file.");

    QByteArray temporary;
    const int fd = createTemporary(target, temporary);
    if (fd < 0) return errorText(errno);
    // A replaced file keeps its permissions.
    if (exists && ::fchmod(fd, old.st_mode & 07777) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.constData());
        return errorText(error);
    }
    return DataFile::finishAtomicWrite(fd, temporary, target, bytes);
}

} // namespace tessik
