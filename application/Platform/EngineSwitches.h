#pragma once

// The web engine's switches as the snapshot helper hands them on, from
// QTWEBENGINE_CHROMIUM_FLAGS (split at spaces, with double quotes grouping)
// and from the helper's arguments. Only the switches named here pass: those
// that let the engine start where its sandbox cannot (in containers, as
// root), those of drawing and the GPU, and those of logging. None of them
// chooses where a connection goes; every other switch is dropped, since
// many route the engine past the guarding proxy under names that do not say
// so (docs/design-notes.md, "Where a snapshot's page may go").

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
