#pragma once

#include "Color/ColorValue.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <optional>

namespace tessik {

// One capture of the screen around a point: a small square of device pixels.
struct SampledRegion {
    QImage image;       // the captured square
    QPoint center;      // the pixel of the requested point (column, row from the top left)
    double scale = 1.0; // the screen's device-pixel ratio
    ColorProfile colorSpace = ColorProfile::sRGB; // how the image's pixels are read
    QString screen;                               // the screen that was captured (its id)
    std::optional<QImage> exact; // a second reading in sRGB with the same geometry, when one was made

    // The mean colour, in linear light, of the aperture × aperture box centred
    // on `center`; nothing when no pixel of the box can be read.
    std::optional<ColorValue> centerColor(int aperture) const;
};

} // namespace tessik
