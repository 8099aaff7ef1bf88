#include "PickerPaneRules.h"

#include <algorithm>
#include <cmath>

namespace tessik::PickerPaneRules {

QString percentText(double scale) {
    return QString::number(static_cast<qint64>(std::round(scale * 100))) + QStringLiteral("%");
}

int sliderPosition(double scale) {
    if (!std::isfinite(scale)) return 10;
    return std::clamp(int(std::lround(scale * 10)), sliderMinimum, sliderMaximum);
}

double scaleForSlider(int position) {
    return std::clamp(position, sliderMinimum, sliderMaximum) / 10.0;
}

QString zoomLabel(qint64 zoom) {
    return QString::number(zoom) + QStringLiteral("×");
}

QString apertureLabel(qint64 aperture) {
    if (aperture == 1) return QStringLiteral("1 × 1 pixel (exact)");
    return QStringLiteral("%1 × %1 average").arg(aperture);
}

QList<Choice> choices(const QList<qint64>& offers, qint64 stored) {
    QList<Choice> result;
    for (qint64 value : offers)
        result.append({value, true});
    if (!offers.contains(stored)) {
        const auto at =
            std::find_if(result.begin(), result.end(), [&](const Choice& c) { return c.value > stored; });
        result.insert(at, {stored, false});
    }
    return result;
}

QString engineLabel(PickerMode mode) {
    switch (mode) {
    case PickerMode::loupe:
        return QStringLiteral("Tessik loupe (magnifier, pixel-exact, color managed)");
    case PickerMode::system:
        return QStringLiteral("The desktop's color sampler (no permission needed)");
    }
    return {};
}

QString tokenStyleLabel(TokenCopyStyle style) {
    return displayName(style) + QStringLiteral("  ·  ") + example(style);
}

CaptureStatus captureStatus(DisplaySession session) {
    if (session == DisplaySession::wayland)
        return {false,
                QStringLiteral("The loupe is unavailable in a Wayland session: picks use the desktop's "
                               "color sampler.")};
    return {true, QStringLiteral("Screen capture needs no permission on X11.")};
}

} // namespace tessik::PickerPaneRules
