#pragma once

// The context menu of a palette row in the sidebar: rename, new sub-palette,
// add the current colour, the linked file's commands, reopening a generated
// palette, export, the colour dock and deletion. The items are worked out
// as plain values so they can be checked without showing a menu.

#include "Palettes/Palette.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <functional>

class QMenu;
class QWidget;

namespace tessik {

class AppSettings;
class AppState;
class MainWindowModel;

namespace PaletteRowMenu {

enum class Item {
    rename,
    newSubPalette,
    addCurrentColor,
    reload,
    showInFileManager,
    unlink,
    editInGenerator,
    exportPalette,
    showInDock,
    deletePalette,
    divider,
};

struct Entry {
    Item item;
    QString title; // empty for a divider
    bool enabled = true;
    bool destructive = false;
};

QList<Entry> entries(const Palette& palette);

// What the sidebar's own state does for two of the items.
struct Hooks {
    std::function<void(const QUuid&)> rename;
    std::function<void(const QUuid&)> newSubPalette;
};

// The menu for this palette; its actions carry the item as their data.
QMenu* build(const Palette& palette, AppState& state, MainWindowModel& model, const Hooks& hooks,
             QWidget* parent);

// --- The actions that are not plain library calls

// Re-reads the linked file (off the main thread); then the success sound,
// or on failure the error sound and an alert that says whether the file is
// gone or only held no colours.
void reload(const QUuid& paletteID, AppState& state);
// Forgets the linked file (one "Edit Palette" step); the colours stay.
void unlink(const QUuid& paletteID, AppState& state);
// Puts the palette on the colour dock (once) and turns the dock on.
void showInDock(const QUuid& paletteID, AppSettings& settings);
// The current colour as a new unnamed swatch at the end ("Add Color").
void addCurrentColor(const QUuid& paletteID, AppState& state);

QString reloadFailedMessage(const QString& paletteName);
QString reloadFailedInformative(const QString& sourcePath);

} // namespace PaletteRowMenu
} // namespace tessik
