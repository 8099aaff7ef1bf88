#include "SystemColorSampler.h"

#include "Foundation/Log.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRandomGenerator>
#include <QVariantMap>
#include <QXmlStreamReader>
#include <memory>

namespace tessik {
namespace {

// Receives the portal's Response signal for one request object.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    PortalRequest(QDBusConnection bus, SystemColorSampler::Completion completion)
        : m_bus(std::move(bus)), m_completion(std::move(completion)) {}

    bool listen(const QString& path) {
        m_path = path;
        return m_bus.connect(QString(), path, QStringLiteral("org.freedesktop.portal.Request"),
                             QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    }

    void finish(std::optional<ColorValue> color) {
        if (m_done) return;
        m_done = true;
        if (!m_path.isEmpty())
            m_bus.disconnect(QString(), m_path, QStringLiteral("org.freedesktop.portal.Request"),
                             QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
        auto completion = std::move(m_completion);
        deleteLater();
        if (completion) completion(color);
    }

public slots:
    void onResponse(uint response, const QVariantMap& results) {
        std::optional<ColorValue> color;
        if (response == 0) {
            // The colour is a (ddd) struct of gamma-encoded sRGB components.
            const QVariant value = results.value(QStringLiteral("color"));
            if (value.canConvert<QDBusArgument>()) {
                const QDBusArgument arg = value.value<QDBusArgument>();
                double r = 0, g = 0, b = 0;
                arg.beginStructure();
                arg >> r >> g >> b;
                arg.endStructure();
                color = ColorValue::sRGB(r, g, b, 1).withSource(ColorProfile::displayICC);
            }
        }
        finish(color);
    }

private:
    QDBusConnection m_bus;
    SystemColorSampler::Completion m_completion;
    QString m_path;
    bool m_done = false;
};

QString senderPath(const QDBusConnection& bus) {
    // The request path is predictable from our unique name and the handle token.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return sender;
}

SystemColorSampler* sharedOverride = nullptr;

} // namespace

PortalColorSampler::PortalColorSampler(QDBusConnection bus, QString service)
    : m_bus(std::move(bus)), m_service(std::move(service)) {}

void PortalColorSampler::pick(Completion completion) {
    m_unavailable.clear();
    auto* request = new PortalRequest(m_bus, std::move(completion));
    if (!m_bus.isConnected()) {
        m_unavailable = QStringLiteral("no session bus");
        Log::error(QStringLiteral("colour sampler: no session bus"));
        request->finish(std::nullopt);
        return;
    }
    // Subscribe before calling so a fast portal cannot answer before we listen.
    const QString token = QStringLiteral("tessik%1").arg(QRandomGenerator::global()->generate());
    const QString expected =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(senderPath(m_bus), token);
    request->listen(expected);

    QDBusMessage call = QDBusMessage::createMethodCall(
        m_service, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("PickColor"));
    call << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), request);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, request,
                     [this, request, expected](QDBusPendingCallWatcher* w) {
                         QDBusPendingReply<QDBusObjectPath> reply = *w;
                         w->deleteLater();
                         if (reply.isError()) {
                             m_unavailable = reply.error().message();
                             Log::error(QStringLiteral("colour sampler unavailable: ") +
                                        reply.error().message());
                             request->finish(std::nullopt);
                             return;
                         }
                         // Older portals return a different handle; follow the one they give.
                         const QString path = reply.value().path();
                         if (path != expected) request->listen(path);
                     });
}

namespace {

const QString screenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");

// Whether introspection data names PickColor on the Screenshot interface.
bool offersPickColor(const QString& xml) {
    QXmlStreamReader reader(xml);
    QString interface;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QString name = reader.attributes().value(QStringLiteral("name")).toString();
            if (reader.name() == QLatin1String("interface")) interface = name;
            if (reader.name() == QLatin1String("method") && interface == screenshotInterface &&
                name == QLatin1String("PickColor"))
                return true;
        } else if (reader.isEndElement() && reader.name() == QLatin1String("interface")) {
            interface.clear();
        }
    }
    return false;
}

} // namespace

void PortalColorSampler::checkAvailability(std::function<void(QString)> done) {
    if (!m_bus.isConnected()) {
        done(QStringLiteral("no session bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        m_service, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    // A portal that is installed starts on this call; one that hangs does not hold the answer long.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5000));
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher,
        [done = std::move(done)](QDBusPendingCallWatcher* w) {
            QDBusPendingReply<QString> reply = *w;
            w->deleteLater();
            if (reply.isError()) {
                done(reply.error().message());
                return;
            }
            done(offersPickColor(reply.value())
                     ? QString()
                     : QStringLiteral("the desktop portal has no colour picker (Screenshot.PickColor)"));
        });
}

SystemColorSampler& SystemColorSampler::shared() {
    if (sharedOverride) return *sharedOverride;
    static PortalColorSampler portal;
    return portal;
}

void SystemColorSampler::setSharedForTesting(SystemColorSampler* override) {
    sharedOverride = override;
}

} // namespace tessik

#include "SystemColorSampler.moc"
