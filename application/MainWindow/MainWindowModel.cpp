/*
 * Holds the library window's state and tells listeners when it changes. Setters compare first,
 * store a differing value and then emit, so a directly connected slot runs inside the setter and
 * already reads the new value. The constructor restores tile zoom and layout from the user
 * defaults, and their setters write them back. On top of the plain fields sit the inspector's two
 * flags, whose meaning depends on whether its column fits, and the generator inputs, which edit()
 * fills from a recipe and exportable() turns back into a palette.
 */
#include "MainWindowModel.h"

#include "MainWindow/InspectorRules.h"
#include "Palettes/DesignSystemGenerator.h"
#include "Platform/UserDefaults.h"
#include "State/Library.h"
#include "State/ScaleRules.h"

#include <algorithm>
#include <cmath>

namespace tessik {
namespace {
const QString gridZoomKey = QStringLiteral("gridZoom");
const QString swatchLayoutKey = QStringLiteral("swatchLayout");

// Stores the value and says whether it differed.
template <class T> bool assign(T& field, const T& value) {
    // Stopping at an equal value also ends feedback loops: a listener that sets the same value
    // again causes no second signal.
    if (field == value) return false;
    field = value;
    return true;
}

// Two empty requests count as the same, an empty and a filled one never do. Contents other than
// the id are not compared.
bool sameRequest(const std::optional<ExtractRequest>& a, const std::optional<ExtractRequest>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || a->id == b->id;
}
} // namespace

// The returned text is what gets stored. The constructor recognises only "list", and any other
// stored text leaves the grid.
QString toRawValue(SwatchLayout layout) {
    return layout == SwatchLayout::list ? QStringLiteral("list") : QStringLiteral("grid");
}

MainWindowModel::MainWindowModel(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults) {
    // A zoom that is not a positive finite number would reach the tile size
    // arithmetic (and integer conversions) as is: such a value reads as 1.0.
    const QVariant stored = defaults.object(gridZoomKey);
    // A value stored as another type, such as text, is ignored and the zoom stays 1.0.
    if (stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::LongLong) {
        const double zoom = stored.toDouble();
        if (std::isfinite(zoom) && zoom > 0) m_gridZoom = zoom;
    }
    if (defaults.string(swatchLayoutKey) == QStringLiteral("list")) m_swatchLayout = SwatchLayout::list;
}

void MainWindowModel::setRoute(std::optional<MainWindowRoute> route) {
    if (!assign(m_route, route)) return;
    // Runs once the new route is stored but before routeChanged, so page listeners find the flag
    // already settled.
    if (!InspectorRules::routeHasInspector(m_route)) setInspectorOverPage(false);
    emit routeChanged();
}

void MainWindowModel::setSelectedSwatchIDs(const QSet<QUuid>& ids) {
    if (assign(m_selectedSwatchIDs, ids)) emit selectedSwatchIDsChanged();
}

void MainWindowModel::setSelectionAnchor(std::optional<QUuid> anchor) {
    if (assign(m_selectionAnchor, anchor)) emit selectionAnchorChanged();
}

void MainWindowModel::setInspectorShown(bool shown) {
    if (assign(m_inspectorShown, shown)) emit inspectorShownChanged();
}

void MainWindowModel::setInspectorOverPage(bool over) {
    if (assign(m_inspectorOverPage, over)) emit inspectorOverPageChanged();
}

// The fit is stored before the flag is cleared because clearing it emits a signal, and
// DetailColumn answers by calling this again. That nested call finds the flag already false and
// emits nothing. No longer fitting leaves the flag alone.
void MainWindowModel::setInspectorFits(bool fits) {
    m_inspectorFits = fits;
    if (fits) setInspectorOverPage(false);
}

void MainWindowModel::toggleInspector() {
    if (m_inspectorFits) {
        setInspectorShown(!m_inspectorShown);
    } else if (m_inspectorShown && m_inspectorOverPage) {
        // Only the flag over the page is cleared. The inspector still counts as shown, so it
        // returns beside the page once the column fits.
        setInspectorOverPage(false);
    } else {
        setInspectorShown(true);
        setInspectorOverPage(true);
    }
}

bool MainWindowModel::callInspector() {
    setInspectorShown(true);
    // False tells the caller there is nothing to send away afterwards: the inspector sits beside
    // the page or was already over it.
    if (m_inspectorFits || m_inspectorOverPage) return false;
    setInspectorOverPage(true);
    return true;
}

void MainWindowModel::setColumns(ColumnVisibility columns) {
    if (assign(m_columns, columns)) emit columnsChanged();
}

void MainWindowModel::setGridZoom(double zoom) {
    // Written before the comparison, so the defaults receive the value even when the field already
    // holds it.
    m_defaults.setReal(gridZoomKey, zoom);
    if (assign(m_gridZoom, zoom)) emit gridZoomChanged();
}

void MainWindowModel::setSwatchLayout(SwatchLayout layout) {
    m_defaults.setText(swatchLayoutKey, toRawValue(layout));
    if (assign(m_swatchLayout, layout)) emit swatchLayoutChanged();
}

void MainWindowModel::setGeneratorBase(const ColorValue& color) {
    if (assign(m_generatorBase, color)) emit generatorBaseChanged();
}

void MainWindowModel::setGeneratorSteps(int steps) {
    // Clamped before the comparison: with 12 stored, asking for 20 gives 12 again and emits
    // nothing.
    if (assign(m_generatorSteps, std::clamp(steps, minimumSteps, maximumSteps))) emit generatorStepsChanged();
}

void MainWindowModel::setGeneratorName(const QString& name) {
    if (assign(m_generatorName, name)) emit generatorNameChanged();
}

void MainWindowModel::setGeneratorRange(ScaleRange range) {
    if (assign(m_generatorRange, range)) emit generatorRangeChanged();
}

void MainWindowModel::setSystemSeeds(const std::vector<ColorValue>& seeds) {
    if (assign(m_systemSeeds, seeds)) emit systemSeedsChanged();
}

void MainWindowModel::setSystemHueCount(int count) {
    if (assign(m_systemHueCount, count)) emit systemHueCountChanged();
}

void MainWindowModel::setSystemCurve(DesignSystemGenerator::Curve curve) {
    if (assign(m_systemCurve, curve)) emit systemCurveChanged();
}

void MainWindowModel::setSystemRange(ScaleRange range) {
    if (assign(m_systemRange, range)) emit systemRangeChanged();
}

void MainWindowModel::setSystemSteps(DesignSystemGenerator::StepNaming steps) {
    if (assign(m_systemSteps, steps)) emit systemStepsChanged();
}

void MainWindowModel::setSystemNeutrals(bool neutrals) {
    if (assign(m_systemNeutrals, neutrals)) emit systemNeutralsChanged();
}

void MainWindowModel::setSystemGamut(DesignSystemGenerator::Gamut gamut) {
    if (assign(m_systemGamut, gamut)) emit systemGamutChanged();
}

void MainWindowModel::setSystemName(const QString& name) {
    if (assign(m_systemName, name)) emit systemNameChanged();
}

// Changing the generator's inputs does not touch this id; it stays until set again or cleared.
void MainWindowModel::setScaleSourceID(std::optional<QUuid> id) {
    if (assign(m_scaleSourceID, id)) emit scaleSourceIDChanged();
}

void MainWindowModel::setSystemSourceID(std::optional<QUuid> id) {
    if (assign(m_systemSourceID, id)) emit systemSourceIDChanged();
}

void MainWindowModel::setExportPalette(const std::optional<Palette>& palette) {
    // Compared as a whole palette, so asking again for an unchanged one signals only if the field
    // was cleared in between.
    if (assign(m_exportPalette, palette)) emit exportPaletteChanged();
}

void MainWindowModel::setExtractRequest(const std::optional<ExtractRequest>& request) {
    if (sameRequest(m_extractRequest, request)) return;
    m_extractRequest = request;
    emit extractRequestChanged();
}

void MainWindowModel::setRenameRequest(const std::optional<QUuid>& id) {
    // Whoever takes the request must clear it, or a second request for the same palette would go
    // unnoticed.
    if (m_renameRequest == id) return;
    m_renameRequest = id;
    emit renameRequestChanged();
}

void MainWindowModel::setSwatchRenameRequest(const std::optional<QUuid>& id) {
    if (m_swatchRenameRequest == id) return;
    m_swatchRenameRequest = id;
    emit swatchRenameRequestChanged();
}

DesignSystemGenerator::Spec MainWindowModel::systemSpec() const {
    // The Spec constructor clamps the hue count into 1...24.
    return DesignSystemGenerator::Spec(m_systemSeeds, m_systemHueCount, m_systemCurve, m_systemSteps,
                                       m_systemNeutrals, m_systemGamut, m_systemRange);
}

std::optional<Palette> MainWindowModel::exportable(const Library& library) const {
    if (!m_route) return std::nullopt;
    switch (m_route->kind) {
    case MainWindowRoute::Kind::palette:
        return library.palette(m_route->paletteID);
    case MainWindowRoute::Kind::history:
        return std::nullopt;
    case MainWindowRoute::Kind::scale:
        // Built from the current inputs on each call; nothing is looked up in the library.
        return ScaleRules::scalePalette(m_generatorBase, m_generatorSteps, m_generatorRange, m_generatorName);
    case MainWindowRoute::Kind::system:
        return DesignSystemGenerator::palette(systemSpec(),
                                              ScaleRules::systemName(m_systemName, m_systemSeeds));
    }
    return std::nullopt;
}

// Each setter emits on its own, so listeners briefly see old and new inputs mixed. The route comes
// last, so a generator page made for it starts with the complete set. A recipe of neither kind
// changes nothing.
void MainWindowModel::edit(const Palette& palette) {
    if (!palette.recipe) return;
    if (const auto* spec = std::get_if<DesignSystemGenerator::Spec>(&palette.recipe->value)) {
        setSystemSeeds(spec->seeds);
        setSystemHueCount(spec->hueCount);
        setSystemCurve(spec->curve);
        setSystemRange(spec->range);
        setSystemSteps(spec->steps);
        setSystemNeutrals(spec->neutrals);
        setSystemGamut(spec->gamut);
        setSystemName(palette.name);
        setSystemSourceID(palette.id);
        setRoute(MainWindowRoute::system());
    } else if (const auto* scale = std::get_if<PaletteRecipe::ScaleRecipe>(&palette.recipe->value)) {
        setGeneratorBase(scale->base);
        setGeneratorSteps(scale->steps);
        // A recipe that carries no range is reopened with the full one.
        setGeneratorRange(scale->range.value_or(ScaleRange::full));
        setGeneratorName(palette.name);
        setScaleSourceID(palette.id);
        setRoute(MainWindowRoute::scale());
    }
}

double MainWindowModel::zoomed(double current, int steps) {
    if (steps == 0) return 1.0;
    const int last = int(zoomSteps.size()) - 1;
    // Stands when the current zoom lies above the other steps, so 2.0 counts as the last step.
    int index = last;
    for (int i = 0; i < last; ++i) {
        // Finds the first step not below the current zoom; the tolerance lets a tiny rounding
        // excess still match its step. From 0.9 the match is 1.0, so one step down gives 0.8 and
        // one up gives 1.25.
        if (zoomSteps[size_t(i)] >= current - 0.001) {
            index = i;
            break;
        }
    }
    // Added in the wider type so a huge step count cannot overflow before it is clamped to the
    // table's ends.
    const long long target = std::clamp<long long>(static_cast<long long>(index) + steps, 0, last);
    return zoomSteps[size_t(target)];
}

} // namespace tessik
