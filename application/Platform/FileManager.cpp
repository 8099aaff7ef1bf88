#include "FileManager.h"

#include "Foundation/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace tessik {
namespace {

// The freedesktop.org file manager interface; the request goes to whatever
// program owns the name, with the file as an address, never through a shell.
class DBusFileManager final : public FileManager {
public:
    void showItem(const QString& path) override {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            openFolder(absolute);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)} << QString();
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                         [absolute](QDBusPendingCallWatcher* done) {
                             const QDBusPendingReply<> reply = *done;
                             if (reply.isError()) {
                                 Log::info(QStringLiteral("No file manager answered (%1); opening the folder")
                                               .arg(reply.error().name()));
                                 openFolder(absolute);
                             }
                             done->deleteLater();
                         });
    }

private:
    static void openFolder(const QString& file) {
        const QUrl folder = QUrl::fromLocalFile(QFileInfo(file).absolutePath());
        if (!QDesktopServices::openUrl(folder))
            Log::info(QStringLiteral("Could not open %1").arg(folder.toString()));
    }
};

FileManager* sharedOverride = nullptr;

} // namespace

FileManager& FileManager::shared() {
    if (sharedOverride) return *sharedOverride;
    static DBusFileManager desktop;
    return desktop;
}

void FileManager::setSharedForTesting(FileManager* override) {
    sharedOverride = override;
}

} // namespace tessik
