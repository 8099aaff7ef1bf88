/*
 * Fills a context menu for a fixed list of swatches, wording each title for one or several.
 * Building the menu changes nothing: the work sits in handlers that create a SwatchActions when an
 * item is chosen. The source decides between Remove and Delete and whether moving is offered, and
 * a single swatch gets extra items of its own.
 */
#include "MainWindow/Swatches/SwatchSelectionMenu.h"

#include "Views/DestructiveMenuStyle.h"

#include "Formats/ColorFormat.h"
#include "MainWindow/MainWindowModel.h"
#include "MainWindow/Swatches/PaletteTargetMenu.h"
#include "MainWindow/Swatches/SwatchActions.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/MenuAction.h"
#include "Views/ScrollingMenuList.h"
#include "Views/TextElision.h"

#include <QMenu>

namespace tessik::SwatchSelectionMenu {

QString deleteTitle(const SwatchSource& source, qsizetype count) {
    const QString verb = source.isHistory() ? QStringLiteral("Remove") : QStringLiteral("Delete");
    if (count == 1) return verb + QStringLiteral("…");
    return verb + QLatin1Char(' ') + QString::number(count) + QStringLiteral("…");
}

void build(QMenu& menu, AppState& state, MainWindowModel& model, const QList<Swatch>& swatches,
           const SwatchSource& source) {
    const qsizetype n = swatches.size();
    const QString count = QString::number(n);
    // Each item makes its own actions value when chosen, so it acts on the
    // library as it is then.
    const auto actions = [&state, &model, swatches, source] {
        // The swatches and source are captured by copy, so the handlers keep the targets after
        // build returns. The state and model are captured by reference.
        return SwatchActions(state, model, swatches, source);
    };
    // Returns the action so that the caller can go on to style it, as the delete item at the end
    // needs.
    const auto item = [&menu](const QString& title, std::function<void()> handler) {
        auto* action = new MenuAction(title, std::move(handler), &menu);
        menu.addAction(action);
        return action;
    };

    // Looked up once and captured by the handler, so the item copies in the format its title names
    // even if the default changes while the menu is open.
    const ColorFormat defaultFormat = state.library().format(state.settings().defaultFormatID());
    item(n == 1 ? QStringLiteral("Copy ") + defaultFormat.name
                : QStringLiteral("Copy ") + count + QStringLiteral(" colors as ") + defaultFormat.name,
         [actions, defaultFormat] { actions().copy(defaultFormat); });

    QMenu* copyAs = menu.addMenu(QStringLiteral("Copy as…"));
    // A copy of the built-in formats, so appending the custom ones after them leaves the built-in
    // list alone.
    std::vector<ColorFormat> formats = ColorFormat::builtIn();
    const std::vector<ColorFormat>& custom = state.library().customFormats();
    formats.insert(formats.end(), custom.begin(), custom.end());
    // Only the title is passed through menuName; the handler holds its own copy of the full
    // format, as this vector is gone when the item is chosen.
    for (const ColorFormat& format : formats)
        copyAs->addAction(new MenuAction(
            TextElision::menuName(format.name, copyAs->font()), [actions, format] { actions().copy(format); },
            copyAs));
    ScrollingMenuList::install(copyAs); // many custom formats: half a screen, scrolling
    menu.addSeparator();

    if (n == 1) {
        // Reached with exactly one swatch, so first() has an element; an empty list skips this
        // block.
        const Swatch swatch = swatches.first();
        item(QStringLiteral("Generate scale"),
             [&model, swatch] { SwatchActions::generateScale(model, swatch); });
        // Duplicate appears only when an owner is found. The handler copies the owner's value
        // because the optional ends with this statement.
        if (const auto owner = SwatchActions::owner(state, source, swatch.id))
            item(QStringLiteral("Duplicate"),
                 [&state, owner = *owner, id = swatch.id] { SwatchActions::duplicate(state, owner, id); });
        menu.addSeparator();
    }

    addPaletteTargetMenu(menu,
                         n == 1 ? QStringLiteral("Add to palette")
                                : QStringLiteral("Add ") + count + QStringLiteral(" colors to palette"),
                         state.library(), source, [actions](const QUuid& id) { actions().add(id); });
    // Recent picks belong to no palette they could be moved out of, so they can only be added.
    if (!source.isHistory())
        addPaletteTargetMenu(menu,
                             n == 1 ? QStringLiteral("Move to palette")
                                    : QStringLiteral("Move ") + count + QStringLiteral(" colors to palette"),
                             state.library(), source, [actions](const QUuid& id) { actions().move(id); });
    item(n == 1 ? QStringLiteral("New palette from color")
                : QStringLiteral("New palette from ") + count + QStringLiteral(" colors"),
         [&state, actions] {
             // The transaction puts what newPalette changes under one name.
             state.library().transaction(QStringLiteral("New Palette"), [&] { actions().newPalette(); });
         });
    menu.addSeparator();

    // Marked so menus draw it as destructive.
    markDestructive(item(deleteTitle(source, n), [actions] { actions().delete_(); }));
}

} // namespace tessik::SwatchSelectionMenu
