#include "MainWindowModel.h"

#include "State/Library.h"
#include "Platform/UserDefaults.h"

#include <algorithm>

namespace tessik {
namespace {
const QString gridZoomKey = QStringLiteral("gridZoom");
}

MainWindowModel::MainWindowModel(UserDefaults& defaults, QObject* parent) : QObject(parent), m_defaults(defaults) {
    const QVariant stored = defaults.object(gridZoomKey);
    if (stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::LongLong) {
        const double zoom = stored.toDouble();
        if (zoom > 0) m_gridZoom = zoom;
    }
}

void MainWindowModel::setRoute(std::optional<MainWindowRoute> route) {
    if (route == m_route) return;
    m_route = route;
    emit routeChanged();
}

void MainWindowModel::setGridZoom(double zoom) {
    m_defaults.setReal(gridZoomKey, zoom);
    if (zoom == m_gridZoom) return;
    m_gridZoom = zoom;
    emit gridZoomChanged();
}

void MainWindowModel::setExportPalette(std::optional<Palette> palette) {
    m_exportPalette = std::move(palette);
    emit exportPaletteChanged();
}

void MainWindowModel::setExtractRequest(std::optional<ExtractRequest> request) {
    m_extractRequest = std::move(request);
    emit extractRequestChanged();
}

std::optional<Palette> MainWindowModel::exportable(const Library& library) const {
    if (!m_route || m_route->kind != MainWindowRoute::Kind::palette) return std::nullopt;
    return library.palette(m_route->paletteID);
}

double MainWindowModel::zoomed(double current, int steps) {
    if (steps == 0) return 1.0;
    int index = 4;
    for (int i = 0; i < 4; ++i) {
        if (zoomSteps[size_t(i)] >= current - 0.001) {
            index = i;
            break;
        }
    }
    const long long target = std::clamp<long long>(static_cast<long long>(index) + steps, 0, 4);
    return zoomSteps[size_t(target)];
}

} // namespace tessik
