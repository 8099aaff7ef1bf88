#pragma once

// When the inspector column is shown and what it shows, decided from the
// route, the selection and the library alone.

#include "Palettes/Palette.h"
#include "State/MainWindowRoute.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>
#include <utility>

namespace tessik {

class Library;

namespace InspectorRules {

inline constexpr int inspectorWidth = 340;
inline constexpr int detailWidthNeeded = 700;

// Palette pages and the recent picks have an inspector (and a layout).
bool routeHasInspector(const std::optional<MainWindowRoute>& route);
// Where the inspector shows: beside the page where the detail column is wide
// enough, over the page's trailing side where it is not but the user called
// it there (`overPage`), else nowhere. The width does not change what the
// user asked for (`inspectorShown`), only where it fits.
enum class Placement { hidden, beside, overPage };
Placement placement(int detailWidth, const std::optional<MainWindowRoute>& route, bool inspectorShown,
                    bool overPage);

struct Content {
    enum class Kind {
        multiSelection,     // `swatches` from the palette (or the history)
        swatch,             // `swatches` holds the one swatch, `paletteID` the palette that holds it
        historyEntry,       // `swatches` holds the selected pick
        noPaletteSelection, // empty state of a palette page
        noHistorySelection, // empty state of the recent picks
        generator,          // the generator pages have nothing to inspect
    };
    Kind kind = Kind::noHistorySelection;
    QList<Swatch> swatches;
    QUuid paletteID;
    bool fromHistory = false;
};

inline const QString noColorTitle = QStringLiteral("No color selected");
inline const QString noPaletteSelectionText =
    QStringLiteral("Select a color in the palette to see its formats, its contrast and its nearest matches. "
                   "Shift-click selects several.");
inline const QString noHistorySelectionText = QStringLiteral(
    "Select one of your recent picks to see its formats, its contrast, and which palettes it’s in.");
inline const QString generatorText =
    QStringLiteral("Nothing to inspect here. The generator's own controls are in the middle.");

Content content(const std::optional<MainWindowRoute>& route, const QSet<QUuid>& selection,
                const Library& library);

// The one selected swatch among the palette's own swatches, then those of its
// direct sub-palettes (not deeper), with the id of the palette holding it.
std::optional<std::pair<Swatch, QUuid>> selected(const QUuid& paletteID, const QSet<QUuid>& selection,
                                                 const Library& library);

} // namespace InspectorRules
} // namespace tessik
