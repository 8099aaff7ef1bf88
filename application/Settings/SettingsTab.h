#pragma once

#include "RawValue.h"
#include <QString>
#include <optional>

namespace tessik {

// The panes of the settings window.
enum class SettingsTab { general, shortcuts, picker, formats, dock, color, library, about };

inline QString toRawValue(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general:
        return QStringLiteral("general");
    case SettingsTab::shortcuts:
        return QStringLiteral("shortcuts");
    case SettingsTab::picker:
        return QStringLiteral("picker");
    case SettingsTab::formats:
        return QStringLiteral("formats");
    case SettingsTab::dock:
        return QStringLiteral("dock");
    case SettingsTab::color:
        return QStringLiteral("color");
    case SettingsTab::library:
        return QStringLiteral("library");
    case SettingsTab::about:
        return QStringLiteral("about");
    }
    return {};
}

inline std::optional<SettingsTab> settingsTabFromRawValue(const QString& raw) {
    return caseWithRawValue({SettingsTab::general, SettingsTab::shortcuts, SettingsTab::picker,
                             SettingsTab::formats, SettingsTab::dock, SettingsTab::color,
                             SettingsTab::library, SettingsTab::about},
                            raw);
}

} // namespace tessik
