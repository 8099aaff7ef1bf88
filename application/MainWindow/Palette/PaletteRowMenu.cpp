/*
 * Turns a palette into a list of menu entries, then into a menu whose actions run the commands.
 * entries decides from the palette alone which items exist and in what order; build adds what
 * depends on the running application, such as the depth limit, and ties each item to a hook, the
 * model or one of the functions below. The actions keep the palette's id and look it up again when
 * chosen, because the library may have changed while the menu was open.
 */
#include "PaletteRowMenu.h"

#include "MainWindow/MainWindowModel.h"
#include "MainWindow/PaletteDeletion.h"
#include "Platform/Dialogs.h"
#include "Platform/FileManager.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/DestructiveMenuStyle.h"
#include "Views/MenuAction.h"

#include <QFileInfo>
#include <QMenu>

namespace tessik::PaletteRowMenu {

// Each optional group brings its own leading divider, so no two dividers meet and none stands
// first or last. A plain palette gives 8 entries; one that is both linked and generated gives 8 +
// 4 + 2 = 14.
QList<Entry> entries(const Palette& palette) {
    QList<Entry> list{
        {Item::rename, QStringLiteral("Rename")},
        {Item::newSubPalette, QStringLiteral("New sub-palette")},
        {Item::addCurrentColor, QStringLiteral("Add current color")},
    };
    if (palette.isLinked()) {
        list.append({Item::divider, {}});
        list.append({Item::reload, QStringLiteral("Reload from File")});
        list.append({Item::showInFileManager, QStringLiteral("Show in File Manager")});
        list.append({Item::unlink, QStringLiteral("Unlink")});
    }
    if (palette.recipe) {
        list.append({Item::divider, {}});
        list.append({Item::editInGenerator, QStringLiteral("Edit in ") + palette.recipe->toolName()});
    }
    list.append({Item::divider, {}});
    // Export stays in the list but greyed out while the whole tree holds no colour.
    list.append({Item::exportPalette, QStringLiteral("Export…"), palette.totalCount() > 0});
    list.append({Item::showInDock, QStringLiteral("Show in Color Dock")});
    list.append({Item::divider, {}});
    // The two flags are enabled and destructive, in that order.
    list.append({Item::deletePalette, QStringLiteral("Delete…"), true, true});
    return list;
}

// The lambdas hold plain pointers to state and model, so both must outlive the menu. The palette
// reference is needed only during this call, as the id and the path are copied out of it; the
// hooks are copied into the lambdas that use them.
QMenu* build(const Palette& palette, AppState& state, MainWindowModel& model, const Hooks& hooks,
             QWidget* parent) {
    auto* menu = new QMenu(parent);
    const QUuid id = palette.id;
    AppState* s = &state;
    MainWindowModel* m = &model;
    for (const Entry& entry : entries(palette)) {
        if (entry.item == Item::divider) {
            menu->addSeparator();
            continue;
        }
        std::function<void()> run;
        switch (entry.item) {
        case Item::rename:
            run = [hooks, id] {
                // Calling an empty std::function throws, so a hook left unset makes the item do
                // nothing.
                if (hooks.rename) hooks.rename(id);
            };
            break;
        case Item::newSubPalette:
            run = [hooks, id] {
                if (hooks.newSubPalette) hooks.newSubPalette(id);
            };
            break;
        case Item::addCurrentColor:
            run = [s, id] { addCurrentColor(id, *s); };
            break;
        case Item::reload:
            run = [s, id] { reload(id, *s); };
            break;
        case Item::showInFileManager: {
            // Taken when the menu is built, unlike the palette lookups below, so it shows the file
            // that was linked at that moment.
            const QString path = palette.sourcePath.value_or(QString());
            run = [path] { FileManager::shared().showItem(path); };
            break;
        }
        case Item::unlink:
            run = [s, id] { unlink(id, *s); };
            break;
        case Item::editInGenerator:
            run = [s, m, id] {
                // A palette deleted in the meantime is simply not found, and the choice has no
                // effect.
                if (const auto current = s->library().palette(id)) m->edit(*current);
            };
            break;
        case Item::exportPalette:
            run = [s, m, id] {
                if (const auto current = s->library().palette(id)) m->setExportPalette(*current);
            };
            break;
        case Item::showInDock:
            run = [s, id] { showInDock(id, s->settings()); };
            break;
        case Item::deletePalette:
            run = [s, m, id] {
                if (const auto current = s->library().palette(id))
                    deletePaletteWithConfirmation(*current, *s, *m);
            };
            break;
        case Item::divider:
            break;
        }
        // Shown through ContextMenu, so a modal alert never runs inside the
        // menu's own loop.
        auto* action = new MenuAction(entry.title, std::move(run), menu);
        action->setEnabled(entry.enabled);
        // Decided here and not in entries, because the depth limit needs the library. QMenu hides
        // the tooltips of its actions by default, so they are switched on for the reason to be
        // seen.
        if (entry.item == Item::newSubPalette && !state.library().canAddSubPalette(id)) {
            action->setEnabled(false);
            action->setToolTip(Library::subPaletteDepthMessage());
            menu->setToolTipsVisible(true);
        }
        // Stored as an int; cast it back to Item to find an action without relying on its title.
        action->setData(static_cast<int>(entry.item));
        if (entry.destructive) markDestructive(action);
        menu->addAction(action);
    }
    return menu;
}

QString reloadFailedMessage(const QString& paletteName) {
    return QStringLiteral("Couldn’t reload “") + alertName(paletteName) + QStringLiteral("”");
}

// Tells the two failures apart by checking whether the path exists at the time of the message. The
// first text names just the file, the second gives the full path so the user knows where to put it
// back.
QString reloadFailedInformative(const QString& sourcePath) {
    if (QFileInfo::exists(sourcePath))
        return QStringLiteral("No colors were found in ") + alertName(QFileInfo(sourcePath).fileName()) +
               QStringLiteral(". The palette was left as it was.");
    return QStringLiteral("The file is no longer at ") + sourcePath +
           QStringLiteral(". Move it back, or unlink the palette to keep the colors as they are.");
}

// The palette is fetched before the reload starts so that the alert has a name and path even if it
// is gone when the answer arrives. An id unknown from the start gets the error sound without an
// alert. The callback refers to state, which must live until it has run.
void reload(const QUuid& paletteID, AppState& state) {
    const auto before = state.library().palette(paletteID);
    state.reloadLinkedPalette(paletteID, [&state, before](bool reloaded) {
        if (reloaded) {
            state.sound(Sounds::Event::success);
            return;
        }
        state.sound(Sounds::Event::error);
        if (before) {
            Alert alert;
            alert.message = reloadFailedMessage(before->name);
            alert.informativeText = reloadFailedInformative(before->sourcePath.value_or(QString()));
            Dialogs::shared().runAlert(alert);
        }
    });
}

// Clears the path alone, so the recipe, the note and the sub-palettes stay too.
void unlink(const QUuid& paletteID, AppState& state) {
    state.library().updatePalette(paletteID, QStringLiteral("Edit Palette"), std::nullopt,
                                  [](Palette& palette) { palette.sourcePath.reset(); });
}

// The list is written only when the id is new to it, but the dock is turned on either way, so
// choosing this for a palette already listed brings back a hidden dock.
void showInDock(const QUuid& paletteID, AppSettings& settings) {
    QList<QUuid> ids = settings.dockPaletteIDs();
    if (!ids.contains(paletteID)) {
        ids.append(paletteID);
        settings.setDockPaletteIDs(ids);
    }
    settings.setDockEnabled(true);
}

// Makes the same library call as PalettePage::addCurrentColor, with the arguments in the other
// order. The colour is read when the item is chosen, not when the menu is built.
void addCurrentColor(const QUuid& paletteID, AppState& state) {
    state.library().addSwatch(state.currentColor(), QString(), paletteID);
}

} // namespace tessik::PaletteRowMenu
