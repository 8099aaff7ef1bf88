#pragma once

#include <QString>
#include <QUrl>

namespace tessik {

// The product's web addresses and the design-tool plug-in folder.
namespace Links {
QString domain(); // "tessik.app"
const QUrl& site();
const QUrl& help();
const QUrl& shortcuts();
const QUrl& changelog();
const QUrl& privacy();
const QUrl& terms();
const QUrl& support();
// The "FigmaPlugin" folder of the application's resources, or the
// application's own folder when it has no resources folder.
const QString& figmaPluginFolder();
} // namespace Links

} // namespace tessik
