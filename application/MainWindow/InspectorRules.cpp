/*
 * Decides, without touching any widget, where the inspector goes and what it holds. content()
 * first picks the kind of page from the route, then keeps only the selected ids found on that
 * page, and the number left decides between an empty state, a single colour and a multi-selection.
 * For a single colour on a palette page it relies on selected() to find the palette that really
 * holds it.
 */
#include "InspectorRules.h"

#include "State/Library.h"

namespace tessik::InspectorRules {

bool routeHasInspector(const std::optional<MainWindowRoute>& route) {
    return route &&
           (route->kind == MainWindowRoute::Kind::palette || route->kind == MainWindowRoute::Kind::history);
}

Placement placement(int detailWidth, const std::optional<MainWindowRoute>& route, bool inspectorShown,
                    bool overPage) {
    if (!routeHasInspector(route) || !inspectorShown) return Placement::hidden;
    // The needed width itself still fits: at 700 the inspector is beside the page, at 699 it shows
    // only if called over it.
    if (detailWidth >= detailWidthNeeded) return Placement::beside;
    return overPage ? Placement::overPage : Placement::hidden;
}

std::optional<std::pair<Swatch, QUuid>> selected(const QUuid& paletteID, const QSet<QUuid>& selection,
                                                 const Library& library) {
    if (selection.size() != 1) return std::nullopt;
    const auto palette = library.palette(paletteID);
    if (!palette) return std::nullopt;
    const QUuid id = *selection.begin();
    // The palette's own swatches come first, so an id found both here and in a sub-palette is
    // reported with this palette's id.
    for (const Swatch& swatch : palette->swatches)
        if (swatch.id == id) return std::pair{swatch, palette->id};
    for (const Palette& child : palette->children)
        for (const Swatch& swatch : child.swatches)
            if (swatch.id == id) return std::pair{swatch, child.id};
    return std::nullopt;
}

Content content(const std::optional<MainWindowRoute>& route, const QSet<QUuid>& selection,
                const Library& library) {
    Content result;
    if (route &&
        (route->kind == MainWindowRoute::Kind::scale || route->kind == MainWindowRoute::Kind::system)) {
        result.kind = Content::Kind::generator;
        return result;
    }
    // Only the selected ids that the shown page still holds count: a
    // selection left behind by another page (or by swatches that went) is no
    // multi-selection, and acting on it would act on nothing.
    if (route && route->kind == MainWindowRoute::Kind::palette) {
        const auto palette = library.palette(route->paletteID);
        QList<Swatch> shown;
        // Read in place: the page may hold 200,000 colours, and nothing
        // selected needs no look at them.
        if (palette && !selection.isEmpty())
            for (const Swatch& swatch : palette->sharedSwatches())
                if (selection.contains(swatch.id)) shown.append(swatch);
        // Three selected ids of which the page holds two give a multi-selection of two; if it
        // holds one, that one is inspected as a single swatch. The list follows the page's order,
        // not the unordered selection.
        if (shown.size() >= 2) {
            result.kind = Content::Kind::multiSelection;
            result.paletteID = route->paletteID;
            result.swatches = shown;
            return result;
        }
        // Narrowed to the one id on the page, since selected() gives nothing for any other count.
        // A swatch of a sub-palette comes back with the sub-palette's id, not the route's. An
        // empty set, as with a palette that no longer exists, ends in the empty state.
        const QSet<QUuid> onPage = shown.isEmpty() ? QSet<QUuid>{} : QSet<QUuid>{shown.first().id};
        if (const auto found = selected(route->paletteID, onPage, library)) {
            result.kind = Content::Kind::swatch;
            result.swatches = {found->first};
            result.paletteID = found->second;
            return result;
        }
        result.kind = Content::Kind::noPaletteSelection;
        return result;
    }
    // No route and the recent picks.
    QList<Swatch> shown;
    for (const Swatch& entry : library.history().entries)
        if (selection.contains(entry.id)) shown.append(entry);
    if (shown.size() >= 2) {
        result.kind = Content::Kind::multiSelection;
        // Tells the multi-selection's source apart from a palette; a single pick needs no flag, as
        // its kind already says so.
        result.fromHistory = true;
        result.swatches = shown;
        return result;
    }
    if (shown.size() == 1) {
        result.kind = Content::Kind::historyEntry;
        result.swatches = shown;
        return result;
    }
    result.kind = Content::Kind::noHistorySelection;
    return result;
}

} // namespace tessik::InspectorRules
