#include "SettingsPages.h"

#include "GeneralSettings.h"
#include "PlaceholderPane.h"

namespace tessik {

QWidget* SettingsPages::view(SettingsTab tab, AppState& state, SettingsModel& model, QWidget* parent) {
    switch (tab) {
    case SettingsTab::general:
        return new GeneralSettings(state, model, parent);
    case SettingsTab::shortcuts:
    case SettingsTab::picker:
    case SettingsTab::formats:
    case SettingsTab::dock:
    case SettingsTab::color:
    case SettingsTab::library:
    case SettingsTab::about:
        break;
    }
    return new PlaceholderPane(tab, parent);
}

} // namespace tessik
