#pragma once

// The rules behind the one-hue scale generator, free of any view: the current
// scale, its step labels, which step is the base, the names of generated
// scales and design systems, and the unsaved palette that export hands on.
// Shared by the scale and design-system pages and the design-tool bridge.

#include "Color/ColorValue.h"
#include "Palettes/Palette.h"
#include "Palettes/ScaleRange.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tessik {

namespace ScaleSteps {
// "50", "100" ... "900", "950".
const QStringList& names();
} // namespace ScaleSteps

namespace ScaleRules {

// n labels, lightest first: the fixed lists for 10, 11 and 12 steps, else an
// even spread from 100 to 900 in steps of 50 (raised where rounding repeats one).
QStringList labels(int count);

// The index of the colour whose OKLCH lightness is closest to the base's;
// ties keep the lower index; 0 for one or no colours.
int nearestStep(const ColorValue& base, const std::vector<ColorValue>& colors);

// The colours of a scale of `steps` around the base in the range, lightest first.
std::vector<ColorValue> scaleColors(const ColorValue& base, int steps, ScaleRange range);

// "steelblue" -> "Steelblue", "light sky" -> "Light Sky".
QString capitalized(const QString& text);

// The typed name as entered (NameBound::entered), else the capitalised
// name of the nearest CSS colour of the base.
QString scaleName(const QString& typedName, const ColorValue& base);

// The typed name as entered (NameBound::entered), else "System" without
// seeds, else the hue name of the first seed followed by " system".
QString systemName(const QString& typedName, const std::vector<ColorValue>& seeds);

// The current scale as a new palette that is not in the library: fresh ids,
// swatches named by their labels, no recipe.
Palette scalePalette(const ColorValue& base, int steps, ScaleRange range, const QString& typedName);

} // namespace ScaleRules
} // namespace tessik
