#pragma once

// The colours of the loupe's chrome band: a sampled chrome reflection laid
// round a circle, one entry per degree, starting at 3 o'clock.

#include <QColor>
#include <QList>

#include <array>
#include <cstdint>

namespace tessik::LoupeChrome {

// 0xRRGGBB per degree (top byte 0).
const std::array<std::uint32_t, 360>& ring();

// The ring as opaque sRGB colours, and the stop of each (i / 360).
QList<QColor> colors();
QList<double> locations();

} // namespace tessik::LoupeChrome
