#pragma once

// The one state object of the library window: the page shown, the selection,
// which columns are shown, the tile zoom and layout, the inputs of the two
// generator pages and the two sheet requests. Every field has its own change
// signal; assigning an equal value notifies nobody. Only "gridZoom" and
// "swatchLayout" are kept between runs. Main thread only.

#include "Color/ColorValue.h"
#include "Palettes/DesignSystemSpec.h"
#include "Palettes/Palette.h"
#include "Palettes/ScaleRange.h"
#include "State/ExtractRequest.h"
#include "State/MainWindowRoute.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <array>
#include <optional>
#include <vector>

namespace tessik {

class Library;
class UserDefaults;

enum class SwatchLayout { grid, list };
QString toRawValue(SwatchLayout layout);

// Whether the window's sidebar column is shown.
enum class ColumnVisibility { all, detailOnly };

class MainWindowModel : public QObject {
    Q_OBJECT
public:
    static constexpr std::array<double, 5> zoomSteps{0.6, 0.8, 1.0, 1.25, 1.5};
    static constexpr int minimumSteps = 3;
    static constexpr int maximumSteps = 12;

    explicit MainWindowModel(UserDefaults& defaults, QObject* parent = nullptr);

    std::optional<MainWindowRoute> route() const { return m_route; }
    void setRoute(std::optional<MainWindowRoute> route);
    const QSet<QUuid>& selectedSwatchIDs() const { return m_selectedSwatchIDs; }
    void setSelectedSwatchIDs(const QSet<QUuid>& ids);
    std::optional<QUuid> selectionAnchor() const { return m_selectionAnchor; }
    void setSelectionAnchor(std::optional<QUuid> anchor);
    bool inspectorShown() const { return m_inspectorShown; }
    void setInspectorShown(bool shown);
    // Where the inspector column does not fit beside the page, the user can
    // still call it up (its toolbar button, F2 on a swatch): it then lies
    // over the page's trailing side until sent away, until the column fits
    // beside the page again or for a page without an inspector. Not kept.
    bool inspectorOverPage() const { return m_inspectorOverPage; }
    void setInspectorOverPage(bool over);
    // Whether the inspector column fits beside the page, as the window last
    // told (true until it does). Fitting ends the inspector over the page.
    void setInspectorFits(bool fits);
    // The toolbar's inspector button: where the column fits it shows or
    // hides it; elsewhere it calls the inspector over the page or sends it away.
    void toggleInspector();
    // Shows the inspector for work on a swatch (F2's rename): true when it
    // was called over the page for that alone, to be sent away after it.
    bool callInspector();
    ColumnVisibility columns() const { return m_columns; }
    void setColumns(ColumnVisibility columns);

    double gridZoom() const { return m_gridZoom; }
    void setGridZoom(double zoom); // written to the user defaults every time
    SwatchLayout swatchLayout() const { return m_swatchLayout; }
    void setSwatchLayout(SwatchLayout layout); // written to the user defaults every time

    const ColorValue& generatorBase() const { return m_generatorBase; }
    void setGeneratorBase(const ColorValue& color);
    int generatorSteps() const { return m_generatorSteps; }
    void setGeneratorSteps(int steps); // kept within 3...12
    const QString& generatorName() const { return m_generatorName; }
    void setGeneratorName(const QString& name);
    ScaleRange generatorRange() const { return m_generatorRange; }
    void setGeneratorRange(ScaleRange range);

    const std::vector<ColorValue>& systemSeeds() const { return m_systemSeeds; }
    void setSystemSeeds(const std::vector<ColorValue>& seeds);
    int systemHueCount() const { return m_systemHueCount; } // not clamped; systemSpec() is
    void setSystemHueCount(int count);
    DesignSystemGenerator::Curve systemCurveForTesting() const { return m_systemCurve; }
    void setSystemCurve(DesignSystemGenerator::Curve curve);
    ScaleRange systemRange() const { return m_systemRange; }
    void setSystemRange(ScaleRange range);
    DesignSystemGenerator::StepNaming systemSteps() const { return m_systemSteps; }
    void setSystemSteps(DesignSystemGenerator::StepNaming steps);
    bool systemNeutrals() const { return m_systemNeutrals; }
    void setSystemNeutrals(bool neutrals);
    DesignSystemGenerator::Gamut systemGamut() const { return m_systemGamut; }
    void setSystemGamut(DesignSystemGenerator::Gamut gamut);
    const QString& systemName() const { return m_systemName; }
    void setSystemName(const QString& name);

