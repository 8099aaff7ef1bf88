#pragma once

// The plain side of the colour editor: which sliders a mode shows, what they
// read and paint, what moving one writes, the gamut warning, the Reset help
// and the geometry of a slider's track.

#include "Color/ColorValue.h"

#include <QString>
#include <optional>
#include <vector>

namespace tessik::EditorChannels {

enum class Mode { oklch, hsb, rgb };

// The user default shared by every editor, and its value when unset.
inline const QString modeKey = QStringLiteral("editorMode");
// "hsb" and "rgb" pick those modes; any other text the OKLCH sliders.
Mode mode(const QString& stored);
QString rawValue(Mode mode);

struct Channel {
    QString label;
    double lower = 0;
    double upper = 1;
    double value = 0; // as read, not clamped
    QString readout;
    std::vector<ColorValue> gradient; // painted left to right
};

// The three channel sliders of a mode for a colour.
std::vector<Channel> channels(Mode mode, const ColorValue& color);
Channel alphaChannel(const ColorValue& color);

// Moving channel `index` of the mode to `value`, the other two as read.
// OKLCH keeps the colour's source profile; HSB and RGB give sRGB.
ColorValue write(Mode mode, const ColorValue& color, int index, double value);
// The same components and profile with alpha clamped to 0...1.
ColorValue writeAlpha(const ColorValue& color, double alpha);

// The gamut row shows while a gamma-encoded sRGB channel lies beyond the
// unit range by more than 1e-6.
bool outsideSRGB(const ColorValue& color);

QString resetHelp(const std::optional<ColorValue>& original);

// A track paints a checkerboard when any of its colours is translucent.
bool needsChecker(const std::vector<ColorValue>& gradient);

// Track geometry: the knob is `knobWidth` wide; the value under a pointer at
// `x` in a track `width` wide, and the knob's left edge for a value.
inline constexpr double knobWidth = 20;
double valueAt(double x, double width, double lower, double upper);
double knobOffset(double value, double width, double lower, double upper);

} // namespace tessik::EditorChannels
