#pragma once

// The web engine's switches as the snapshot helper hands them on. The engine
// takes its switches from QTWEBENGINE_CHROMIUM_FLAGS (split at spaces, with
// double quotes grouping) and from its program's arguments. A user sets that
// variable for every program of the toolkit, often to give them a direct
// connection or a proxy script; in the snapshot such a switch would outrank
// the helper's own guarding proxy (the engine prefers "no proxy" and a
// script over a fixed proxy), so every switch that chooses a proxy is taken
// out before the helper adds its own, and every other switch is kept.

#include <QString>
#include <QStringList>

namespace tessik::EngineSwitches {

// The variable's value split as the engine splits it.
QStringList split(const QString& flags);
// Switches joined back into one value the engine splits into the same list.
QString join(const QStringList& switches);

// `switches` without those that choose a proxy (--no-proxy-server,
// --proxy-server, --proxy-pac-url, --proxy-auto-detect, --proxy-bypass-list,
// with one or two dashes, a value after "=" or as the next argument) and
// without a "--" that would end the switches (with what follows it, which the
// engine takes for no switch): switches added after them are then the
// engine's only choice of proxy.
QStringList withoutProxyChoice(const QStringList& switches);

} // namespace tessik::EngineSwitches
