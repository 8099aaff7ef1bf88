#pragma once

// Showing another page deletes the page that asked for it, and the menu or
// button it asked from. A page's navigation therefore changes the route on
// the next turn of the event loop, once the page's own handler (and any menu
// loop it ran in) has returned.

#include <functional>

namespace tessik {

class MainWindowModel;
struct MainWindowRoute;

void navigateLater(MainWindowModel& model, const MainWindowRoute& route);
std::function<void(const MainWindowRoute&)> navigateLater(MainWindowModel& model);

} // namespace tessik
