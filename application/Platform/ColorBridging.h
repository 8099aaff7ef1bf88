#pragma once

#include "Color/ColorValue.h"

#include <QColor>
#include <QPointF>
#include <QString>

class QScreen;

namespace tessik {

// The bridge between the colour model and Qt's colour and screen objects.
// Every drawing and every pick goes through these.

// An extended-sRGB QColor: gamma-encoded components that may lie outside
// 0…1, so wide-gamut colours survive the trip there and back. Never read it
// back through the 8-bit accessors.
QColor toQColor(const ColorValue& color);

// A colour from Qt, tagged with where it came from. A colour Qt cannot
// express as RGB gives opaque black in sRGB (the source is not applied then).
ColorValue colorValueFromForTesting(const QColor& color, ColorProfile source);

// A stable identifier of a screen (its output name); empty when it has none.
QString screenID(const QScreen* screen);

// The screen whose geometry holds the point (global, device-independent
// pixels). Rectangles are half-open, so a point on a seam belongs to exactly
// one screen; a point off every screen gives the primary screen (which may
// itself be null when there are no screens).
QScreen* screenContaining(const QPointF& point);

} // namespace tessik
