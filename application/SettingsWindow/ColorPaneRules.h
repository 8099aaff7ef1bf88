#pragma once

// The Color pane's texts: the profile choices and one row per screen.

#include "Platform/Displays.h"
#include "Settings/AppSettingsTypes.h"

#include <QList>
#include <QString>

namespace tessik::ColorPaneRules {

QString profileLabel(ProfileOverride profile); // "Assume sRGB", …

struct DisplayRow {
    QString label;
    QString value; // "<profile> · 2×", "Unknown profile · 1×"
    bool operator==(const DisplayRow&) const = default;
};
// The scale is shown by its whole part: 1.5 gives "1×".
DisplayRow displayRow(const DisplayInfo& display);
QList<DisplayRow> displayRows(const QList<DisplayInfo>& displays);

extern const QString managementFooter;

} // namespace tessik::ColorPaneRules
