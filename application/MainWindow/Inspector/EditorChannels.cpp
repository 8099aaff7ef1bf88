/*
 * Translates between a colour and the sliders that edit it, without keeping state. channels()
 * describes the three sliders of a mode, with range, value, readout and track colours; write()
 * puts a slider's value back into the colour. valueAt() and knobOffset() convert between places on
 * the track and values. The order of the channels is the index that write() expects, so the two
 * must change together.
 */
#include "EditorChannels.h"

#include <algorithm>

namespace tessik::EditorChannels {

namespace {

double clamp01(double value) {
    return std::clamp(value, 0.0, 1.0);
}

QString percent(double value) {
    return QString::asprintf("%.0f%%", value * 100);
}

// Track colours are painted opaque and inside sRGB.
ColorValue trackColor(const ColorValue& color) {
    // The alpha of 1 also means that needsChecker finds nothing translucent in these tracks.
    return color.withAlpha(1).gamutMappedToSRGB();
}

struct SRGBReading {
    double r, g, b;
};
// srgb() can give parts below 0 or above 1 for colours outside sRGB; clamping keeps the RGB knobs
// and readouts on their scale.
SRGBReading clampedSRGB(const ColorValue& color) {
    const RGB rgb = color.srgb();
    return {clamp01(rgb.r), clamp01(rgb.g), clamp01(rgb.b)};
}

std::vector<Channel> oklchChannels(const ColorValue& color) {
    const OKLCH lch = color.oklch();
    Channel l{QStringLiteral("L"), 0, 1, lch.l, QString::asprintf("%.3f", lch.l), {}};
    Channel c{QStringLiteral("C"), 0, 0.4, lch.c, QString::asprintf("%.4f", lch.c), {}};
    Channel h{QStringLiteral("H"), 0, 360, lch.h, QString::asprintf("%.1f°", lch.h), {}};
    // Eleven stops cover each range: ten chroma steps of 0.04 end at 0.4, the slider's upper
    // limit. A new limit needs a new step.
    for (int i = 0; i <= 10; ++i) {
        l.gradient.push_back(trackColor(ColorValue::oklch({i / 10.0, lch.c, lch.h})));
        c.gradient.push_back(trackColor(ColorValue::oklch({lch.l, i * 0.04, lch.h})));
    }
    // Thirteen stops, 30 degrees apart, run from 0 to 360. A grey has no visible hue, so the track
    // is painted with a chroma of at least 0.05, while the colour itself keeps its own.
    for (int i = 0; i <= 12; ++i)
        h.gradient.push_back(trackColor(ColorValue::oklch({lch.l, std::max(lch.c, 0.05), i * 30.0})));
    return {l, c, h};
}

std::vector<Channel> hsbChannels(const ColorValue& color) {
    const HSB hsb = color.hsb();
    Channel h{QStringLiteral("H"), 0, 360, hsb.h, QString::asprintf("%.0f°", hsb.h), {}};
    // The hue track ignores the colour's own saturation and brightness, so it stays readable for
    // greys and black.
    for (int i = 0; i <= 12; ++i)
        h.gradient.push_back(ColorValue::hsb({i * 30.0, 1, 1}));
    // Two stops are enough here and for brightness: at a fixed hue the sRGB parts change in a
    // straight line with either of them, which is how the gradient blends.
    Channel s{QStringLiteral("S"),
              0,
              1,
              hsb.s,
              percent(hsb.s),
              {ColorValue::hsb({hsb.h, 0, hsb.b}), ColorValue::hsb({hsb.h, 1, hsb.b})}};
    Channel b{QStringLiteral("B"),
              0,
              1,
              hsb.b,
              percent(hsb.b),
              {ColorValue::black(), ColorValue::hsb({hsb.h, hsb.s, 1})}};
    return {h, s, b};
}

std::vector<Channel> rgbChannels(const ColorValue& color) {
    const auto [r, g, b] = clampedSRGB(color);
    // The slider runs from 0 to 1, but its readout shows the 0 to 255 scale: 0.2 reads "51".
    const auto byte = [](double v) { return QString::asprintf("%.0f", v * 255); };
    return {
        {QStringLiteral("R"), 0, 1, r, byte(r), {ColorValue::sRGB(0, g, b), ColorValue::sRGB(1, g, b)}},
        {QStringLiteral("G"), 0, 1, g, byte(g), {ColorValue::sRGB(r, 0, b), ColorValue::sRGB(r, 1, b)}},
        {QStringLiteral("B"), 0, 1, b, byte(b), {ColorValue::sRGB(r, g, 0), ColorValue::sRGB(r, g, 1)}},
    };
}

} // namespace

// The inverse of rawValue(). The texts in both have to agree, or a stored choice would be read
// back as OKLCH.
Mode mode(const QString& stored) {
    if (stored == QLatin1String("hsb")) return Mode::hsb;
    if (stored == QLatin1String("rgb")) return Mode::rgb;
    return Mode::oklch;
}

QString rawValue(Mode mode) {
    switch (mode) {
    case Mode::hsb:
        return QStringLiteral("hsb");
    case Mode::rgb:
        return QStringLiteral("rgb");
    case Mode::oklch:
        break;
    }
    return QStringLiteral("oklch");
}

// Always three channels, in the order of the mode's letters; ColorEditor relies on both.
std::vector<Channel> channels(Mode mode, const ColorValue& color) {
    switch (mode) {
    case Mode::hsb:
        return hsbChannels(color);
    case Mode::rgb:
        return rgbChannels(color);
    case Mode::oklch:
        break;
    }
    return oklchChannels(color);
}

// These track colours keep their alpha, unlike those made by trackColor, so the transparent end
// brings up the checkerboard.
Channel alphaChannel(const ColorValue& color) {
    return {QStringLiteral("Alpha"),
            0,
            1,
            color.alpha,
            percent(color.alpha),
            {color.withAlpha(0), color.withAlpha(1)}};
}

// Reads the colour in the mode's terms, replaces one part and builds a new colour with the same
// alpha. The value is taken as it comes; valueAt() has already kept it within the channel's range.
ColorValue write(Mode mode, const ColorValue& color, int index, double value) {
    switch (mode) {
    case Mode::oklch: {
        OKLCH lch = color.oklch();
        (index == 0 ? lch.l : index == 1 ? lch.c : lch.h) = value;
        // The OKLCH edit hands on the colour's source; the HSB and RGB edits return a colour built
        // without it.
        return ColorValue::oklch(lch, color.alpha).withSource(color.source);
    }
    case Mode::hsb: {
        HSB hsb = color.hsb();
        (index == 0 ? hsb.h : index == 1 ? hsb.s : hsb.b) = value;
        return ColorValue::hsb(hsb, color.alpha);
    }
    case Mode::rgb: {
        // Starts from the clamped parts, so moving one slider also brings the other two into
        // range: a red of 1.1 becomes 1 when green is edited.
        auto [r, g, b] = clampedSRGB(color);
        (index == 0 ? r : index == 1 ? g : b) = value;
        return ColorValue::sRGB(r, g, b, color.alpha);
    }
    }
    return color;
}

ColorValue writeAlpha(const ColorValue& color, double alpha) {
    return color.withAlpha(clamp01(alpha));
}

bool outsideSRGB(const ColorValue& color) {
    const RGB rgb = color.srgb();
    // The small tolerance absorbs rounding in the conversion: 1.0000005 still counts as inside,
    // 1.00001 does not.
    for (const double channel : {rgb.r, rgb.g, rgb.b})
        if (channel < -1e-6 || channel > 1.000001) return true;
    return false;
}

QString resetHelp(const std::optional<ColorValue>& original) {
    if (!original) return QStringLiteral("Nothing to reset");
    return QStringLiteral("Back to #") + original->hex() + QStringLiteral(", the color before editing");
}

bool needsChecker(const std::vector<ColorValue>& gradient) {
    // An alpha a hair below 1, such as 0.9995, counts as opaque.
    return std::any_of(gradient.begin(), gradient.end(), [](const ColorValue& c) { return c.alpha < 0.999; });
}

// The pointer marks the knob's centre, hence the half knob width. The knob's travel is the track
// width less one knob: with a travel of 100 and a range of 0 to 360, a pointer 25 past the half
// knob gives 90. Beyond either end the value stays at the limit.
double valueAt(double x, double width, double lower, double upper) {
    double position = x - knobWidth / 2;
    // A track too narrow to scale by is only clamped.
    if (width - knobWidth >= 1) position /= width - knobWidth;
    return lower + clamp01(position) * (upper - lower);
}

// The inverse of valueAt(), giving the knob's left edge: 90 of 360 on a travel of 100 gives 25.
double knobOffset(double value, double width, double lower, double upper) {
    const double span = upper - lower;
    // An empty range puts the knob at the start instead of dividing by zero.
    const double fraction = span > 0 ? clamp01((value - lower) / span) : 0;
    // A track narrower than the knob has no travel, so the offset is 0 and not negative.
    return fraction * std::max(0.0, width - knobWidth);
}

} // namespace tessik::EditorChannels
