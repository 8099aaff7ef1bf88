#include "NoTrayFallback.h"

#include "Foundation/DebounceTimer.h"
#include "Foundation/Log.h"
#include "Platform/TrayHost.h"

namespace tessik {

NoTrayFallback::NoTrayFallback(TrayHost& host, std::unique_ptr<DebounceTimer> deadline,
                               std::function<void()> openWindow, QObject* parent)
    : QObject(parent), m_host(host), m_deadline(std::move(deadline)), m_openWindow(std::move(openWindow)) {}

NoTrayFallback::~NoTrayFallback() {
    m_deadline->cancel();
}

bool NoTrayFallback::appliesTo(const QString& platformName) {
    return platformName != QLatin1String("offscreen") && platformName != QLatin1String("minimal");
}

void NoTrayFallback::start() {
    // The usual desktop: the host is there at launch and nothing is watched.
    if (m_host.isAvailable()) return;
    connect(&m_host, &TrayHost::appeared, this, [this] {
        if (!m_deadline->isPending()) return;
        m_deadline->cancel();
        Log::info(QStringLiteral("A tray host appeared: the tray icon has its place"));
    });
    m_host.watch();
    m_deadline->start(waitMilliseconds, [this] { deadlinePassed(); });
    Log::info(QStringLiteral("No tray host yet: the library window opens in %1 s unless one appears")
                  .arg(waitMilliseconds / 1000));
}

bool NoTrayFallback::isWaiting() const {
    return m_deadline->isPending();
}

void NoTrayFallback::pickBegan() {
    if (!isWaiting() || m_pickBegan) return;
    m_pickBegan = true;
    Log::info(QStringLiteral("A pick began while the tray icon waited for a host: no window opens over it"));
}

void NoTrayFallback::deadlinePassed() {
    // A host that started without announcing itself where we listen still counts.
    if (m_host.isAvailable()) return;
    // The deadline still passes, so the log says when the window would have opened.
    if (m_pickBegan) {
        Log::info(QStringLiteral("No tray host on this desktop: the library window stays closed, as a pick "
                                 "found the program"));
        return;
    }
    Log::info(
        QStringLiteral("No tray host on this desktop: the library window opens in place of the tray icon"));
    m_openWindow();
}

} // namespace tessik
