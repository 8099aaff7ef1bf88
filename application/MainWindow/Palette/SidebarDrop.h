#pragma once

// What the sidebar does with a drop. Files go to the palette import, each one
// by itself; text with colours in it becomes a new palette; swatches dropped
// on a palette row are copied into that palette. No widgets here: the sidebar
// hands over the dropped data.

#include "MainWindow/Palette/DroppedSwatches.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

class QMimeData;

namespace tessik {

class AppState;
class MainWindowModel;

namespace SidebarDrop {

inline const QString droppedPaletteName = QStringLiteral("Dropped colors");

// Whether the list takes this data at all: local files or text.
bool accepts(const QMimeData& data);

// A drop on the list outside the rows. Local files win over text offered
// beside them (file managers offer both): each file is imported on its own
// later turn of the event loop, so each gets its own sound, page and alert.
// Otherwise the text is one item, parsed whole as one colour. False when the
// data holds neither.
bool dropOnList(const QMimeData& data, AppState& state, MainWindowModel& model);

// Each text is parsed whole as one colour; those that parse become the
// swatches of a new top-level "Dropped colors" palette (one "New Palette"
// step), which is then shown. Nothing parsed: nothing happens. Answers
// whether a palette was made.
bool paletteFromTexts(const QStringList& texts, AppState& state, MainWindowModel& model);

// Swatches dropped on a palette's row: copies the fresh ones into it and
// plays the success sound. True exactly when something was added.
bool dropOnRow(const QUuid& paletteID, const QList<DroppedSwatch>& entries, AppState& state);

} // namespace SidebarDrop
} // namespace tessik
