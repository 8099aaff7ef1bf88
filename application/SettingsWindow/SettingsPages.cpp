#include "SettingsPages.h"

#include "AboutSection.h"
#include "BackupSections.h"
#include "ColorSections.h"
#include "DockSettings.h"
#include "FormatsSettings.h"
#include "GeneralSettings.h"
#include "PickerSettings.h"
#include "ShortcutsSettings.h"

namespace tessik {

QWidget* SettingsPages::view(SettingsTab tab, AppState& state, SettingsModel& model, QWidget* parent) {
    switch (tab) {
    case SettingsTab::general:
        return new GeneralSettings(state, model, parent);
    case SettingsTab::shortcuts:
        return new ShortcutsSettings(state, model, parent);
    case SettingsTab::picker:
        return new PickerSettings(state, model, parent);
    case SettingsTab::dock:
        return new DockSettings(state, model, parent);
    case SettingsTab::color:
        return new ColorSections(state, model, parent);
    case SettingsTab::library:
        return new BackupSections(state, model, parent);
    case SettingsTab::about:
        return new AboutSection(state, model, parent);
    case SettingsTab::formats:
        return new FormatsSettings(state, model, parent);
    }
    // Not a tab: the first pane.
    return new GeneralSettings(state, model, parent);
}

} // namespace tessik
