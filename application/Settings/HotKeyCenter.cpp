#include "HotKeyCenter.h"

#include "Platform/HotKeyBackend.h"

#include <QCoreApplication>
#include <QPointer>

namespace tessik {

HotKeyCenter& HotKeyCenter::shared() {
    static HotKeyCenter* center = new HotKeyCenter(HotKeyBackend::createDefault());
    return *center;
}

HotKeyCenter::HotKeyCenter(std::unique_ptr<HotKeyBackend> backend_, QObject* parent)
    : QObject(parent), backend(std::move(backend_)) {
    backend->setPressHandler([this](std::uint32_t id) { pressed(id); });
}

HotKeyCenter::~HotKeyCenter() {
    backend->setPressHandler({});
    for (auto it = handlers.constBegin(); it != handlers.constEnd(); ++it)
        backend->unregisterHotKey(it.key());
}

std::optional<std::uint32_t> HotKeyCenter::registerHotKey(const KeyCombo& combo, std::function<void()> handler) {
    const std::uint32_t id = next++;
    if (!backend->registerHotKey(id, combo))
        return std::nullopt;
    handlers.insert(id, std::move(handler));
    return id;
}

void HotKeyCenter::unregisterHotKey(std::optional<std::uint32_t> id) {
    if (!id || !handlers.contains(*id))
        return;
    backend->unregisterHotKey(*id);
    handlers.remove(*id);
}

bool HotKeyCenter::isAvailable(const KeyCombo& combo) { return backend->canRegister(combo); }

void HotKeyCenter::pressed(std::uint32_t id) {
    // Never from inside the backend's event reading: the handler may start a
    // pick, open windows or change the registrations.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            const auto it = handlers.constFind(id);
            if (it == handlers.constEnd())
                return;
            const std::function<void()> handler = *it;
            if (handler)
                handler();
        },
        Qt::QueuedConnection);
}

} // namespace tessik
