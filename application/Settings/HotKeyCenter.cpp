/*
 * Connects hot key ids to handlers on top of a platform backend. Registering stores the handler
 * and the combination under one id; a press arrives from the backend with that id and is queued
 * before its handler runs. The suspension count decides whether the backend holds the grabs at the
 * moment, while both hashes keep their entries, so that resume() can rebuild the grabs from them.
 */
#include "HotKeyCenter.h"

#include "Foundation/Log.h"

#include "Platform/HotKeyBackend.h"

#include <QCoreApplication>
#include <QPointer>

namespace tessik {

HotKeyCenter& HotKeyCenter::shared() {
    // Allocated once and never deleted, so the destructor does not run for this instance at exit.
    static HotKeyCenter* center = new HotKeyCenter(HotKeyBackend::createDefault());
    return *center;
}

HotKeyCenter::HotKeyCenter(std::unique_ptr<HotKeyBackend> backend_, QObject* parent)
    : QObject(parent), backend(std::move(backend_)) {
    backend->setPressHandler([this](std::uint32_t id) { pressed(id); });
}

HotKeyCenter::~HotKeyCenter() {
    // The press handler captures a bare this, so it is detached before the members go away.
    backend->setPressHandler({});
    for (auto it = handlers.constBegin(); it != handlers.constEnd(); ++it)
        backend->unregisterHotKey(it.key());
}

std::optional<std::uint32_t> HotKeyCenter::registerHotKey(const KeyCombo& combo,
                                                          std::function<void()> handler) {
    const std::uint32_t id = next++;
    // While suspended the combination is only checked; resume() grabs it.
    if (suspensions > 0 ? !backend->canRegister(combo) : !backend->registerHotKey(id, combo))
        return std::nullopt;
    handlers.insert(id, std::move(handler));
    combos.insert(id, combo);
    return id;
}

void HotKeyCenter::suspend() {
    // Only the step from 0 to 1 releases the grabs; a nested call just raises the count.
    if (suspensions++ > 0) return;
    for (auto it = combos.constBegin(); it != combos.constEnd(); ++it)
        backend->unregisterHotKey(it.key());
}

void HotKeyCenter::resume() {
    // A resume without a suspend is ignored, which keeps the count from going negative. After two
    // suspends, the first resume takes it from 2 to 1 and returns; the second reaches 0 and grabs.
    if (suspensions == 0 || --suspensions > 0) return;
    for (auto it = combos.constBegin(); it != combos.constEnd(); ++it)
        if (!backend->registerHotKey(it.key(), it.value()))
            Log::error(QStringLiteral("Couldn't grab ") + it.value().displayString() +
                       QStringLiteral(" again after recording a shortcut"));
}

void HotKeyCenter::unregisterHotKey(std::optional<std::uint32_t> id) {
    if (!id || !handlers.contains(*id)) return;
    // While suspended the grab is already released; dropping the entries is enough to keep
    // resume() from taking it again.
    if (suspensions == 0) backend->unregisterHotKey(*id);
    handlers.remove(*id);
    combos.remove(*id);
}

bool HotKeyCenter::isAvailable(const KeyCombo& combo) {
    return backend->canRegister(combo);
}

void HotKeyCenter::pressed(std::uint32_t id) {
    // Never from inside the backend's event reading: the handler may start a
    // pick, open windows or change the registrations.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            const auto it = handlers.constFind(id);
            if (it == handlers.constEnd()) return;
            // Run from a copy: the handler may unregister its own id or add others, which would
            // destroy or move the function stored in the hash.
            const std::function<void()> handler = *it;
            if (handler) handler();
        },
        Qt::QueuedConnection);
}

} // namespace tessik
