#pragma once

// What the recent-picks page says and what its toolbar does, as plain code
// over the central state. Every library change is one named undo step.

#include "Palettes/History.h"
#include "Platform/KeyCombo.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>

namespace tessik {

class AppState;
class Library;
class MainWindowModel;

namespace HistoryPage {

inline const QString title = QStringLiteral("Recent picks");
inline const QString emptyTitle = QStringLiteral("No picks yet");
inline const QString saveTitle = QStringLiteral("Save as palette");
inline const QString saveHelp = QStringLiteral("Save all recent picks as a new palette");
inline const QString saveStepName = QStringLiteral("Save Recent Picks as Palette");
inline const QString savedPaletteName = QStringLiteral("Recent picks");
inline const QString clearTitle = QStringLiteral("Clear recent picks…");

// "12 colors".
QString subtitle(qsizetype count);
// Names the pick hot key the Linux way ("Ctrl+Alt+C"), or the Pick button
// when no hot key is set.
QString emptyDescription(const std::optional<KeyCombo>& hotKey);
// The day groups as of `now`, in the system time zone and locale.
QList<History::DateGroup> groupsForTesting(const Library& library, const QDateTime& now);

// A new top-level palette of every pick, oldest first with empty names, shown
// at once; undone as one step. The history stays. Nothing without picks.
std::optional<QUuid> saveAsPalette(AppState& state, MainWindowModel& model);

// "Copy all as " and the default format's name.
QString copyAllTitle(AppState& state);
// Every pick, newest first, in the format, one a line.
QString allPicksText(const Library& library, const QString& formatID);
void copyAll(AppState& state);

// Asks first; on yes empties the history (one step) and plays the delete
// sound. Answers whether it cleared.
bool clear(AppState& state);

} // namespace HistoryPage
} // namespace tessik
