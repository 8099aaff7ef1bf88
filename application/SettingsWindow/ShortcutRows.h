#pragma once

// The Shortcuts pane's fixed reference lists and the list of shortcuts each
// hot-key field must refuse. The lists are written by hand, with the keys as
// a Linux keyboard names them: a key changed in the picker or the main menu
// needs the same change here.

#include "Settings/ShortcutRecorder.h"

#include <QList>
#include <QString>

namespace tessik {

class AppSettings;

struct KeyRow {
    QString action;
    QString keys;
    bool operator==(const KeyRow&) const = default;
};

namespace ShortcutRows {

inline const QString pickName = QStringLiteral("Pick color");
inline const QString dockName = QStringLiteral("Toggle color dock");

// Keys that work while a pick is running (eleven rows).
const QList<KeyRow>& whilePicking();
// Keyboard shortcuts of the library window (twelve rows).
const QList<KeyRow>& libraryWindow();

// What the pick field refuses: the dock's shortcut, when one is set; and
// the other way round.
ShortcutRecorder::Taken takenForPick(const AppSettings& settings);
ShortcutRecorder::Taken takenForDock(const AppSettings& settings);

} // namespace ShortcutRows

} // namespace tessik
