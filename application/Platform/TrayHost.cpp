/*
 * Finds out whether the desktop can show a tray icon, and tells when it becomes able to. There are
 * two kinds of tray: an XEmbed one, which owns a selection on the X11 display, and a
 * StatusNotifier host, which registers with a watcher on the session bus. The availability check
 * asks both anew at each call, while watching listens to both and reports either through the one
 * signal appeared. Without X11 the selection atom stays none, which turns the XEmbed half off.
 */
#include "Platform/TrayHost.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QTimer>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace tessik {
namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
// A bus that does not answer within this long has no host worth waiting for.
constexpr int busTimeoutMilliseconds = 1000;

xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The 0 has the server create a name it does not know yet, so the atom is valid even before a tray
// has started. The reply belongs to the caller and is freed here; no reply gives XCB_ATOM_NONE.
uint32_t internAtom(xcb_connection_t* c, const QByteArray& name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    const uint32_t atom = reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

} // namespace

class SystemTrayHost final : public TrayHost, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit SystemTrayHost(QObject* parent) : TrayHost(parent) {
        if (xcb_connection_t* c = x11Connection()) {
            auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
            const int screen = x11->display() ? DefaultScreen(x11->display()) : 0;
            // The tray selection is per screen: screen 0 gives _NET_SYSTEM_TRAY_S0.
            m_selection = internAtom(c, "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen));
            m_manager = internAtom(c, "MANAGER");
        }
    }
    ~SystemTrayHost() override {
        // The instance is already null when the application object deletes its children, this one
        // included.
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    }

    // The display is asked first; the bus call, which can block for up to busTimeoutMilliseconds,
    // is made only when no XEmbed tray is found.
    bool isAvailable() override { return xembedTrayRunning() || statusNotifierHostRegistered(); }

    void watch() override {
        // A second round of connections would emit appeared twice for one host.
        if (m_watching) return;
        m_watching = true;
        // An XEmbed tray announces itself on the root window, where Qt
        // already listens for it.
        if (m_selection != XCB_ATOM_NONE) QCoreApplication::instance()->installNativeEventFilter(this);
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The event filter is in place by now, so an XEmbed tray is still noticed without a
        // session bus.
        if (!bus.isConnected()) return;
        // A watcher that starts may have a host already; a running one says
        // when a host registers.
        auto* services =
            new QDBusServiceWatcher(watcherService, bus, QDBusServiceWatcher::WatchForRegistration, this);
        connect(services, &QDBusServiceWatcher::serviceRegistered, this, [this] {
            if (statusNotifierHostRegistered()) emit appeared();
        });
        bus.connect(watcherService, watcherPath, watcherService,
                    QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostRegistered()));
    }

private slots:
    void hostRegistered() { emit appeared(); }

private:
    bool xembedTrayRunning() const {
        xcb_connection_t* c = x11Connection();
        if (!c || m_selection == XCB_ATOM_NONE) return false;
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr);
        const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
        free(reply);
        return owned;
    }

    static bool statusNotifierHostRegistered() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Asked first because a call to a name nobody owns could make the bus start a service for
        // it.
        if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(watcherService))
            return false;
        QDBusMessage get = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
        const QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, busTimeoutMilliseconds);
        // The property arrives wrapped in a variant; an error or a timeout counts as no host.
        return reply.isValid() && reply.value().variant().toBool();
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event sent by another client, as this announcement is: 161 & 0x7f
        // is 33, a client message.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        // A MANAGER message carries a timestamp in its first word and the selection taken in its
        // second, so managers of other selections are passed over.
        if (client->type == m_manager && client->format == 32 && client->data.data32[1] == m_selection) {
            // Emitted after the event is through: a slot may ask the display again.
            QTimer::singleShot(0, this, [this] { emit appeared(); });
        }
        // False in every case, so Qt still handles the event itself.
        return false;
    }

    uint32_t m_selection = XCB_ATOM_NONE;
    uint32_t m_manager = XCB_ATOM_NONE;
    bool m_watching = false;
};

namespace {
TrayHost* sharedOverride = nullptr;
} // namespace

TrayHost& TrayHost::shared() {
    // Checked before the static below, so the real host is not created while an override is set.
    if (sharedOverride) return *sharedOverride;
    // Goes with the application object, before the display connection does.
    static SystemTrayHost* system = new SystemTrayHost(QCoreApplication::instance());
    return *system;
}

// The pointer is only borrowed: it must outlive its use, and null brings the system's host back.
void TrayHost::setSharedForTesting(TrayHost* override) {
    sharedOverride = override;
}

} // namespace tessik

#include "TrayHost.moc"
