/*
 * Asks for confirmation, deletes the palette in one library transaction, then moves the window to
 * the history page if it was showing that palette or a direct child. Declining the dialog leaves
 * library and route untouched.
 */
#include "PaletteDeletion.h"

#include "MainWindow/MainWindowModel.h"
#include "Platform/ConfirmDestructive.h"
#include "Platform/Dialogs.h"
#include "State/AppState.h"
#include "State/Library.h"

namespace tessik {

void deletePaletteWithConfirmation(const Palette& palette, AppState& state, MainWindowModel& model) {
    const QString title = QStringLiteral("Delete “") + alertName(palette.name) + QStringLiteral("”?");
    const QString message = QStringLiteral("This palette and its ") +
                            QString::number(palette.allSwatches().size()) +
                            QStringLiteral(" colors will be deleted. You can undo this with Ctrl+Z.");
    if (!confirmDestructive(title, message, QStringLiteral("Delete"))) return;

    // Decided before the deletion, while the palette and its children can still be read; the route
    // itself changes only once the deletion is done.
    bool leave = false;
    if (const auto route = model.route(); route && route->kind == MainWindowRoute::Kind::palette) {
        leave = route->paletteID == palette.id;
        for (const Palette& child : palette.children)
            leave = leave || route->paletteID == child.id;
    }

    Library& library = state.library();
    // Reporting success for a palette that is no longer there would be a lie.
    if (!library.palette(palette.id)) return;
    library.transaction(QStringLiteral("Delete Palette"), std::nullopt,
                        [&] { library.deletePalette(palette.id); });
    // Reached only when the palette was still in the library after the dialog closed.
    state.sound(Sounds::Event::delete_);
    if (leave) model.setRoute(MainWindowRoute::history());
}

} // namespace tessik
