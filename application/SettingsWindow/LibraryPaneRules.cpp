#include "LibraryPaneRules.h"

#include "Palettes/SevrantaPalette.h"

#include <QDir>
#include <QFileInfo>

namespace tessik::LibraryPaneRules {

QString abbreviatedPath(const QString& path, const QString& home) {
    const QString cleanHome = QDir::cleanPath(home);
    const QString clean = QDir::cleanPath(path);
    if (cleanHome.isEmpty() || cleanHome == QLatin1String("/")) return clean;
    if (clean == cleanHome) return QStringLiteral("~");
    if (clean.startsWith(cleanHome + QLatin1Char('/')))
        return QStringLiteral("~") + clean.mid(cleanHome.size());
    return clean;
}

QString starterCaption(bool present) {
    const QString name =
        QString::fromUtf8(SevrantaPalette::name.data(), qsizetype(SevrantaPalette::name.size()));
    if (present)
        return QStringLiteral(
                   "The %1 palette is in your library. Delete it from the sidebar like any other palette.")
            .arg(name);
    return QStringLiteral(
               "Brings back the %1 palette: sixteen hues, ten shades each, on one OKLCH lightness curve.")
        .arg(name);
}

StatusLine bridgeStatus(const std::optional<BridgeStatus>& status) {
    if (status && status->isRunning) {
        // The server may have moved off its usual port: name the one it reports.
        const QString address =
            status->port ? QStringLiteral("127.0.0.1:%1").arg(status->port) : QStringLiteral("127.0.0.1");
        return {QStringLiteral("Listening on %1 · %2 requests").arg(address).arg(status->requestCount),
                false};
    }
    if (status && status->lastError) return {*status->lastError, true};
    return {QStringLiteral("Starting…"), false};
}

QString manifestPath(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("manifest.json"));
}

bool hasPluginManifest(const QString& folder) {
    return QFileInfo::exists(manifestPath(folder));
}

} // namespace tessik::LibraryPaneRules
