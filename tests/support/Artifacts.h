#pragma once

// Where tests keep what a person should look at afterwards (screenshots):
// $TESSIK_ARTIFACT_DIR, else "artifacts" in the build folder.

#include <QDir>
#include <QString>

namespace tessik::testing {

inline QString artifactPath(const QString& name) {
    QString dir = qEnvironmentVariable("TESSIK_ARTIFACT_DIR");
    if (dir.isEmpty()) dir = QStringLiteral(TESSIK_ARTIFACT_DIR);
    QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}

} // namespace tessik::testing
