#pragma once

// How many of this test program's child processes run the program `name`
// (the file name of its executable): helpers a test expects to be gone.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace tessik::testing {

inline int runningChildren(const QString& name) {
    QFile file(QStringLiteral("/proc/self/task/%1/children").arg(QCoreApplication::applicationPid()));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    int count = 0;
    for (const QByteArray& pid : file.readAll().split(' '))
        if (!pid.trimmed().isEmpty() &&
            QFileInfo(QStringLiteral("/proc/%1/exe").arg(QString::fromLatin1(pid.trimmed())))
                .symLinkTarget()
                .endsWith(QLatin1Char('/') + name))
            ++count;
    return count;
}

} // namespace tessik::testing
