#pragma once

// The texts and states of the Library pane that depend on the library, the
// folders and the bridge, worked out each time the pane is drawn.

#include "SettingsWindow/PaneServices.h"

#include <QString>
#include <optional>

namespace tessik {

namespace LibraryPaneRules {

// The path with the home folder at its start written as "~".
QString abbreviatedPath(const QString& path, const QString& home);

// The caption under "Restore": whether the built-in palette is there.
QString starterCaption(bool present);

struct StatusLine {
    QString text;
    bool isError = false; // shown in red
    bool operator==(const StatusLine&) const = default;
};
// The bridge's "Status" row: listening with its request count, the last
// error, or "Starting…".
StatusLine bridgeStatus(const std::optional<BridgeStatus>& status);

// The plug-in section is shown only when its manifest exists in the folder.
bool hasPluginManifest(const QString& folder);
QString manifestPath(const QString& folder);

} // namespace LibraryPaneRules

} // namespace tessik
