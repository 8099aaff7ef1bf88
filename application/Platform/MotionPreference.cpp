/*
 * Asks the desktop's settings portal over the session bus whether animations are wanted and keeps
 * the answer for the life of the process. The first shared() call without a test double builds the
 * desktop object, whose constructor makes the bus calls; later reads of reduceMotion() only return
 * the stored flag. A double installed before that keeps the bus from being asked at all.
 */
#include "Platform/MotionPreference.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>
#include <optional>

namespace tessik {

namespace {

// One value of the desktop portal's settings, or nothing (no portal, no key).
std::optional<QVariant> portalSetting(const QString& group, const QString& key) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << group << key;
    // Blocks the calling thread, so the 300 ms limit bounds the wait on a portal that does not
    // reply. A timeout comes back as an error message and is treated like a missing key below.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 300);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    QVariant value = reply.arguments().first();
    // Read answers a variant wrapped in a variant.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

class DesktopMotionPreference final : public MotionPreference {
public:
    DesktopMotionPreference() {
        // The first key decides whenever it has a value, even one that allows animations; the
        // second is asked only without it. A factor of 0 sets reduce, while 0.5 leaves it false.
        if (const auto animations = portalSetting(QStringLiteral("org.gnome.desktop.interface"),
                                                  QStringLiteral("enable-animations")))
            reduce = !animations->toBool();
        else if (const auto factor = portalSetting(QStringLiteral("org.kde.kdeglobals.KDE"),
                                                   QStringLiteral("AnimationDurationFactor")))
            reduce = factor->toDouble() == 0;
    }
    bool reduceMotion() const override { return reduce; }

private:
    bool reduce = false;
};

MotionPreference* overrideInstance = nullptr;

} // namespace

MotionPreference& MotionPreference::shared() {
    if (overrideInstance) return *overrideInstance;
    static DesktopMotionPreference desktop;
    return desktop;
}

void MotionPreference::setSharedForTesting(MotionPreference* override) {
    overrideInstance = override;
}

} // namespace tessik
