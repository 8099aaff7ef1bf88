#pragma once

// The web engine's switches as the snapshot helper hands them on. The engine
// takes its switches from QTWEBENGINE_CHROMIUM_FLAGS (split at spaces, with
// double quotes grouping) and may read its program's arguments too. A user
// sets that variable for every program of the toolkit; in the snapshot a
// switch that chooses a proxy, resolves names its own way or maps hosts
// (--host-resolver-rules, --host-rules, which apply to the guarding proxy's
// own address too) would take the engine past the helper's guarding proxy.
// The engine has hundreds of switches and gains more with each release, and
// some route it under names that say nothing of it (a feature list, a field
// trial), so only the switches named here are passed on and every other one
// is dropped: those that let the engine start where its sandbox cannot (in
// containers, as root), those of drawing and the GPU, and those of logging.
// None of them chooses where a connection goes.

#include <QString>
#include <QStringList>

namespace tessik::EngineSwitches {

// The variable's value split as the engine splits it.
QStringList split(const QString& flags);
// Switches joined back into one value the engine splits into the same list.
QString join(const QStringList& switches);

// Those of `switches` the helper passes on (with one or two dashes, with a
// value after "=" or none), in their order. Everything else goes: every
// other switch, every argument that is no switch (a value given as the next
// argument among them), and a "--" that would end the switches with all that
// follows it (the engine would take the helper's own switches after it for
// no switches).
QStringList passedOn(const QStringList& switches);

} // namespace tessik::EngineSwitches
