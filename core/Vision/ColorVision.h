#pragma once

// Simulated colour vision: how a colour looks to a viewer with one of the
// common colour-vision deficiencies. Only what is drawn passes through it;
// stored and copied colours stay as they are.

#include "Color/ColorValue.h"

#include <QString>
#include <array>
#include <optional>

namespace tessik {

enum class ColorVision { normal, protanopia, deuteranopia, tritanopia, achromatopsia };

QString toRawValue(ColorVision vision); // also its id
std::optional<ColorVision> colorVisionFromRawValue(const QString& raw);
const std::array<ColorVision, 5>& allColorVisions(); // menu order
QString displayName(ColorVision vision);
QString summary(ColorVision vision);

// The colour as this kind of viewer sees it; alpha and source are kept.
ColorValue simulate(ColorVision vision, const ColorValue& color);
// OKLab distance of the two colours as this kind of viewer sees them.
double separation(ColorVision vision, const ColorValue& first, const ColorValue& second);

} // namespace tessik
