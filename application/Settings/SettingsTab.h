#pragma once

#include "RawValue.h"
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tessik {

// The panes of the settings window, in the order of its sidebar.
enum class SettingsTab { general, shortcuts, picker, formats, dock, color, library, about };

inline const std::array<SettingsTab, 8>& allSettingsTabs() {
    static const std::array<SettingsTab, 8> tabs = {
        SettingsTab::general, SettingsTab::shortcuts, SettingsTab::picker,  SettingsTab::formats,
        SettingsTab::dock,    SettingsTab::color,     SettingsTab::library, SettingsTab::about};
    return tabs;
}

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

// Exactly one of the eight case names (letter case counts); nothing otherwise.
inline std::optional<SettingsTab> settingsTabFromRawValue(const QString& raw) {
    return caseWithRawValue({SettingsTab::general, SettingsTab::shortcuts, SettingsTab::picker,
                             SettingsTab::formats, SettingsTab::dock, SettingsTab::color,
                             SettingsTab::library, SettingsTab::about},
                            raw);
}

// The pane's name in the sidebar and above the pane.
QString settingsTabTitle(SettingsTab tab);

// Lower-case words the sidebar search also finds the pane by.
const QStringList& settingsTabKeywords(SettingsTab tab);

// The sidebar search: spaces and tabs around the query are ignored (line
// breaks are not); an empty query matches every pane; otherwise the title
// or a keyword must contain the query, ignoring letter case.
bool settingsTabMatches(SettingsTab tab, const QString& query);

} // namespace tessik
