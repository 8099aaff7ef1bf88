#pragma once

// The Picker pane's choices and texts. A running pick may store sizes,
// zooms and apertures the pane does not offer; the pane shows them as they
// are and writes only what the user chooses.

#include "Platform/DisplaySession.h"
#include "Settings/AppSettingsTypes.h"
#include "Tokens/TokenName.h"

#include <QList>
#include <QString>

namespace tessik::PickerPaneRules {

// The loupe size as a whole percentage, halves away from zero: 2.6 gives "260%".
QString percentText(double scale);

// The size slider runs over 0.7 to 2.2 in tenths.
inline constexpr int sliderMinimum = 7;
inline constexpr int sliderMaximum = 22;
// Where the slider stands for a stored size (at an end for one outside the range).
int sliderPosition(double scale);
double scaleForSlider(int position);

inline const QList<qint64> zoomOffers{2, 3, 4, 6, 8, 12, 16};
inline const QList<qint64> apertureOffers{1, 3, 5, 7};
QString zoomLabel(qint64 zoom);         // "6×"
QString apertureLabel(qint64 aperture); // "1 × 1 pixel (exact)", "3 × 3 average"

// One entry of a menu of numbers: the value and whether the pane offers it.
struct Choice {
    qint64 value = 0;
    bool offered = true;
    bool operator==(const Choice&) const = default;
};
// The offered values, with a stored value the pane does not offer shown in
// its place among them, so the menu names what is stored.
QList<Choice> choices(const QList<qint64>& offers, qint64 stored);

QString engineLabel(PickerMode mode);
// "Name  ·  blue-500", "CSS variable  ·  var(--blue-500)", …
QString tokenStyleLabel(TokenCopyStyle style);

// The screen-capture row under the engine choice.
struct CaptureStatus {
    bool ok = true; // a green shield, else an orange one
    QString text;
};
CaptureStatus captureStatus(DisplaySession session);
// Shown under it when the desktop offers no colour sampler.
inline const QString samplerMissingText =
    QStringLiteral("The desktop's color sampler is not available on this desktop (no XDG desktop portal with "
                   "a color picker): "
                   "picks with it cannot start. Use the Tessik loupe.");

// The reset footer.
inline const QString resetNote =
    QStringLiteral("Only the picker: engine, size, zoom, aperture, grid and palette names.");
inline const QString resetButton = QStringLiteral("Reset Picker…");
inline const QString resetTitle = QStringLiteral("Reset picker settings?");
inline const QString resetMessage =
    QStringLiteral("The picker engine, size, zoom, aperture, grid and palette-name options go back to their "
                   "defaults. Nothing else changes.");

} // namespace tessik::PickerPaneRules
