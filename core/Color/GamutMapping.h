#pragma once

// Colour difference on plain Lab values, so the CIEDE2000 formula can be
// checked against published pairs without the round trip through linear RGB.

#include "ColorSpaces.h"

namespace tessik::ColorMath {

// CIEDE2000 with kL = kC = kH = 1; symmetric in its arguments.
double deltaE2000(const Lab& first, const Lab& second);

} // namespace tessik::ColorMath
