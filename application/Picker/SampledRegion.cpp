#include "SampledRegion.h"

#include "Picker/PixelReader.h"

#include <algorithm>

namespace tessik {
namespace {

// A gamma-encoded reading within 1.5/255 of the sRGB gamut counts as inside.
constexpr double exactLow = -1.5 / 255.0;
constexpr double exactHigh = 1.0 + 1.5 / 255.0;

bool nearSRGBGamut(const ColorValue& color) {
    const RGB c = color.srgb();
    return c.r >= exactLow && c.r <= exactHigh && c.g >= exactLow && c.g <= exactHigh && c.b >= exactLow &&
           c.b <= exactHigh;
}

ColorValue colorOf(const std::array<double, 3>& c, ColorProfile space) {
    switch (space) {
    case ColorProfile::sRGB:
        return ColorValue::sRGB(c[0], c[1], c[2], 1);
    case ColorProfile::displayP3:
        return ColorValue::displayP3(c[0], c[1], c[2], 1);
    case ColorProfile::displayICC:
        // No colour management for a display's own profile here: its
        // components are read as sRGB and keep their origin.
        return ColorValue::sRGB(c[0], c[1], c[2], 1).withSource(ColorProfile::displayICC);
    }
    return ColorValue::sRGB(c[0], c[1], c[2], 1);
}

} // namespace

std::optional<ColorValue> SampledRegion::centerColor(int aperture) const {
    // An aperture below 1 can only come from an edited preference: read the centre pixel.
    const int half = (std::max(aperture, 1) - 1) / 2;
    const std::optional<PixelReader::Layout> layout = PixelReader::layout(image.format());
    if (!layout || image.isNull()) return std::nullopt;
    const uchar* data = image.constBits();
    const qsizetype length = image.sizeInBytes();
    const qsizetype stride = image.bytesPerLine();

    double sumR = 0, sumG = 0, sumB = 0;
    int count = 0;
    ColorProfile lastSource = ColorProfile::sRGB;
    for (int dy = -half; dy <= half; ++dy) {
        for (int dx = -half; dx <= half; ++dx) {
            const int x = center.x() + dx;
            const int y = center.y() + dy;
            const auto c =
                PixelReader::rgb(data, length, image.width(), image.height(), stride, *layout, x, y);
            if (!c) continue;
            ColorValue pixel = colorOf(*c, colorSpace);
            if (exact && nearSRGBGamut(pixel)) {
                if (const auto e = PixelReader::rgb(*exact, x, y))
                    pixel = ColorValue::sRGB((*e)[0], (*e)[1], (*e)[2], 1);
            }
            sumR += pixel.lr;
            sumG += pixel.lg;
            sumB += pixel.lb;
            lastSource = pixel.source;
            ++count;
        }
    }
    if (count == 0) return std::nullopt;
    return ColorValue(sumR / count, sumG / count, sumB / count, 1, lastSource);
}

} // namespace tessik
