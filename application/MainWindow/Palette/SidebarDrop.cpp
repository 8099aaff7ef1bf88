/*
 * Turns dropped data into library changes: dropOnList tries local files first and hands text on to
 * paletteFromTexts, while dropOnRow adds swatches to an existing palette. File imports are only
 * queued, so dropOnList returns before they run.
 */
#include "SidebarDrop.h"

#include "Color/CSSColorParser.h"
#include "MainWindow/MainWindowModel.h"
#include "MainWindow/WindowImport.h"
#include "State/AppState.h"
#include "State/Library.h"

#include <QMimeData>
#include <QPointer>
#include <QTimer>

namespace tessik::SidebarDrop {

bool accepts(const QMimeData& data) {
    return !WindowImport::localFiles(data).isEmpty() || data.hasText();
}

bool dropOnList(const QMimeData& data, AppState& state, MainWindowModel& model) {
    const QStringList files = WindowImport::localFiles(data);
    if (!files.isEmpty()) {
        // The queued calls outlive this function, so each holds its own copy of the file name and
        // a pointer that turns null if the state is destroyed first.
        QPointer<AppState> target(&state);
        for (const QString& file : files)
            QTimer::singleShot(0, &state, [target, file] {
                if (target) target->importPalettes({file});
            });
        return true;
    }
    if (data.hasText()) {
        // The answer is dropped: text that holds no colour still counts as a drop taken.
        paletteFromTexts({data.text()}, state, model);
        return true;
    }
    return false;
}

bool paletteFromTexts(const QStringList& texts, AppState& state, MainWindowModel& model) {
    QList<ColorValue> colors;
    for (const QString& text : texts)
        if (const auto color = CSSColorParser::parse(text)) colors.append(*color);
    // Leaving before the transaction means text without colours creates no empty palette.
    if (colors.isEmpty()) return false;
    Library& library = state.library();
    const QUuid id = library.transaction(QStringLiteral("New Palette"), [&] {
        const Palette palette = library.addPalette(droppedPaletteName, std::nullopt);
        for (const ColorValue& color : colors)
            library.addSwatch(color, QString(), palette.id);
        return palette.id;
    });
    // The route needs the new palette's id, so it is set after the transaction has returned it.
    model.setRoute(MainWindowRoute::palette(id));
    return true;
}

bool dropOnRow(const QUuid& paletteID, const QList<DroppedSwatch>& entries, AppState& state) {
    if (DroppedSwatches::copyInto(state.library(), paletteID, entries) == 0) return false;
    state.sound(Sounds::Event::success);
    return true;
}

} // namespace tessik::SidebarDrop
