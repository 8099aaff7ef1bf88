#include "SettingsModel.h"

namespace tessik {

Icon settingsTabIcon(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general:
        return Icon::settings;
    case SettingsTab::shortcuts:
        return Icon::keyboard;
    case SettingsTab::picker:
        return Icon::pick;
    case SettingsTab::formats:
        return Icon::formats;
    case SettingsTab::dock:
        return Icon::dock;
    case SettingsTab::color:
        return Icon::colors;
    case SettingsTab::library:
        return Icon::library;
    case SettingsTab::about:
        return Icon::info;
    }
    return Icon::settings;
}

void SettingsModel::setTab(SettingsTab tab) {
    if (tab == m_tab) return;
    m_tab = tab;
    emit tabChanged();
    if (paneDidChange) paneDidChange();
}

void SettingsModel::setQuery(const QString& query) {
    if (query == m_query) return;
    m_query = query;
    emit queryChanged();
}

void SettingsModel::setPaneScrolls(bool scrolls) {
    if (scrolls == m_paneScrolls) return;
    m_paneScrolls = scrolls;
    emit paneScrollsChanged();
}

} // namespace tessik
