#include "Links.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tessik {

namespace Links {
namespace {
QUrl page(const QString& path) {
    return QUrl(QStringLiteral("https://") + domain() + path);
}
} // namespace

QString domain() {
    return QStringLiteral("tessik.app");
}

const QUrl& site() {
    static const QUrl url = page(QStringLiteral("/"));
    return url;
}
const QUrl& help() {
    static const QUrl url = page(QStringLiteral("/docs"));
    return url;
}
const QUrl& shortcuts() {
    static const QUrl url = page(QStringLiteral("/docs/keyboard-shortcuts"));
    return url;
}
const QUrl& changelog() {
    static const QUrl url = page(QStringLiteral("/changelog"));
    return url;
}
const QUrl& privacy() {
    static const QUrl url = page(QStringLiteral("/privacy"));
    return url;
}
const QUrl& terms() {
    static const QUrl url = page(QStringLiteral("/terms"));
    return url;
}
const QUrl& support() {
    static const QUrl url(QStringLiteral("mailto:support@tessik.app"));
    return url;
}
const QString& figmaPluginFolder() {
    static const QString folder = [] {
        const QString resources = QStringLiteral(TESSIK_RESOURCES_DIR);
        if (!resources.isEmpty() && QFileInfo(resources).isDir())
            return QDir(resources).filePath(QStringLiteral("FigmaPlugin"));
        return QCoreApplication::applicationDirPath();
    }();
    return folder;
}
} // namespace Links

} // namespace tessik
