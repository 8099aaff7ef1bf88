#include "Sounds.h"

namespace tessik {

Sounds& Sounds::shared() {
    static Sounds engine;
    return engine;
}

void Sounds::play(Event event, const QString& pack) {
    // Bounded so a long session does not grow without end.
    if (played.size() >= 64) played.removeFirst();
    played.append({event, pack});
}

QString toRawValue(Sounds::Event event) {
    switch (event) {
    case Sounds::Event::pick: return QStringLiteral("pick");
    case Sounds::Event::copy: return QStringLiteral("copy");
    case Sounds::Event::delete_: return QStringLiteral("delete");
    case Sounds::Event::success: return QStringLiteral("success");
    case Sounds::Event::error: return QStringLiteral("error");
    case Sounds::Event::toggleOn: return QStringLiteral("toggleOn");
    case Sounds::Event::toggleOff: return QStringLiteral("toggleOff");
    }
    return {};
}

} // namespace tessik
