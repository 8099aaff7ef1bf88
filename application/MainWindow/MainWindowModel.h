#pragma once

// The main window's model: the shown page, the grid zoom and the sheets it
// presents. The full library window builds on this.

#include "State/ExtractRequest.h"
#include "State/MainWindowRoute.h"
#include "Palettes/Palette.h"

#include <QObject>
#include <array>
#include <optional>

namespace tessik {

class Library;
class UserDefaults;

class MainWindowModel : public QObject {
    Q_OBJECT
public:
    static constexpr std::array<double, 5> zoomSteps{0.6, 0.8, 1.0, 1.25, 1.5};

    explicit MainWindowModel(UserDefaults& defaults, QObject* parent = nullptr);

    std::optional<MainWindowRoute> route() const { return m_route; }
    void setRoute(std::optional<MainWindowRoute> route);

    double gridZoom() const { return m_gridZoom; }
    void setGridZoom(double zoom); // written to the user defaults

    std::optional<Palette> exportPalette() const { return m_exportPalette; }
    void setExportPalette(std::optional<Palette> palette);

    std::optional<ExtractRequest> extractRequest() const { return m_extractRequest; }
    void setExtractRequest(std::optional<ExtractRequest> request);

    // The palette the shown page can export: the palette of a palette page
    // (none once it is gone); none elsewhere until the generator pages exist.
    std::optional<Palette> exportable(const Library& library) const;

    // The zoom after moving `steps` along zoomSteps from `current`; 0 resets to 1.0.
    static double zoomed(double current, int steps);

signals:
    void routeChanged();
    void gridZoomChanged();
    void exportPaletteChanged();
    void extractRequestChanged();

private:
    UserDefaults& m_defaults;
    std::optional<MainWindowRoute> m_route = MainWindowRoute::history();
    double m_gridZoom = 1.0;
    std::optional<Palette> m_exportPalette;
    std::optional<ExtractRequest> m_extractRequest;
};

} // namespace tessik
