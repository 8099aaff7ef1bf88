/*
 * Asks the gsettings command for the title bar action and maps its answer to the three words
 * callers know; the first call waits for the process, later ones get the kept result.
 */
#include "TitleBarPreference.h"

#include <QProcess>
#include <QStandardPaths>

namespace tessik {
namespace {
std::optional<QString> readPreference() {
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty()) return std::nullopt;
    QProcess process;
    process.start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.wm.preferences"),
                              QStringLiteral("action-double-click-titlebar")});
    if (!process.waitForFinished(1000) || process.exitCode() != 0) {
        process.kill();
        return std::nullopt;
    }
    // The value is printed in quotes: 'minimize' with its line break becomes minimize.
    const QString value =
        QString::fromUtf8(process.readAllStandardOutput()).trimmed().remove(QLatin1Char('\''));
    if (value == QStringLiteral("minimize")) return QStringLiteral("Minimize");
    if (value == QStringLiteral("none")) return QStringLiteral("None");
    if (value.isEmpty()) return std::nullopt;
    // Every other action, such as toggle-maximize or lower, counts as Maximize.
    return QStringLiteral("Maximize");
}
} // namespace

std::optional<QString> titleBarDoubleClickPreference() {
    static const std::optional<QString> preference = readPreference();
    return preference;
}

} // namespace tessik
