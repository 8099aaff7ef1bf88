#include "App/SessionBusWarmup.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace tessik {

SessionBusWarmup::SessionBusWarmup() {
    if (!QCoreApplication::instance()) return;
    // The connection is shared by every thread: the first caller waits for it
    // to open, later ones find it open (or find that there is no bus).
    m_worker.reset(QThread::create([] { QDBusConnection::sessionBus().isConnected(); }));
    m_worker->setObjectName(QStringLiteral("session bus warm-up"));
    m_worker->start();
}

SessionBusWarmup::~SessionBusWarmup() {
    if (m_worker) m_worker->wait();
}

} // namespace tessik
