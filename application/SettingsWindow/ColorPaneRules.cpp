#include "ColorPaneRules.h"

#include <cmath>

namespace tessik::ColorPaneRules {

const QString managementFooter =
    QStringLiteral("X11 tells programs nothing about a screen's color profile unless a color manager "
                   "publishes one, so Tessik "
                   "reads screen pixels as sRGB, the way most programs draw them. Colors outside sRGB are "
                   "kept as Display P3. "
                   "Override this only if your screens show a wide-gamut space without a published profile.");

QString profileLabel(ProfileOverride profile) {
    switch (profile) {
    case ProfileOverride::display:
        return QStringLiteral("What the display uses (recommended)");
    case ProfileOverride::sRGB:
        return QStringLiteral("Assume sRGB");
    case ProfileOverride::displayP3:
        return QStringLiteral("Assume Display P3");
    }
    return {};
}

DisplayRow displayRow(const DisplayInfo& display) {
    const QString profile = display.profileName && !display.profileName->isEmpty()
                                ? *display.profileName
                                : QStringLiteral("Unknown profile");
    const double scale = std::isfinite(display.scale) ? std::trunc(display.scale) : 1.0;
    return {display.name,
            profile + QStringLiteral(" · ") + QString::number(qint64(scale)) + QStringLiteral("×")};
}

QList<DisplayRow> displayRows(const QList<DisplayInfo>& displays) {
    QList<DisplayRow> rows;
    for (const DisplayInfo& display : displays)
        rows.append(displayRow(display));
    return rows;
}

} // namespace tessik::ColorPaneRules
