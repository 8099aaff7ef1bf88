#pragma once

// This test program's child processes that run the program `name` (the
// file name of its executable): helpers a test expects to be gone, or one
// whose memory or sockets it looks at.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

namespace tessik::testing {

inline QList<qint64> childrenRunning(const QString& name) {
    QFile file(QStringLiteral("/proc/self/task/%1/children").arg(QCoreApplication::applicationPid()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<qint64> pids;
    for (const QByteArray& pid : file.readAll().split(' '))
        if (!pid.trimmed().isEmpty() &&
            QFileInfo(QStringLiteral("/proc/%1/exe").arg(QString::fromLatin1(pid.trimmed())))
                .symLinkTarget()
                .endsWith(QLatin1Char('/') + name))
            pids << pid.trimmed().toLongLong();
    return pids;
}

inline int runningChildren(const QString& name) {
    return int(childrenRunning(name).size());
}

// The first child running `name`, or 0.
inline qint64 childRunning(const QString& name) {
    return childrenRunning(name).value(0);
}

} // namespace tessik::testing
