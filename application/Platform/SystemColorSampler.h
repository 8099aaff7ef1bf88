#pragma once

// The desktop's own colour sampler. Here it is the freedesktop portal's
// Screenshot.PickColor over D-Bus; without a portal the pick ends with no colour.

#include "Color/ColorValue.h"

#include <QDBusConnection>
#include <QObject>
#include <functional>
#include <optional>

namespace tessik {

class SystemColorSampler {
public:
    using Completion = std::function<void(std::optional<ColorValue>)>;
    virtual ~SystemColorSampler() = default;
    // Shows the sampler; the completion runs once on the main thread with the
    // chosen colour (source displayICC) or nothing when cancelled or unavailable.
    virtual void pick(Completion completion) = 0;
    // Why the last pick could not show a sampler at all (no portal, no
    // bus); empty after a pick or a cancel.
    virtual QString unavailableReason() const { return {}; }
    // Whether this desktop offers the sampler at all, without showing it:
    // `done` runs once on the main thread with why not, or an empty text
    // when it is there.
    virtual void checkAvailability(std::function<void(QString)> done) { done({}); }

    static SystemColorSampler& shared();
    static void setSharedForTesting(SystemColorSampler* override);
};

// The portal client. The bus is injectable so tests talk to a stub portal.
class PortalColorSampler : public SystemColorSampler {
public:
    explicit PortalColorSampler(QDBusConnection bus = QDBusConnection::sessionBus(),
                                QString service = QStringLiteral("org.freedesktop.portal.Desktop"));
    void pick(Completion completion) override;
    QString unavailableReason() const override { return m_unavailable; }
    // Asks the portal object for its interfaces: the sampler is there when
    // the Screenshot interface has PickColor.
    void checkAvailability(std::function<void(QString)> done) override;

private:
    QDBusConnection m_bus;
    QString m_service;
    QString m_unavailable;
};

} // namespace tessik
