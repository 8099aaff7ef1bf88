#include "Pages.h"

#include "MainWindow/Generators/DesignSystemPage.h"
#include "MainWindow/Generators/ScaleGeneratorPage.h"
#include "MainWindow/History/HistoryView.h"
#include "MainWindow/MainWindowModel.h"
#include "MainWindow/Palette/PalettePage.h"
#include "State/AppState.h"
#include "State/Library.h"

#include "Views/IconView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tessik::Pages {
namespace {

QWidget* notFound(QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("page.paletteNotFound"));
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    auto* icon = new IconView(Icon::library, 40, page);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto* label = new QLabel(paletteNotFound, page);
    label->setAlignment(Qt::AlignCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(label);
    layout->addStretch();
    return page;
}

} // namespace

Key keyFor(const std::optional<MainWindowRoute>& route, AppState& state) {
    Key key{route, true};
    if (route && route->kind == MainWindowRoute::Kind::palette)
        key.found = state.library().palette(route->paletteID).has_value();
    return key;
}

QWidget* make(const Key& key, AppState& state, MainWindowModel& model, QWidget* parent) {
    if (!key.route) return new HistoryView(state, model, parent);
    switch (key.route->kind) {
    case MainWindowRoute::Kind::history:
        return new HistoryView(state, model, parent);
    case MainWindowRoute::Kind::palette: {
        const auto palette = state.library().palette(key.route->paletteID);
        if (!key.found || !palette) return notFound(parent);
        return new PaletteView(state, model, palette->id, parent);
    }
    case MainWindowRoute::Kind::scale:
        return new ScaleGeneratorPage(state, model, parent);
    case MainWindowRoute::Kind::system:
        return new DesignSystemPage(state, model, parent);
    }
    return new HistoryView(state, model, parent);
}

QString windowTitle(const std::optional<MainWindowRoute>& route) {
    if (route && route->kind == MainWindowRoute::Kind::scale) return QStringLiteral("Scale");
    if (route && route->kind == MainWindowRoute::Kind::system) return QStringLiteral("Design System");
    return QStringLiteral("Tessik");
}

} // namespace tessik::Pages
