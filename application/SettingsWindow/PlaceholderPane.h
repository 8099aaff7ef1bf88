#pragma once

// PLACEHOLDER: stands in for a settings pane that is not built yet; it names
// the pane and says so. Replaced pane by pane in the dispatch.

#include "Settings/SettingsTab.h"

#include <QWidget>

namespace tessik {

class PlaceholderPane final : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPane(SettingsTab tab, QWidget* parent = nullptr);
    SettingsTab tab() const { return m_tab; }

private:
    SettingsTab m_tab;
};

} // namespace tessik
