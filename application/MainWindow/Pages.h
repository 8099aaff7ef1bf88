#pragma once

// One page per route, made in one place.

#include "State/MainWindowRoute.h"

#include <QString>
#include <optional>

class QWidget;

namespace tessik {

class AppState;
class MainWindowModel;

namespace Pages {

// What decides which page is shown: the route and, for a palette route,
// whether the palette exists. A new page is made only when this changes.
struct Key {
    std::optional<MainWindowRoute> route;
    bool found = true;
    bool operator==(const Key&) const = default;
};

Key keyFor(const std::optional<MainWindowRoute>& route, AppState& state);
QWidget* make(const Key& key, AppState& state, MainWindowModel& model, QWidget* parent);
// The window title for the page: the generators name themselves.
QString windowTitle(const std::optional<MainWindowRoute>& route);

inline const QString paletteNotFound = QStringLiteral("Palette not found");

} // namespace Pages
} // namespace tessik