    std::optional<QUuid> scaleSourceID() const { return m_scaleSourceID; }
    void setScaleSourceID(std::optional<QUuid> id);
    std::optional<QUuid> systemSourceID() const { return m_systemSourceID; }
    void setSystemSourceID(std::optional<QUuid> id);

    const std::optional<Palette>& exportPalette() const { return m_exportPalette; }
    void setExportPalette(const std::optional<Palette>& palette);
    // Requests are told apart by their id: a new request replaces a pending one.
    const std::optional<ExtractRequest>& extractRequest() const { return m_extractRequest; }
    void setExtractRequest(const std::optional<ExtractRequest>& request);
    // A palette whose sidebar row should open its name field, as a command
    // from outside the window asks (the menu's "New Palette"); the sidebar
    // takes it, now or when it is built, and clears it.
    const std::optional<QUuid>& renameRequest() const { return m_renameRequest; }
    void setRenameRequest(const std::optional<QUuid>& id);
    // A palette swatch whose name the inspector should open for typing (F2
    // on the selected swatch); the inspector takes it and clears it.
    const std::optional<QUuid>& swatchRenameRequest() const { return m_swatchRenameRequest; }
    void setSwatchRenameRequest(const std::optional<QUuid>& id);

    // The design system the generator page shows, hue count clamped to 1...24.
    DesignSystemGenerator::Spec systemSpec() const;

    // The palette the export command means on the shown page: the routed
    // palette (none once it is gone), the current scale or design system;
    // none on the recent picks and without a route.
    std::optional<Palette> exportable(const Library& library) const;

    // Reopens a generated palette in the generator that made it; a palette
    // without recipe changes nothing.
    void edit(const Palette& palette);

    // The zoom after moving `steps` along zoomSteps from `current`; 0 resets to 1.0.
    static double zoomed(double current, int steps);

signals:
    void routeChanged();
    void selectedSwatchIDsChanged();
    void selectionAnchorChanged();
    void inspectorShownChanged();
    void inspectorOverPageChanged();
    void columnsChanged();
    void gridZoomChanged();
    void swatchLayoutChanged();
    void generatorBaseChanged();
    void generatorStepsChanged();
    void generatorNameChanged();
    void generatorRangeChanged();
    void systemSeedsChanged();
    void systemHueCountChanged();
    void systemCurveChanged();
    void systemRangeChanged();
    void systemStepsChanged();
    void systemNeutralsChanged();
    void systemGamutChanged();
    void systemNameChanged();
    void scaleSourceIDChanged();
    void systemSourceIDChanged();
    void exportPaletteChanged();
    void extractRequestChanged();
    void renameRequestChanged();
    void swatchRenameRequestChanged();

private:
    UserDefaults& m_defaults;

    std::optional<MainWindowRoute> m_route = MainWindowRoute::history();
    QSet<QUuid> m_selectedSwatchIDs;
    std::optional<QUuid> m_selectionAnchor;
    bool m_inspectorShown = true;
    bool m_inspectorOverPage = false;
    bool m_inspectorFits = true;
    ColumnVisibility m_columns = ColumnVisibility::all;
    double m_gridZoom = 1.0;
    SwatchLayout m_swatchLayout = SwatchLayout::grid;
    ColorValue m_generatorBase = ColorValue::sRGB8(13, 117, 238, 1);
    int m_generatorSteps = 11;
    QString m_generatorName;
    std::vector<ColorValue> m_systemSeeds{ColorValue::sRGB8(13, 117, 238, 1)};
    int m_systemHueCount = 12;
    DesignSystemGenerator::Curve m_systemCurve = DesignSystemGenerator::Curve::sevranta;
    ScaleRange m_systemRange = ScaleRange::full;
    ScaleRange m_generatorRange = ScaleRange::full;
    DesignSystemGenerator::StepNaming m_systemSteps = DesignSystemGenerator::StepNaming::tailwind;
    bool m_systemNeutrals = true;
    DesignSystemGenerator::Gamut m_systemGamut = DesignSystemGenerator::Gamut::sRGB;
    QString m_systemName;
    std::optional<QUuid> m_scaleSourceID;
    std::optional<QUuid> m_systemSourceID;
    std::optional<Palette> m_exportPalette;
    std::optional<ExtractRequest> m_extractRequest;
    std::optional<QUuid> m_renameRequest;
    std::optional<QUuid> m_swatchRenameRequest;
};

} // namespace tessik
