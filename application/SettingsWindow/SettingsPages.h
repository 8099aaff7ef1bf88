#pragma once

// The pane of each settings tab, made afresh every time its tab is selected,
// so a pane's own state (an open editor, a status line) starts empty.

#include "Settings/SettingsTab.h"

class QWidget;

namespace tessik {

class AppState;
class SettingsModel;

namespace SettingsPages {
// A new pane widget for the tab, owned by `parent`.
QWidget* view(SettingsTab tab, AppState& state, SettingsModel& model, QWidget* parent = nullptr);
} // namespace SettingsPages

} // namespace tessik
